/*
 * Reads a Toledo 2180 weight as several CR-ended lines that must agree, with -9 when the read
 * fails. Each line is parsed from the six bytes after a backquote, using the full separator step.
 */
#include "scale/PerifBALToledo2180.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALToledo2180::TPerifBALToledo2180(TPerifBAL* AOwner) : TPerifBALClass(AOwner) {
    fpModeloStr = "Toledo 2180";
}

void TPerifBALToledo2180::LeSerial(int MillisecTimeOut) {
    // Both values are cleared first, so a failed read does not log the previous weight or reply.
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    if (FalhaDeLeitura([&] { fpUltimoPesoLido = LerLinhasConcordantes(kLinhas, MillisecTimeOut); }))
        fpUltimoPesoLido = -9;
    GravarLog(LinhaFinal(fpUltimoPesoLido, " - Resposta: ", fpUltimaResposta));
}

int TPerifBALToledo2180::DuracaoMaximaLePeso(int MillisecTimeOut) const {
    // The request pause plus one full read time for each of the five lines.
    return kPausaPedido + kLinhas * TempoLeitura(MillisecTimeOut);
}

double TPerifBALToledo2180::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return 0;
    const int a = Pos("`", aResposta);
    if (a == 0) return 0;
    return TextoParaReal(SeparadorCompleto(Copy(aResposta, a + 1, 6))).value_or(0);
}

}  // namespace perif
