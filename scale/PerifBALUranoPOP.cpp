/*
 * Reads a Urano POP weight with one request, a 600 ms pause and one serial read, without waiting
 * for stability. The reply is then cut according to its shape and converted by the shared Urano
 * steps.
 */
#include "scale/PerifBALUranoPOP.h"

#include "platform/Clock.h"
#include "scale/PerifBALTexto.h"
#include "scale/PerifBALUrano.h"

namespace perif {

using namespace baltexto;

TPerifBALUranoPOP::TPerifBALUranoPOP(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Urano"; }

double TPerifBALUranoPOP::LePeso(int MillisecTimeOut) {
    SolicitarPeso();
    Pausa(600);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TPerifBALUranoPOP::InterpretarRepostaPeso(std::string_view aResposta) {
    ByteString texto;
    if (const int p = Pos("PESO L:", aResposta); p > 0) {
        // In this 16-byte copy ':' sits at 7, so the value starts at 9.
        texto = Copy(aResposta, p, 16);
        texto = urano::ValorAteUnidade(texto, Pos(":", texto));
    } else if (Pos("TARA:", aResposta) > 0) {
        // An empty text converts to 0.
        texto.clear();
    } else if (const int k = Pos("kg", aResposta); k > 0) {
        // With "kg" at 10, bytes 3 to 8 are taken.
        texto = Copy(aResposta, k - 7, 6);
    }
    return urano::PesoOuStatus(texto);
}

}  // namespace perif
