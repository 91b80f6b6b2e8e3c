// The model numbers that the station's settings hold, for the station and for the tools that write or
// explain those settings.
#pragma once

#include <array>
#include <optional>

#include "posprinter/PerifPosPrinterClass.h"
#include "scale/PerifBALModelo.h"

namespace station {

// NFCE_Balanca_Checkout_modelo: 0 for no scale, 1 to 17 the scale model of that number; a larger
// number leaves the component's model as it was.
inline constexpr int kUltimoModeloBalanca = perif::balLibratek;

// NFCE_modelo_impressora_ESC_POS: its numbers are not the model enumeration's ordinals.
inline constexpr std::array<perif::TPerifPosPrinterModelo, 11> kModelosImpressora = {
    perif::ppEscBematech, perif::ppEscDaruma,  perif::ppEscDiebold, perif::ppEscVox,
    perif::ppEscPosEpson, perif::ppTexto,      perif::ppEscEpsonP2, perif::ppCustomPos,
    perif::ppEscPosStar,  perif::ppEscZJiang,  perif::ppEscGPrinter,
};
// The setting's exact text "7" also takes the receipt commands from a profile of table iescpos.
inline constexpr int kModeloImpressoraPerfil = 7;

// The printer model a setting number selects; nullopt for a number that leaves the model as it was.
constexpr std::optional<perif::TPerifPosPrinterModelo> ModeloImpressoraDoAjuste(long long numero) {
    if (numero < 0 || numero >= static_cast<long long>(kModelosImpressora.size())) return std::nullopt;
    return kModelosImpressora[static_cast<size_t>(numero)];
}

// The setting number of a printer model; nullopt for a model the setting cannot select.
constexpr std::optional<int> AjusteDoModeloImpressora(perif::TPerifPosPrinterModelo modelo) {
    for (size_t i = 0; i < kModelosImpressora.size(); ++i)
        if (kModelosImpressora[i] == modelo) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace station
