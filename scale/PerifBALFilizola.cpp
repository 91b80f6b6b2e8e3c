/*
 * Filizola parsing takes the text after the first STX up to the next ETX, the next CR or the end,
 * and reads it as grams or a status letter. LePeso keeps asking while the reading is unstable.
 */
#include "scale/PerifBALFilizola.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALFilizola::TPerifBALFilizola(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Filizola"; }

double TPerifBALFilizola::LePeso(int MillisecTimeOut) { return EsperarPesoEstavel(MillisecTimeOut, true); }

double TPerifBALFilizola::InterpretarRepostaPeso(std::string_view aResposta) {
    // With no STX, Pos gives 0, so the cut starts at the first byte.
    const int a = Pos(std::string_view(&STX, 1), aResposta);
    int b = PosDepois(ETX, aResposta, a);
    if (b == 0) b = PosDepois(CR, aResposta, a);
    // With neither terminator, b sits one past the last byte, so the cut runs to the end.
    if (b == 0) b = static_cast<int>(aResposta.size()) + 1;
    const ByteString texto = SeparadorCompleto(Trim(Copy(aResposta, a + 1, b - a - 1)));
    // An empty cut here means nothing usable (0), not a failed read as in Digitron.
    if (texto.empty()) return 0;

    const auto valor = ValorEmGramas(texto);
    return valor ? *valor : LetraDeStatus(texto, 0);
}

}  // namespace perif
