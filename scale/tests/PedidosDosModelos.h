// What each scale model's driver puts on the line to ask for a weight, written out byte for byte,
// and how it treats what it reads. The pseudo-terminal tests check the drivers against this table
// and the simulator tests check the simulator against it, so neither is compared with the other.
#pragma once

#include <ostream>
#include <string_view>

#include "scale/PerifBALModelo.h"

namespace scaletest {

struct PedidoDoModelo {
    const char* nome;
    perif::TPerifBALModelo modelo;
    std::string_view bytes;  // what SolicitarPeso sends
    bool purga;              // input waiting at the port is discarded before the request
    bool pedeNaPesagem;      // a weighing sends the request; the others only listen
    bool corteGenerico;      // the value is cut out of the reply at PosIni and PosFim
};
inline void PrintTo(const PedidoDoModelo& p, std::ostream* os) { *os << p.nome; }

inline constexpr PedidoDoModelo kPedidosDosModelos[] = {
    {"Nenhum", perif::balNenhum, "\x05", true, true, true},
    {"Filizola", perif::balFilizola, "\x05", true, true, false},
    {"Toledo", perif::balToledo, "\x05", true, true, false},
    {"Toledo2090", perif::balToledo2090, "\x05", false, true, false},
    {"Toledo2180", perif::balToledo2180, "\x05", true, true, false},
    {"Urano", perif::balUrano, "\x05", true, true, false},
    {"LucasTec", perif::balLucasTec, "\x05", true, true, false},
    {"Magna", perif::balMagna, "P", true, true, false},
    {"Digitron", perif::balDigitron, "\x05", true, true, false},
    {"Magellan", perif::balMagellan, "W", true, true, false},
    {"UranoPOP", perif::balUranoPOP, "\x05", true, true, false},
    {"Lider", perif::balLider, "\x05", true, false, false},
    {"Rinnert", perif::balRinnert, "\x05", true, true, false},
    {"Muller", perif::balMuller, "\x05", true, true, false},
    {"Saturno", perif::balSaturno, "\x05", true, true, false},
    {"AFTS", perif::balAFTS, "\x05", true, true, false},
    {"Generica", perif::balGenerica, "\x05", true, true, true},
    {"Libratek", perif::balLibratek, "\x05", true, false, false},
    {"Micheletti", perif::balMicheletti, "\x05", true, true, true},
    {"Alfa", perif::balAlfa, "\x05", true, true, true},
    {"Toledo9091_8530_8540", perif::balToledo9091_8530_8540, "\x05", true, true, true},
    {"WeightechWT1000", perif::balWeightechWT1000, "\x05", true, true, true},
    {"MarelCG62XL", perif::balMarelCG62XL, "\x05", true, true, true},
    {"WeightechWT3000_ABS", perif::balWeightechWT3000_ABS, "\x05", true, true, true},
    {"Toledo2090N", perif::balToledo2090N, "\x05", true, true, true},
    {"ToledoBCS21", perif::balToledoBCS21, "\x05", true, true, true},
    {"Precision", perif::balPrecision, "\x05", true, true, true},
    {"Digitron_UL", perif::balDigitron_UL, "\x05", true, true, true},
    {"LibratekWT3000IR", perif::balLibratekWT3000IR, "\x05", true, true, true},
    {"ToledoTi420", perif::balToledoTi420, "\x05", true, true, true},
    {"WeightechWT27R_ETH", perif::balWeightechWT27R_ETH, "\x05", true, true, true},
    {"Capital", perif::balCapital, "\x05", true, true, true},
    {"Marte", perif::balMarte, "\x05", true, true, true},
    {"LenkeLK2500", perif::balLenkeLK2500, "\x05", true, true, true},
    {"WeighTRUTest", perif::balWeighTRUTest, "\x05", true, true, true},
    {"UranoUDC", perif::balUranoUDC, "\x05", true, true, false},
    {"Siciliano", perif::balSiciliano, "\x05", true, true, true},
};

// One row per model, in the enumeration's order.
constexpr bool TabelaCompleta() {
    int i = 0;
    for (const PedidoDoModelo& p : kPedidosDosModelos)
        if (p.modelo != i++) return false;
    return i == perif::kPerifBALModeloMax + 1;
}
static_assert(TabelaCompleta());

}  // namespace scaletest
