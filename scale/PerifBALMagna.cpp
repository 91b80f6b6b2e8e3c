/*
 * Magna is asked with "P". The reply is cut from its last TAB to before its last CR, and then from
 * the first blank to the "k", and the result is read as grams. The only status it knows is N, for
 * negative.
 */
#include "scale/PerifBALMagna.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALMagna::TPerifBALMagna(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Magna"; }

void TPerifBALMagna::SolicitarPeso() { Pedir("P"); }

double TPerifBALMagna::InterpretarRepostaPeso(std::string_view aResposta) {
    const int t = UltimaPos(TAB, aResposta);
    const int c = UltimaPos(CR, aResposta);
    ByteString texto = Copy(aResposta, t, c - 1);
    const int s = Pos(" ", texto);
    int k = Pos("k", texto);
    // Without a "k", the second cut runs toward the end of the first cut.
    if (k == 0) k = static_cast<int>(texto.size());
    texto = Copy(texto, s, k - s);
    if (texto.empty()) return 0;

    texto = SeparadorCompleto(texto);
    const auto valor = ValorEmGramas(texto);
    if (valor) return *valor;
    const ByteString t2 = Trim(texto);
    // Text that does not convert and does not start with N gives 0.
    return !t2.empty() && t2[0] == 'N' ? -2 : 0;
}

}  // namespace perif
