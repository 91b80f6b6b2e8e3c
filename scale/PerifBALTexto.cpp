/*
 * Implements the shared 1-based text helpers. Searches return index plus one, and 0 when nothing
 * is found. The separator steps rewrite text to the system decimal separator. The converters fall
 * back from a decimal reading to an integer divided down, and then to status letters.
 */
#include "scale/PerifBALTexto.h"

namespace perif::baltexto {

int PosDepois(char c, std::string_view s, int depois) {
    if (depois < 0) depois = 0;
    // A start at or past the end finds nothing. For example, 'X' in "AXBX" after position 2 is
    // searched from index 2 and gives 4.
    if (static_cast<size_t>(depois) >= s.size()) return 0;
    const auto i = s.find(c, static_cast<size_t>(depois));
    return i == std::string_view::npos ? 0 : static_cast<int>(i) + 1;
}

int UltimaPos(char c, std::string_view s) {
    const auto i = s.rfind(c);
    return i == std::string_view::npos ? 0 : static_cast<int>(i) + 1;
}

bool CaractereEm(std::string_view s, int pos, char c) {
    return pos >= 1 && static_cast<size_t>(pos) <= s.size() && s[static_cast<size_t>(pos) - 1] == c;
}

ByteString SeparadorCompleto(std::string_view s) {
    ByteString r(s);
    const char sep = Formato().DecimalSeparator;
    for (char& c : r)
        if (c == '.' || c == ',') c = sep;
    return r;
}

ByteString SeparadorPonto(std::string_view s) {
    ByteString r(s);
    const char sep = Formato().DecimalSeparator;
    for (char& c : r)
        if (c == '.') c = sep;
    return r;
}

std::optional<double> InteiroOuDecimal(std::string_view texto, double divisor) {
    // Any separator selects the decimal reading. With ',' as the separator, "1234" and divisor
    // 1000 give 1.234, and "1,234" also gives 1.234 directly.
    if (texto.find(Formato().DecimalSeparator) != std::string_view::npos) return TextoParaReal(texto);
    if (auto n = TextoParaInteiro(texto)) return static_cast<double>(*n) / divisor;
    return std::nullopt;
}

std::optional<double> ValorEmGramas(std::string_view texto) {
    // An 11-byte "001234 kg  " reads "001234" as 1234 grams, which gives 1.234.
    if (texto.size() <= 10) return InteiroOuDecimal(texto, 1000);
    if (auto gramas = TextoParaReal(Copy(texto, 1, 6))) return *gramas / 1000;
    return std::nullopt;
}

ByteString CampoAposMais(std::string_view resposta) {
    const int mais = Pos("+", resposta);
    // With '+' at position 3, bytes 4 to 10 are taken.
    return mais > 0 ? Copy(resposta, mais + 1, 7) : ByteString(resposta);
}

double DecimalOuStatus(std::string_view texto) {
    if (texto.empty()) return 0;
    // Both '.' and ',' are rewritten before conversion, so "0.500" and "0,500" read the same.
    const ByteString t = SeparadorCompleto(texto);
    if (auto valor = TextoParaReal(t)) return *valor;
    return LetraDeStatus(t, 0);
}

double LetraDeStatus(std::string_view texto, double padrao) {
    const ByteString t = Trim(texto);
    // An empty trimmed text is read as a blank, which falls through to padrao.
    switch (t.empty() ? ' ' : t[0]) {
    case 'I': return -1;
    case 'N': return -2;
    case 'S': return -10;
    default: return padrao;
    }
}

}  // namespace perif::baltexto
