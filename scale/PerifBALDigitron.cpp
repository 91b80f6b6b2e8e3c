/*
 * Digitron parsing cuts the reply to its first ten bytes, drops a leading STX and stops before the
 * first ETX, then reads a number or a status letter.
 */
#include "scale/PerifBALDigitron.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALDigitron::TPerifBALDigitron(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Digitron"; }

double TPerifBALDigitron::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return -9;
    ByteString texto = Copy(aResposta, 1, 10);
    if (texto[0] == STX) texto.erase(0, 1);
    // Without an ETX, find gives npos and the whole cut is kept.
    texto = texto.substr(0, texto.find(ETX));
    if (texto.empty()) return -9;

    texto = SeparadorCompleto(texto);
    if (auto valor = InteiroOuDecimal(texto, 100)) return *valor;
    return LetraDeStatus(texto, -9);
}

}  // namespace perif
