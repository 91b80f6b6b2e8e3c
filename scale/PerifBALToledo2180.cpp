#include "scale/PerifBALToledo2180.h"

#include <array>

#include "platform/PerifDevice.h"
#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALToledo2180::TPerifBALToledo2180(TPerifBAL* AOwner) : TPerifBALClass(AOwner) {
    fpModeloStr = "Toledo 2180";
}

void TPerifBALToledo2180::LeSerial(int MillisecTimeOut) {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        std::array<double, 5> leituras{};
        for (double& leitura : leituras) {
            fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, std::string_view(&CR, 1));
            GravarLog(LinhaHora(" RX <- ", fpUltimaResposta));
            leitura = InterpretarRepostaPeso(fpUltimaResposta);
        }
        // The first two lines may still be settling; only the last three count.
        fpUltimoPesoLido = (leituras[2] != leituras[3] || leituras[3] != leituras[4]) ? -1 : leituras[4];
    } catch (const std::exception&) {
        fpUltimoPesoLido = -9;
    }
    GravarLog(LinhaFinal(fpUltimoPesoLido, " - Resposta: ", fpUltimaResposta));
}

double TPerifBALToledo2180::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return 0;
    const int a = Pos("`", aResposta);
    if (a == 0) return 0;
    return TextoParaReal(SeparadorCompleto(Copy(aResposta, a + 1, 6))).value_or(0);
}

}  // namespace perif
