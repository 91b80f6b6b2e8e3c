// Free routines shared by the station: repeated characters and centred receipt lines, the weight
// and decimal texts of the weighing screen and reading a weight back from one, ABNT rounding, truth
// values of settings, whole text files, the computer's name, host lookup and the memory trim.
//
// Texts are UTF-8; where a routine counts characters it counts code points, as the screen and the
// receipt show them. Numbers use the separators of perif::Formato(). No Qt here: the application
// hooks its event processing in through SetProcessarEventosPendentes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace station {

// Rounds `valor` to `casas` decimals by the ABNT NBR 5891 rule: above half up, below half down, an
// exact half to the even digit, a half followed by digits beyond `tolerancia` up. Symmetric for
// negative values. 0.535 -> 0.54, 0.525 -> 0.52, 0.5251 -> 0.53 (2 places, tolerance 0.00001).
double ArredondarABNT(double valor, int casas, double tolerancia);

// A weight in kilograms with three decimals, thousands grouped, right-aligned in 14 characters
// (a longer text loses its leftmost characters). 1234.5 -> "     1.234,500".
std::string FormatarPeso(double peso);

// Five decimals, thousands grouped, the last 14 characters, not padded. 0 -> "0,00000".
std::string FormatarDecimal5(double valor);

// The number in a weight text: only digits, the decimal separator and '-' are kept; 0 when what
// remains does not convert. "     1.234,500" -> 1234.5, "Estabilizando" -> 0.
double ConverterPeso(std::string_view texto);

// `texto` centred in exactly `largura` characters: padded with spaces (largura/2 - len/2 on the left,
// the rest on the right), or cut on both sides when longer (len/2 - largura/2 from the left).
std::string Centralizar(std::string_view texto, int largura);

// The lines of a centred receipt text: one line, as Centralizar gives it, when `texto` fits in
// `largura` (or `largura` is 0 or less); otherwise broken at spaces into as many lines as it needs,
// each centred, the spaces at the breaks dropped. A word longer than the line goes on over as many
// lines as it needs, a full line each but the last, which holds the rest of the word alone.
// At 16: "COMPROVANTE DE PESAGEM" -> " COMPROVANTE DE ", "     PESAGEM    ".
// At 4: "AB CDEFGHIJ K" -> " AB ", "CDEF", "GHIJ", "  K ".
std::vector<std::string> CentralizarEmLinhas(std::string_view texto, int largura);

// Characters (code points) of a UTF-8 text.
int Comprimento(std::string_view texto);

std::string RepetirCaractere(char c, int quantidade);
std::string Espacos(int quantidade);

// The last `quantidade` characters of `texto` (all of it when shorter; "" for 0 or less).
std::string DireitaTexto(std::string_view texto, int quantidade);

// True exactly for "TRUE" in any letter case.
bool TextoParaBooleano(std::string_view texto);

// `a` when `condicao` holds, else `b`.
template <typename A, typename B>
std::common_type_t<std::decay_t<A>, std::decay_t<B>> SeVariant(bool condicao, A&& a, B&& b) {
    if (condicao) return std::forward<A>(a);
    return std::forward<B>(b);
}

// The whole text of a file as UTF-8, every line ending in CR LF. The encoding comes from the
// byte-order mark (UTF-8, UTF-16 LE or BE), Windows-1252 without one. Throws std::runtime_error
// when the file cannot be read.
std::string LerArquivoTexto(const std::string& caminho);

// The host name cut to 15 characters; "" when it cannot be had.
std::string NomeComputador();

// The first IPv4 address of `host` in dotted form ("" for the local host name); "" on failure, and
// when the lookup is given up at its limit (platform/ResolucaoNome.h).
std::string ResolverIPHost(std::string_view host);

// The TCP port named by the environment variable `variavel` (1 to 65535), else `padrao`. Lets tests
// and trials reach a server on another port than the suite's fixed one.
int PortaDoAmbiente(const char* variavel, int padrao);

// Makes a write past the process's file-size limit fail with its error (EFBIG), reported as a full
// disk is, instead of the signal SIGXFSZ ending the station. Called once at start-up.
void IgnorarSinalDeTamanhoDeArquivo();

// Returns freed heap memory to the system, then runs the pending events through the hook the
// application installed (which may run other handlers before this returns).
void LiberarMemoria();
void SetProcessarEventosPendentes(std::function<void()> processar);

}  // namespace station
