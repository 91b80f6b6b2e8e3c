/*
 * Holds the steps that all Urano parsers share, plus the Urano parser. The parser first finds the
 * anchor, which is ':' or otherwise "N0". It then checks for a blank two places before "PESO"
 * (read as 'I') or a '-' right after the anchor (read as 'N'). Finally it cuts out the value and
 * converts it.
 */
#include "scale/PerifBALUrano.h"

#include <algorithm>

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

namespace urano {

ByteString ValorAteUnidade(std::string_view texto, int ancora) {
    if (texto.size() <= 1) return ByteString(texto);
    const int g = Pos("g", texto);
    // For "PESO: 1,234kg", ':' is at 5 and 'g' at 13, so bytes 7 to 11 give "1,234".
    return Copy(texto, ancora + 2, g - ancora - 3);
}

double PesoOuStatus(std::string_view texto) {
    if (texto.empty()) return 0;
    const ByteString t = SeparadorCompleto(texto);
    // "1234" counts as grams and gives 1.234; "1,234" is read as a decimal.
    if (auto valor = InteiroOuDecimal(t, 1000)) return *valor;
    const double status = LetraDeStatus(t, 0);
    // Only I (-1) and N (-2) survive as statuses here.
    return status == -10 ? 0 : status;  // "S" means nothing to these scales
}

}  // namespace urano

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
    return urano::PesoOuStatus(urano::ValorAteUnidade(texto, a));
}

}  // namespace perif
