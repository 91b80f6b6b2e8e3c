/*
 * Libratek is read without a request. LeSerial takes what the scale sent, maps its two-letter
 * status to a weight or a code, and logs the RX line and the closing line. LePeso repeats these
 * reads until it gets a weight above 0 or the deadline passes, pausing briefly after any read that
 * brought nothing.
 */
#include "scale/PerifBALLibratek.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/PerifDevice.h"
#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

namespace {
// Breathing time between reads that came back empty at once (a device without a port); without it
// the loop would spin the processor until the deadline.
constexpr int kPausaSemResposta = 50;
}  // namespace

TPerifBALLibratek::TPerifBALLibratek(TPerifBAL* AOwner) : TPerifBALClass(AOwner) {
    fpModeloStr = "Libratek";
    SetPosIni(7);
    SetPosFim(9);
}

void TPerifBALLibratek::LeSerial(int MillisecTimeOut) {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    ByteString valor;
    // Reading, logging and parsing all run inside FalhaDeLeitura, so a line failure at any step
    // ends as -9 below, and the closing line still logs whatever value was cut before the failure.
    const auto falha = FalhaDeLeitura([&] {
        fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, {});
        GravarLog("- " + FormatarAgora("hh:nn:ss:zzz") + " RX <- " + fpUltimaResposta);
        valor = SeparadorCompleto(Trim(Copy(fpUltimaResposta, PosIni(), PosFim())));

        const std::string_view status = std::string_view(fpUltimaResposta).substr(0, 2);
        // A status other than ST, OL or US leaves the value at 0. OL gives -2 when CaractereEm
        // finds '-' at position 7, and -10 otherwise.
        if (status == "ST")
            fpUltimoPesoLido = TextoParaReal(valor).value_or(-9);
        else if (status == "OL")
            fpUltimoPesoLido = CaractereEm(fpUltimaResposta, 7, '-') ? -2 : -10;
        else if (status == "US")
            fpUltimoPesoLido = -1;
    });
    if (falha) fpUltimoPesoLido = -9;
    GravarLog(LinhaFinal(fpUltimoPesoLido, " , Resposta: ", valor));
}

double TPerifBALLibratek::LePeso(int MillisecTimeOut) {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    const Deadline prazo = Deadline::Em(MillisecTimeOut);
    double resultado = 0;
    // Codes such as -1, -9 and -10 keep the loop reading. One of them is returned only when the
    // deadline passes, and it is the code of the last read.
    while (!(resultado > 0) && !prazo.Passou()) {
        // Each read gets only the time left on the deadline, so a read cannot run a full time-out
        // past it.
        LeSerial(static_cast<int>(prazo.Restante().count()));
        resultado = fpUltimoPesoLido;
        if (fpUltimaResposta.empty() && !(resultado > 0))
            Pausa(static_cast<int>(std::min<long long>(kPausaSemResposta, prazo.Restante().count())));
    }
    return resultado;
}

}  // namespace perif
