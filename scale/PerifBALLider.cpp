/*
 * Lider is read without a request. LeSerial reuses the base read and logs the whole reply in its
 * closing line. LePeso waits for a stable weight without asking again. The parser takes the last
 * stable (E) frame of a read that may hold several, and falls back to the last unstable (I) frame.
 */
#include "scale/PerifBALLider.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

namespace {

// Last position of `letra` (either case) followed by STX; 0 when none.
int UltimoStatusAntesDeStx(std::string_view s, char letra) {
    // Scans from the end, checking each byte against the one before it. The returned i-1 is the
    // letter's 1-based position: for "xE" followed by STX, size 3, i=3 matches and the result is
    // 2.
    for (size_t i = s.size(); i >= 2; --i) {
        const char c = s[i - 2];
        if (s[i - 1] == STX && (c == letra || c == letra + ('a' - 'A'))) return static_cast<int>(i) - 1;
    }
    return 0;
}

}  // namespace

TPerifBALLider::TPerifBALLider(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Lider"; }

void TPerifBALLider::LeSerial(int MillisecTimeOut) {
    LerEInterpretar(MillisecTimeOut);
    GravarLog(LinhaFinal(fpUltimoPesoLido, " , Resposta: ", fpUltimaResposta));
}

double TPerifBALLider::LePeso(int MillisecTimeOut) { return EsperarPesoEstavel(MillisecTimeOut, false); }

double TPerifBALLider::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return 0;
    int a = UltimoStatusAntesDeStx(aResposta, 'E');
    if (a == 0) a = UltimoStatusAntesDeStx(aResposta, 'I');

    ByteString texto(aResposta);
    if (a > 0) {
        // Copies a+1 bytes, which is through the STX after the letter. Erasing soh-1 bytes then
        // leaves the frame's SOH at the front, and the next lines strip that SOH and the STX.
        texto = Copy(aResposta, 1, a + 1);
        if (const int soh = UltimaPos(SOH, texto); soh > 0) texto.erase(0, static_cast<size_t>(soh) - 1);
    }
    if (!texto.empty() && texto.front() == SOH) texto.erase(0, 1);
    if (!texto.empty() && texto.back() == STX) texto.pop_back();

    // Padding blanks become zeros, so " 1.5" converts as "01.5".
    for (char& c : texto)
        if (c == ' ') c = '0';
    texto = SeparadorCompleto(texto);

    const char status = texto.empty() ? ' ' : texto.back();
    if (status == 'E' || status == 'I') texto.pop_back();
    if (status == 'E') return TextoParaReal(texto).value_or(0);
    return status == 'I' ? -1 : 0;
}

}  // namespace perif
