// The hook registry, and the printer component's side of hook ports: choosing the hook by brand when
// the component is activated, wiring the device's hook events to it and unwiring them.
#include "posprinter/PerifPosPrinterHook.h"

#include <algorithm>

#include "posprinter/PerifHookBiblioteca.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

namespace {

// The function-local static is built on first use with the two library hooks, so they are present
// before any RegistrarHook call whatever the static initialisation order. Registration order
// decides which hook is chosen when a port names no brand.
std::vector<TPerifPosPrinterHookClass>& Registro() {
    static std::vector<TPerifPosPrinterHookClass> classes = {ClasseHook<TElginUSBPrinter>(),
                                                             ClasseHook<TEpsonUSBPrinter>()};
    return classes;
}

}  // namespace

const std::vector<TPerifPosPrinterHookClass>& HooksRegistrados() { return Registro(); }

void RegistrarHook(const TPerifPosPrinterHookClass& AClasse) {
    auto& classes = Registro();
    // Duplicates are detected by class, not by brand; two classes with the same Brand both
    // register, and ConfigurarHook takes the earlier one.
    const bool registrada = std::any_of(classes.begin(), classes.end(),
                                        [&](const TPerifPosPrinterHookClass& c) { return c.Tipo == AClasse.Tipo; });
    if (!registrada) classes.push_back(AClasse);
}

std::string BrandDoHook(const TPerifPosPrinterHook& AHook) {
    // typeid on a reference to this polymorphic type gives the object's dynamic class, so a
    // derived hook finds its own entry.
    const std::type_index tipo(typeid(AHook));
    for (const TPerifPosPrinterHookClass& c : HooksRegistrados()) {
        if (c.Tipo == tipo) return c.Brand();
    }
    return TPerifPosPrinterHook::Brand();
}

void TPerifPosPrinter::ConfigurarHook() {
    // A device that is not a hook port drops any hook and its events left from an earlier port.
    if (FDevice->DeviceType() != dtHook) {
        LiberarHook();
        return;
    }
    const std::string porta = UpperCase(Porta());
    const size_t doisPontos = porta.find(':');
    // The brand is the upper-cased, trimmed text after the first ':', so "dll: elgin" gives
    // "ELGIN" and "DLL" gives an empty brand.
    std::string marca = doisPontos == std::string::npos ? std::string() : Trim(porta.substr(doisPontos + 1));

    const auto& classes = HooksRegistrados();
    // With no brand named, the first registered class whose library is present is used.
    if (marca.empty()) {
        const auto disponivel = std::find_if(classes.begin(), classes.end(),
                                             [](const TPerifPosPrinterHookClass& c) { return c.CanInitilize(); });
        if (disponivel == classes.end()) throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
        marca = disponivel->Brand();
    }

    if (FHook) {
        // Reactivating with the same brand keeps the initialised hook and its event wiring.
        if (BrandDoHook(*FHook) == marca) return;
        LiberarHook();
    }

    const auto classe = std::find_if(classes.begin(), classes.end(),
                                     [&](const TPerifPosPrinterHookClass& c) { return c.Brand() == marca; });
    if (classe == classes.end()) throw EPosPrinterException("Marca " + marca + ", não tem suporte em modo USB");
    FHook = classe->Create();
    // The model is switched to the hook's command set before Init, so it stays switched even when
    // Init throws.
    SetModelo(static_cast<TPerifPosPrinterModelo>(FHook->fpPosPrinterModel));
    try {
        FHook->Init();
    } catch (...) {
        // A hook that could not load its library serves nobody: the next activation makes a new one.
        LiberarHook();
        throw;
    }

    // These callbacks capture this; LiberarHook clears them together with the hook.
    FDevice->HookAtivar = [this](const std::string& APort, const std::string& Params) { DoHookAtivar(APort, Params); };
    FDevice->HookDesativar = [this](const std::string& APort) { DoHookDesativar(APort); };
    FDevice->HookEnviaString = [this](const ByteString& AString) { DoHookEnviaString(AString); };
    FDevice->HookLeString = [this](int NumBytes, int ATimeOut, ByteString& Retorno) {
        DoHookLeString(NumBytes, ATimeOut, Retorno);
    };
}

void TPerifPosPrinter::LiberarHook() {
    if (FDevice) {
        FDevice->HookAtivar = nullptr;
        FDevice->HookDesativar = nullptr;
        FDevice->HookEnviaString = nullptr;
        FDevice->HookLeString = nullptr;
    }
    // Destroying the hook closes the printer and releases its library.
    FHook.reset();
}

void TPerifPosPrinter::DoHookAtivar(const std::string& APort, const std::string& /*Params*/) {
    if (FHook) FHook->Open(APort);
}

void TPerifPosPrinter::DoHookDesativar(const std::string& /*APort*/) {
    if (FHook) FHook->Close();
}

void TPerifPosPrinter::DoHookEnviaString(const ByteString& AString) {
    if (FHook) FHook->WriteData(AString);
}

void TPerifPosPrinter::DoHookLeString(int NumBytes, int ATimeOut, ByteString& Retorno) {
    // The buffer is cleared first, so without a hook the caller gets no data rather than stale
    // bytes.
    Retorno.clear();
    if (FHook) Retorno = FHook->ReadData(NumBytes, ATimeOut);
}

}  // namespace perif
