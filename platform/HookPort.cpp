// Hook ports ("DLL" names): the device opens, closes and writes through the owner's callbacks, which
// hand the work to a printer maker's library. Reads go straight to `HookLeString` (TPerifDevice).
#include "platform/DevicePort.h"

namespace perif::portas {
namespace {

class HookPort final : public DevicePort {
public:
    explicit HookPort(const TPerifDevice& device) : device_(device) {}

    void Escrever(std::string_view bytes, int /*intervaloMs*/, int /*esperaMs*/) override {
        if (!device_.HookEnviaString) throw EPerifDevice(TPerifDeviceErro::Configuracao, "Porta não definida");
        device_.HookEnviaString(ByteString(bytes));
    }

    void Fechar() override {
        if (device_.HookDesativar) device_.HookDesativar(device_.Porta());
    }

private:
    const TPerifDevice& device_;
};

}  // namespace

std::unique_ptr<DevicePort> AbrirHook(const TPerifDevice& device) {
    if (!device.HookAtivar) throw EPerifDevice(TPerifDeviceErro::Configuracao, "Porta não definida");
    device.HookAtivar(device.Porta(), device.DeviceToString());
    return std::make_unique<HookPort>(device);
}

}  // namespace perif::portas
