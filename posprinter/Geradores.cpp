/*
 * Picks the command generator for a printer model in three steps: a factory registered at run time
 * for that model, then the built-in class for it, and otherwise a plain-text generator.
 * Registrations live in a table with one slot per model, indexed by the model's value, and a model
 * outside the range skips both lookups.
 */
#include "posprinter/Geradores.h"

#include <array>

#include "posprinter/PerifPosPrinter.h"
// Generators of the models (add each header here).
#include "posprinter/PerifEscBematech.h"
#include "posprinter/PerifEscCustomPos.h"
#include "posprinter/PerifEscDaruma.h"
#include "posprinter/PerifEscDatecs.h"
#include "posprinter/PerifEscDiebold.h"
#include "posprinter/PerifEscElgin.h"
#include "posprinter/PerifEscEpsonP2.h"
#include "posprinter/PerifEscGPrinter.h"
#include "posprinter/PerifEscPosEpson.h"
#include "posprinter/PerifEscPosStar.h"
#include "posprinter/PerifEscSunmi.h"
#include "posprinter/PerifEscZJiang.h"

namespace perif {

namespace {

// The built-in generators, one line per model; a model missing here prints as plain text.
std::unique_ptr<TPerifPosPrinterClass> GeradorEmbutido(TPerifPosPrinterModelo modelo, TPerifPosPrinter& AOwner) {
    switch (modelo) {
    case ppEscPosEpson: return std::make_unique<TPerifEscPosEpson>(AOwner);
    case ppEscBematech: return std::make_unique<TPerifEscBematech>(AOwner);
    case ppEscVox: return std::make_unique<TPerifEscElgin>(AOwner);
    case ppEscEpsonP2: return std::make_unique<TPerifEscEpsonP2>(AOwner);
    case ppEscDaruma: return std::make_unique<TPerifEscDaruma>(AOwner);
    case ppEscDiebold: return std::make_unique<TPerifEscDiebold>(AOwner);
    case ppCustomPos: return std::make_unique<TPerifEscCustomPos>(AOwner);
    case ppEscPosStar: return std::make_unique<TPerifEscPosStar>(AOwner);
    case ppEscZJiang: return std::make_unique<TPerifEscZJiang>(AOwner);
    case ppEscGPrinter: return std::make_unique<TPerifEscGPrinter>(AOwner);
    case ppEscDatecs: return std::make_unique<TPerifEscDatecs>(AOwner);
    case ppEscSunmi: return std::make_unique<TPerifEscSunmi>(AOwner);
    default: return nullptr;
    }
}

std::array<FabricaGerador, NumModelos>& Registrados() {
    // A function-local static exists before its first use, even when RegistrarGerador runs from
    // another file's static initializer; every slot starts empty.
    static std::array<FabricaGerador, NumModelos> tabela;
    return tabela;
}

bool ModeloValido(TPerifPosPrinterModelo modelo) {
    // This check keeps any model value from indexing past the table; registration ignores such
    // values and CriarGerador gives them plain text.
    return static_cast<int>(modelo) >= 0 && static_cast<int>(modelo) < NumModelos;
}

}  // namespace

void RegistrarGerador(TPerifPosPrinterModelo modelo, FabricaGerador fabrica) {
    // A later registration replaces the earlier one; an empty factory empties the slot, which
    // restores the built-in class.
    if (ModeloValido(modelo)) Registrados()[static_cast<size_t>(modelo)] = std::move(fabrica);
}

// A registered factory that returns null does not end the search: with one registered for
// ppEscDaruma that returns null, the result is TPerifEscDaruma from the switch.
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
