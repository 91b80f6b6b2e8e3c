// Print queue ports: "*" (the default queue), "RAW:queue" or a bare queue name. The bytes sent while
// the port is open are collected and go to the queue as one raw job when it closes, so a receipt is
// never split over several jobs.
#include "platform/DevicePort.h"
#include "platform/PrintQueue.h"

namespace perif::portas {
namespace {

constexpr const char* kTituloDoTrabalho = "PerifDevice";

class RawPrinterPort final : public DevicePort {
public:
    explicit RawPrinterPort(std::string fila) : fila_(std::move(fila)) {}

    void Escrever(std::string_view bytes, int /*intervaloMs*/, int /*esperaMs*/) override { dados_ += bytes; }

    void Fechar() override {
        if (dados_.empty()) return;
        std::string dados = std::move(dados_);
        dados_.clear();
        try {
            ImprimirRaw(fila_, kTituloDoTrabalho, dados);
        } catch (const PrintQueueError& e) {
            throw EPerifDevice(TPerifDeviceErro::EntradaSaida, "Erro ao imprimir na fila " + fila_ + ": " + e.what());
        }
    }

private:
    std::string fila_;
    ByteString dados_;
};

std::string NomeDaFila(const std::string& nome) {
    if (nome == "*") {
        std::string padrao = FilaPadrao();
        if (padrao.empty()) throw EPerifDevice(TPerifDeviceErro::Abertura, "Nenhuma fila de impressão padrão definida");
        return padrao;
    }
    if (UpperCase(Copy(nome, 1, 4)) == "RAW:") return Trim(Copy(nome, 5, static_cast<int>(nome.size())));
    return nome;
}

}  // namespace

std::unique_ptr<DevicePort> AbrirFilaImpressao(const std::string& nome) {
    try {
        std::string fila = NomeDaFila(nome);
        if (fila.empty() || !FilaExiste(fila))
            throw EPerifDevice(TPerifDeviceErro::Abertura, "Fila de impressão não encontrada: " + fila);
        return std::make_unique<RawPrinterPort>(std::move(fila));
    } catch (const PrintQueueError& e) {
        // The print service could not be asked: not a missing queue.
        throw EPerifDevice(TPerifDeviceErro::Abertura, e.what());
    }
}

}  // namespace perif::portas
