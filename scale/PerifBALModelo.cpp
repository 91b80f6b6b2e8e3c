/*
 * Converts between model numbers and names. kNomes holds one name per enumerator in enumeration
 * order, so a number indexes it directly and a name's position is its enumerator.
 */
#include "scale/PerifBALModelo.h"

#include <array>

#include "platform/Bytes.h"

namespace perif {

namespace {

// The order must match the enumeration. Because the array has kPerifBALModeloMax+1 slots, an
// enumerator added without a name here leaves an empty name at the end.
constexpr std::array<std::string_view, kPerifBALModeloMax + 1> kNomes = {
    "Nenhum",      "Filizola",           "Toledo",          "Toledo2090",      "Toledo2180",
    "Urano",       "LucasTec",           "Magna",           "Digitron",        "Magellan",
    "UranoPOP",    "Lider",              "Rinnert",         "Muller",          "Saturno",
    "AFTS",        "Generica",           "Libratek",        "Micheletti",      "Alfa",
    "Toledo9091_8530_8540", "WeightechWT1000", "MarelCG62XL", "WeightechWT3000_ABS", "Toledo2090N",
    "ToledoBCS21", "Precision",          "Digitron_UL",     "LibratekWT3000IR", "ToledoTi420",
    "WeightechWT27R_ETH", "Capital",     "Marte",           "LenkeLK2500",     "WeighTRUTest",
    "UranoUDC",    "Siciliano",
};

}  // namespace

std::string_view NomeModeloBAL(int modelo) {
    return modelo >= 0 && modelo <= kPerifBALModeloMax ? kNomes[static_cast<size_t>(modelo)] : std::string_view{};
}

std::optional<TPerifBALModelo> ModeloBALDoTexto(std::string_view texto) {
    // A number is tried first: "2" gives balToledo, while "99" is out of range and falls through
    // to the name search, where it finds nothing.
    if (const auto n = TextoParaInteiro(texto); n && *n >= 0 && *n <= kPerifBALModeloMax)
        return static_cast<TPerifBALModelo>(*n);
    std::string nome = UpperCase(texto);
    // Both sides are compared in upper case after a leading "BAL" is dropped, so "balToledo" and
    // "toledo" both match "TOLEDO".
    if (nome.starts_with("BAL")) nome.erase(0, 3);
    for (size_t i = 0; i < kNomes.size(); ++i)
        if (UpperCase(kNomes[i]) == nome) return static_cast<TPerifBALModelo>(i);
    return std::nullopt;
}

}  // namespace perif
