// Which command generator the printer component creates for each model.
//
// Adding a model's generator: add one case to the switch of `GeradorEmbutido` in
// posprinter/Geradores.cpp, e.g.
//     case ppEscPosEpson: return std::make_unique<TPerifEscPosEpson>(AOwner);
// and its header to that file's includes. A model without an entry gets the plain-text generator
// (ModeloStr "Texto", both column ratios 1.0). `RegistrarGerador` replaces an entry at run time, for
// callers and tests that bring a generator of their own.
#pragma once

#include <functional>
#include <memory>

#include "posprinter/PerifPosPrinterClass.h"

namespace perif {

using FabricaGerador = std::function<std::unique_ptr<TPerifPosPrinterClass>(TPerifPosPrinter& AOwner)>;

// An empty factory removes the run-time entry, so the built-in table applies again.
void RegistrarGerador(TPerifPosPrinterModelo modelo, FabricaGerador fabrica);

// The generator for `modelo` (never ppExterno, which the component handles itself).
std::unique_ptr<TPerifPosPrinterClass> CriarGerador(TPerifPosPrinterModelo modelo, TPerifPosPrinter& AOwner);

}  // namespace perif
