#include "posprinter/Geradores.h"

#include <array>

#include "posprinter/PerifPosPrinter.h"
// Generators of the models (add each header here).

namespace perif {

namespace {

// The built-in generators, one line per model; a model missing here prints as plain text.
std::unique_ptr<TPerifPosPrinterClass> GeradorEmbutido(TPerifPosPrinterModelo modelo, TPerifPosPrinter& AOwner) {
    (void)AOwner;
    switch (modelo) {
    default: return nullptr;
    }
}

std::array<FabricaGerador, NumModelos>& Registrados() {
    static std::array<FabricaGerador, NumModelos> tabela;
    return tabela;
}

bool ModeloValido(TPerifPosPrinterModelo modelo) {
    return static_cast<int>(modelo) >= 0 && static_cast<int>(modelo) < NumModelos;
}

}  // namespace

void RegistrarGerador(TPerifPosPrinterModelo modelo, FabricaGerador fabrica) {
    if (ModeloValido(modelo)) Registrados()[static_cast<size_t>(modelo)] = std::move(fabrica);
}

std::unique_ptr<TPerifPosPrinterClass> CriarGerador(TPerifPosPrinterModelo modelo, TPerifPosPrinter& AOwner) {
    if (ModeloValido(modelo)) {
        if (const FabricaGerador& f = Registrados()[static_cast<size_t>(modelo)]) {
            if (auto g = f(AOwner)) return g;
        }
        if (auto g = GeradorEmbutido(modelo, AOwner)) return g;
    }
    // The plain-text model counts every font as wide as the normal one.
    auto texto = std::make_unique<TPerifPosPrinterClass>(AOwner);
    texto->RazaoColunaFonte().Condensada = 1.0;
    texto->RazaoColunaFonte().Expandida = 1.0;
    return texto;
}

}  // namespace perif
