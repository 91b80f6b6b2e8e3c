/*
 * Requests a Toledo 2090 weight with ENQ and reads the value from the frame on the second line of
 * the reply. A 16-byte frame divides by 1000 and a 17-byte frame by 100. The third byte, in either
 * case, negates the value ('r') or returns -10 ('s'). An empty reply, a misplaced STX, a wrong
 * length or a failed conversion gives -9.
 */
#include "scale/PerifBALToledo2090.h"

#include <cctype>
#include <vector>

#include "platform/PerifDevice.h"
#include "scale/EPerifBAL.h"
#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

namespace {

// CR, LF and CR LF each end a line; text after the last line end is a last line; NUL ends the text.
std::vector<std::string_view> Linhas(std::string_view texto) {
    // Anything from a NUL onward is ignored.
    texto = texto.substr(0, texto.find('\0'));
    std::vector<std::string_view> linhas;
    size_t inicio = 0;
    while (inicio < texto.size()) {
        const size_t fim = texto.find_first_of("\r\n", inicio);
        if (fim == std::string_view::npos) {
            linhas.push_back(texto.substr(inicio));
            break;
        }
        linhas.push_back(texto.substr(inicio, fim - inicio));
        // CR LF counts as one line end. "a\r\nb" gives "a" and "b", but "a\n\rb" gives "a", "",
        // "b", so empty lines do count.
        inicio = fim + (texto[fim] == CR && fim + 1 < texto.size() && texto[fim + 1] == LF ? 2 : 1);
    }
    return linhas;
}

}  // namespace

TPerifBALToledo2090::TPerifBALToledo2090(TPerifBAL* AOwner) : TPerifBALClass(AOwner) {
    fpModeloStr = "Toledo 2090";
}

void TPerifBALToledo2090::SolicitarPeso() {
    GravarLog(LinhaHora(" TX -> ", std::string_view(&ENQ, 1)));
    fpDevice->EnviaString(std::string_view(&ENQ, 1));
}

double TPerifBALToledo2090::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return -9;
    const auto linhas = Linhas(aResposta);
    // Too few lines raise an error instead of returning the -9 used for other bad replies.
    if (linhas.size() < 2) throw EPerifBAL("Resposta da balança sem a linha de peso");
    const std::string_view linha = linhas[1];

    const bool stxNoLugar = CaractereEm(linha, 1, STX) || CaractereEm(linha, 2, STX);
    if (!stxNoLugar || (linha.size() != 16 && linha.size() != 17)) return -9;
    const double divisor = linha.size() == 16 ? 1000 : 100;

    // Bytes 5 to 11 of the line: "0001234" in a 16-byte line gives 1.234.
    const auto valor = InteiroOuDecimal(SeparadorCompleto(Copy(linha, 5, 7)), divisor);
    if (!valor) return -9;
    // The test is case-insensitive, so 'R' and 'S' act like 'r' and 's'.
    switch (std::tolower(static_cast<unsigned char>(linha[2]))) {
    case 'r': return -*valor;
    case 's': return -10;
    default: return *valor;
    }
}

}  // namespace perif
