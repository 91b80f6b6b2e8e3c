#include "scale/PerifBALUrano.h"

#include <algorithm>

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALUrano::TPerifBALUrano(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Urano"; }

double TPerifBALUrano::LePeso(int MillisecTimeOut) { return EsperarPesoEstavel(MillisecTimeOut, true); }

double TPerifBALUrano::InterpretarRepostaPeso(std::string_view aResposta) {
    int a = Pos(":", aResposta);
    if (a == 0) a = Pos("N0", aResposta);
    // Before the start of the reply the scale's first byte is what gets looked at.
    const int antesDoPeso = std::max(Pos("PESO", aResposta) - 2, 1);

    ByteString texto;
    if (CaractereEm(aResposta, antesDoPeso, ' '))
        texto = "I";
    else if (CaractereEm(aResposta, a + 1, '-'))
        texto = "N";
    else
        texto = aResposta;
    if (texto.size() > 1) {
        const int g = Pos("g", texto);
        texto = Copy(texto, a + 2, g - a - 3);
    }
    if (texto.empty()) return 0;

    texto = SeparadorCompleto(texto);
    if (auto valor = InteiroOuDecimal(texto, 1000)) return *valor;
    const double status = LetraDeStatus(texto, 0);
    return status == -10 ? 0 : status;  // "S" means nothing to this scale
}

}  // namespace perif
