/*
 * Magellan is asked with "W", and its value is read from one of three frame shapes. Integer
 * weights are divided by a divisor that a status bit in long frames can switch.
 */
#include "scale/PerifBALMagellan.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALMagellan::TPerifBALMagellan(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Magellan"; }

void TPerifBALMagellan::SolicitarPeso() { Pedir("W"); }

double TPerifBALMagellan::InterpretarRepostaPeso(std::string_view aResposta) {
    ByteString texto;
    const int a = Pos(std::string_view(&STX, 1), aResposta);
    // For frames longer than 20 bytes, bit 0x08 of the ninth byte sets the divisor to 100, and it
    // is never set back. The value is the six bytes from the third on.
    if (aResposta.size() > 20) {
        if (static_cast<unsigned char>(aResposta[8]) & 0x08) fpDecimais = 100;
        texto = Trim(Copy(aResposta, 3, 6));
    } else if (const int b = Pos(std::string_view(&ETX, 1), aResposta); b > 0) {
        texto = Trim(Copy(aResposta, a + 1, b - a - 1));
    } else {
        int c = Pos(std::string_view(&CR, 1), aResposta);
        if (c == 0) c = static_cast<int>(aResposta.size()) + 1;
        texto = Trim(Copy(aResposta, a + 1, c - a - 1));
    }
    if (texto.empty()) return 0;

    texto = SeparadorPonto(texto);
    if (auto valor = InteiroOuDecimal(texto, fpDecimais)) return *valor;
    return LetraDeStatus(texto, 0);
}

}  // namespace perif
