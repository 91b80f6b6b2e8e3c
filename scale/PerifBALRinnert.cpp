/*
 * Reads a Rinnert weight by waiting for a stable reading, then turns the seven bytes after '+'
 * into a number or status value, with a trailing ETX dropped first.
 */
#include "scale/PerifBALRinnert.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALRinnert::TPerifBALRinnert(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Rinnert"; }

double TPerifBALRinnert::LePeso(int MillisecTimeOut) { return EsperarPesoEstavel(MillisecTimeOut, true); }

double TPerifBALRinnert::InterpretarRepostaPeso(std::string_view aResposta) {
    ByteString texto = CampoAposMais(aResposta);
    if (!texto.empty() && texto.back() == ETX) texto.pop_back();
    return DecimalOuStatus(texto);
}

}  // namespace perif
