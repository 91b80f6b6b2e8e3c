/*
 * Implements the byte-string helpers and the number conversions declared in Bytes.h.
 * Text-to-number conversions check the whole text by hand, then convert in a private "C" locale,
 * so the process's locale cannot change how text is read. Number-to-text conversions first get
 * decimal digits and an exponent from std::to_chars through Decompor, then lay them out with the
 * separators held in the shared Formato() settings. UsarSeparadoresDoLocale overwrites those
 * settings, so every later call that takes no explicit separator sees the change.
 */
#include "platform/Bytes.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace perif {

namespace {

// Every byte up to 0x20 counts, control bytes such as NUL, TAB, CR and LF too; the cast keeps
// bytes above 0x7F, which are negative as signed char, from passing as blank.
bool EhBranco(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool EhDigito(char c) { return c >= '0' && c <= '9'; }

// A "C" locale of our own so that number conversions never depend on the process's locale.
locale_t LocaleC() {
    // Created on the first call and kept for the whole process; strtod_l below converts in it.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Decimal digits and exponent of a finite value: v = 0.d1d2d3... x 10^expoente (digits without
// trailing zeros; "0" and expoente 1 for zero).
struct Decimal {
    std::string digitos;
    int expoente = 0;
    bool negativo = false;
};

// `precisao` significant digits, correctly rounded from the exact binary value; 0 asks for the
// shortest text that reads back to the same double.
Decimal Decompor(double v, int precisao) {
    Decimal d;
    d.negativo = std::signbit(v);
    char buf[64];
    const double m = std::fabs(v);
    // Example with precisao 15: 1234.5 gives "1.23450000000000e+03", so digitos "12345" and
    // expoente 4, meaning 0.12345 x 10^4. With precisao 0, 0.1 gives "1e-01", so digitos "1" and
    // expoente 0.
    const auto res = precisao > 0 ? std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific, precisao - 1)
                                  : std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific);
    // buf is "d[.ddd]e[+-]xx"
    const std::string_view t(buf, static_cast<size_t>(res.ptr - buf));
    const auto e = t.find('e');
    for (char c : t.substr(0, e))
        if (EhDigito(c)) d.digitos += c;
    while (d.digitos.size() > 1 && d.digitos.back() == '0') d.digitos.pop_back();
    // Zero, signed or not, comes out as "0e+00" or "0.000…e+00" and trims to "0"; callers test for
    // that digit string rather than for the exponent.
    if (d.digitos == "0") {
        d.expoente = 1;
        return d;
    }
    int exp10 = 0;
    const auto expTexto = t.substr(e + 1);
    // from_chars rejects a leading '+', so it is skipped; a '-' it reads itself.
    std::from_chars(expTexto.data() + (expTexto[0] == '+' ? 1 : 0), expTexto.data() + expTexto.size(), exp10);
    d.expoente = exp10 + 1;
    return d;
}

std::string TextoNaoFinito(double v) {
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Groups the integer digits in threes with `sep`.
std::string Agrupar(const std::string& inteiros, char sep) {
    std::string r;
    const size_t n = inteiros.size();
    for (size_t i = 0; i < n; ++i) {
        // A separator goes before each digit that leaves a multiple of three digits after it:
        // "1234567" becomes "1.234.567" with '.'.
        if (i > 0 && (n - i) % 3 == 0) r += sep;
        r += inteiros[i];
    }
    return r;
}

}  // namespace

ByteString Copy(std::string_view s, int index, int count) {
    if (count <= 0) return {};
    if (index < 1) index = 1;
    const auto inicio = static_cast<size_t>(index - 1);
    if (inicio >= s.size()) return {};
    // substr clamps a count that runs past the end; with an index below 1 the count still starts
    // from the first byte, so Copy(s, 0, 3) gives three bytes.
    return ByteString(s.substr(inicio, static_cast<size_t>(count)));
}

int Pos(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    const auto p = s.find(sub);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

ByteString TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && EhBranco(s[i])) ++i;
    return ByteString(s.substr(i));
}

ByteString TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && EhBranco(s[n - 1])) --n;
    return ByteString(s.substr(0, n));
}

ByteString Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

ByteString UpperCase(std::string_view s) {
    ByteString r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

ByteString LowerCase(std::string_view s) {
    ByteString r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool IgualSemCaixa(std::string_view a, std::string_view b) {
    const auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The four-iterator std::equal returns false on texts of different lengths; only ASCII letters
    // are folded.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return minuscula(x) == minuscula(y); });
}

ByteString StringReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return ByteString(s);
    ByteString r;
    size_t i = 0;
    for (;;) {
        const auto p = s.find(from, i);
        if (p == std::string_view::npos) break;
        r.append(s.substr(i, p - i));
        r.append(to);
        // Searching resumes after the replaced text, so the replacement is never rescanned: "aaa"
        // with "aa" -> "a" gives "aa".
        i = p + from.size();
    }
    r.append(s.substr(i));
    return r;
}

int CountOccurrences(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    int n = 0;
    // Each match is skipped whole, so "aaaa" holds "aa" twice, not three times.
    for (size_t p = s.find(sub); p != std::string_view::npos; p = s.find(sub, p + sub.size())) ++n;
    return n;
}

ByteString SomenteNumeros(std::string_view s) {
    ByteString r;
    for (char c : s)
        if (EhDigito(c)) r += c;
    return r;
}

FormatSettings& Formato() {
    // One settings object for the whole process, changed in place by UsarSeparadoresDoLocale.
    static FormatSettings f;
    return f;
}

void UsarSeparadoresDoLocale() {
    const lconv* lc = std::localeconv();
    auto& f = Formato();
    // An empty decimal point falls back to '.'.
    f.DecimalSeparator = (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
    // A locale without a thousands separator ("C") writes numbers ungrouped.
    f.ThousandSeparator = (lc && lc->thousands_sep) ? lc->thousands_sep[0] : '\0';
}

std::optional<int64_t> TextoParaInteiro(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negativo = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
    // Empty text, blanks only, or a lone sign fail here.
    if (i == s.size()) return std::nullopt;
    // Accumulate as a negative number so that INT64_MIN fits.
    int64_t v = 0;
    constexpr int64_t minimo = std::numeric_limits<int64_t>::min();
    for (; i < s.size(); ++i) {
        if (!EhDigito(s[i])) return std::nullopt;
        const int d = s[i] - '0';
        // v is never positive; v*10 - d stays at or above INT64_MIN exactly when v >= (INT64_MIN +
        // d) / 10. "-9223372036854775808" reaches INT64_MIN and is kept, while
        // "9223372036854775808" reaches it too and fails below, having no positive counterpart.
        if (v < (minimo + d) / 10) return std::nullopt;
        v = v * 10 - d;
    }
    if (!negativo) {
        if (v == minimo) return std::nullopt;
        v = -v;
    }
    return v;
}

int StrToIntDef(std::string_view s, int padrao) {
    const auto v = TextoParaInteiro(s);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return padrao;
    return static_cast<int>(*v);
}

std::optional<double> TextoParaReal(std::string_view s, char separador) {
    // Validate the whole text first; strtod alone would take "inf", "nan", "0x1p3" and stop quietly
    // at junk. What passes is rewritten with '.' and converted in the "C" locale.
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    std::string c;
    if (i < n && (s[i] == '+' || s[i] == '-')) c += s[i++];
    int digitos = 0;
    bool temSeparador = false;
    for (; i < n; ++i) {
        if (EhDigito(s[i])) {
            c += s[i];
            ++digitos;
        } else if (s[i] == separador && !temSeparador) {
            c += '.';
            temSeparador = true;
        } else {
            break;
        }
    }
    // A text with no digit before an exponent fails ("," or "+"); ",5" passes as 0.5.
    if (digitos == 0) return std::nullopt;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        c += 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) c += s[i++];
        int expDigitos = 0;
        for (; i < n && EhDigito(s[i]); ++i, ++expDigitos) c += s[i];
        if (expDigitos == 0) return std::nullopt;
    }
    while (i < n && s[i] == ' ') ++i;
    if (i != n) return std::nullopt;

    errno = 0;
    // c always uses '.', whatever separator was given, which is why the "C" locale is used.
    const double v = ::strtod_l(c.c_str(), nullptr, LocaleC());
    // Overflow fails; an underflow gives the tiny value or zero, as the text means.
    if (errno == ERANGE && std::isinf(v)) return std::nullopt;
    return v;
}

std::optional<double> TextoParaReal(std::string_view s) { return TextoParaReal(s, Formato().DecimalSeparator); }

std::string RealParaTexto(double v, char separador) {
    if (!std::isfinite(v)) return TextoNaoFinito(v);
    const Decimal d = Decompor(v, 15);
    if (d.digitos == "0") return "0";
    std::string r = d.negativo ? "-" : "";
    const int nd = static_cast<int>(d.digitos.size());
    // The exponent form starts above 15 integer digits or below 0.0001: 0.0001 has expoente -3 and
    // prints "0,0001", while 0.00001 has expoente -4 and prints "1E-5".
    if (d.expoente > 15 || d.expoente < -3) {
        r += d.digitos[0];
        if (nd > 1) {
            r += separador;
            r += d.digitos.substr(1);
        }
        r += 'E';
        r += std::to_string(d.expoente - 1);
        return r;
    }
    // 0.05 has digitos "5" and expoente -1, giving "0,05".
    if (d.expoente <= 0) {
        r += '0';
        r += separador;
        r.append(static_cast<size_t>(-d.expoente), '0');
        r += d.digitos;
    } else if (nd <= d.expoente) {
        r += d.digitos;
        r.append(static_cast<size_t>(d.expoente - nd), '0');
    } else {
        r += d.digitos.substr(0, static_cast<size_t>(d.expoente));
        r += separador;
        r += d.digitos.substr(static_cast<size_t>(d.expoente));
    }
    return r;
}

std::string RealParaTexto(double v) { return RealParaTexto(v, Formato().DecimalSeparator); }

std::string FormatarFixo(double v, int casas, bool milhares) {
    if (!std::isfinite(v)) return TextoNaoFinito(v);
    if (casas < 0) casas = 0;
    // The shortest digits are rounded, not the binary value, so 1.005 is taken as "1005" and
    // rounds up.
    const Decimal d = Decompor(v, 0);

    // Lay the digits out as integer part and `casas` + 1 decimals, then round half away from zero.
    std::string inteiros;
    std::string decimais;
    const int nd = static_cast<int>(d.digitos.size());
    if (d.digitos == "0") {
        inteiros = "0";
    } else if (d.expoente <= 0) {
        inteiros = "0";
        decimais = std::string(static_cast<size_t>(-d.expoente), '0') + d.digitos;
    } else if (nd <= d.expoente) {
        inteiros = d.digitos + std::string(static_cast<size_t>(d.expoente - nd), '0');
    } else {
        inteiros = d.digitos.substr(0, static_cast<size_t>(d.expoente));
        decimais = d.digitos.substr(static_cast<size_t>(d.expoente));
    }
    const auto nc = static_cast<size_t>(casas);
    // Only the first dropped digit decides: 1.005 with two decimals gives inteiros "1" and
    // decimais "005"; the '5' at index 2 sets sobe, numero "100" becomes "101", and the result is
    // "1,01".
    bool sobe = decimais.size() > nc && decimais[nc] >= '5';
    decimais.resize(nc, '0');
    std::string numero = inteiros + decimais;
    // The carry runs left over nines: 9.995 with two decimals turns "999" into "000" with a carry
    // still set, so a '1' is put in front and the result is "10,00".
    for (size_t k = numero.size(); sobe && k-- > 0;) {
        if (numero[k] == '9') {
            numero[k] = '0';
        } else {
            ++numero[k];
            sobe = false;
        }
    }
    if (sobe) numero.insert(numero.begin(), '1');
    inteiros = numero.substr(0, numero.size() - nc);
    decimais = numero.substr(numero.size() - nc);

    const char milhar = Formato().ThousandSeparator;
    std::string r;
    // A value that rounds to zero is written without a sign.
    if (d.negativo && numero.find_first_not_of('0') != std::string::npos) r += '-';
    // A thousands separator of '\0', as a "C" locale leaves, turns grouping off even when milhares
    // is set.
    r += (milhares && milhar != '\0') ? Agrupar(inteiros, milhar) : inteiros;
    if (nc > 0) {
        r += Formato().DecimalSeparator;
        r += decimais;
    }
    return r;
}

}  // namespace perif
