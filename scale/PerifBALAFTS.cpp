/*
 * Parses an AFTS reply: the seven bytes from the second one on are trimmed and reversed, then read
 * as a number, or as a status letter when they are not one.
 */
#include "scale/PerifBALAFTS.h"

#include <algorithm>

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALAFTS::TPerifBALAFTS(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "AFTS"; }

double TPerifBALAFTS::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return 0;
    ByteString texto = Trim(Copy(aResposta, 2, 7));
    std::reverse(texto.begin(), texto.end());
    texto = SeparadorCompleto(texto);
    if (auto valor = TextoParaReal(texto)) return *valor;
    return LetraDeStatus(texto, 0);
}

}  // namespace perif
