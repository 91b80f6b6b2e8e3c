/*
 * Reads a Muller weight by waiting for a stable reading, then turns the seven bytes after the
 * first '+' into a number or a status value.
 */
#include "scale/PerifBALMuller.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALMuller::TPerifBALMuller(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Muller"; }

double TPerifBALMuller::LePeso(int MillisecTimeOut) { return EsperarPesoEstavel(MillisecTimeOut, true); }

double TPerifBALMuller::InterpretarRepostaPeso(std::string_view aResposta) {
    ByteString texto = CampoAposMais(aResposta);
    if (!texto.empty()) {
        // A field ending in ETX keeps everything but the ETX; any other field keeps only its
        // digits.
        if (texto.back() == ETX)
            texto.pop_back();
        else
            texto = SomenteNumeros(texto);
    }
    return DecimalOuStatus(texto);
}

}  // namespace perif
