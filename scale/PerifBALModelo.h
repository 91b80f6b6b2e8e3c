// The scale models the component knows, by the ordinal the settings store.
#pragma once

#include <optional>
#include <string_view>

namespace perif {

enum TPerifBALModelo : int {
    balNenhum,
    balFilizola,
    balToledo,
    balToledo2090,
    balToledo2180,
    balUrano,
    balLucasTec,
    balMagna,
    balDigitron,
    balMagellan,
    balUranoPOP,
    balLider,
    balRinnert,
    balMuller,
    balSaturno,
    balAFTS,
    balGenerica,
    balLibratek,
    balMicheletti,
    balAlfa,
    balToledo9091_8530_8540,
    balWeightechWT1000,
    balMarelCG62XL,
    balWeightechWT3000_ABS,
    balToledo2090N,
    balToledoBCS21,
    balPrecision,
    balDigitron_UL,
    balLibratekWT3000IR,
    balToledoTi420,
    balWeightechWT27R_ETH,
    balCapital,
    balMarte,
    balLenkeLK2500,
    balWeighTRUTest,
    balUranoUDC,
    balSiciliano,
};

constexpr int kPerifBALModeloMax = balSiciliano;

// A model's name: the enumeration's name without its "bal" ("Nenhum", "Filizola", "Toledo2090",
// ...), as the station shows it; "" for a number outside the enumeration.
std::string_view NomeModeloBAL(int modelo);

// The model a technician names: its number, or its name with or without "bal", in any case
// ("2", "Toledo", "balToledo", "toledo"); nullopt for anything else.
std::optional<TPerifBALModelo> ModeloBALDoTexto(std::string_view texto);

}  // namespace perif
