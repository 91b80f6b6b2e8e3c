// Byte strings and the text helpers the drivers and the station share.
//
// A byte string is a std::string holding 8-bit bytes exactly as a device delivers them or a printer
// receives them; it may hold NUL bytes, so nothing here uses strlen or c_str. Positions are 1-based,
// as the protocols and the tag language count them. Upper and lower case touch A-Z and a-z only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace perif {

using ByteString = std::string;

// Copy(s, index, count): up to `count` bytes from the 1-based `index`. An index below 1 counts as 1
// with the count unchanged; a negative count or an index past the end gives "".
ByteString Copy(std::string_view s, int index, int count);

// Pos(sub, s): 1-based position of the first `sub` in `s`, 0 when absent or when `sub` is empty.
int Pos(std::string_view sub, std::string_view s);

// Trim drops every byte <= 0x20 (blanks and control bytes) from both ends; TrimLeft/TrimRight one end.
ByteString Trim(std::string_view s);
ByteString TrimLeft(std::string_view s);
ByteString TrimRight(std::string_view s);

ByteString UpperCase(std::string_view s);
ByteString LowerCase(std::string_view s);
// LowerCase(a) == LowerCase(b), without making either.
bool IgualSemCaixa(std::string_view a, std::string_view b);

// Replaces every occurrence of `from` (non-empty) by `to`, left to right, without rescanning.
ByteString StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// Number of non-overlapping occurrences of `sub` in `s` (0 for an empty `sub`).
int CountOccurrences(std::string_view sub, std::string_view s);

// Only the ASCII digits of `s`, in order.
ByteString SomenteNumeros(std::string_view s);

// Decimal and thousands separators used by every number text of the system. The shop's locale writes
// a comma for decimals and a point for thousands, which is the default; `UsarSeparadoresDoLocale`
// takes them from the C library's current locale instead (a locale without a thousands separator,
// such as "C", leaves ThousandSeparator '\0': numbers are then written ungrouped).
struct FormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
};
FormatSettings& Formato();
void UsarSeparadoresDoLocale();

// Integer conversion (`TextoParaInteiro`): leading blanks, an optional sign and decimal digits, nothing
// after the digits. Empty text, trailing blanks, overflow and anything else fail (nullopt).
std::optional<int64_t> TextoParaInteiro(std::string_view s);

// StrToIntDef: the same conversion into a 32-bit int, `padrao` on failure or when out of range.
int StrToIntDef(std::string_view s, int padrao);

// Decimal conversion (`TextoParaReal`): blanks before and after, an optional sign, digits with at most
// one decimal separator (the one given), an optional exponent (E or e, optional sign, digits).
// Everything else fails: empty text, "inf", "nan", hexadecimal floats, a point when the separator is a
// comma, trailing junk.
std::optional<double> TextoParaReal(std::string_view s, char separador);
std::optional<double> TextoParaReal(std::string_view s);  // with Formato().DecimalSeparator

// General float text (`RealParaTexto`): the shortest text of up to 15 significant digits that reads
// back to the value so rounded, with the given decimal separator and no trailing zeros; exponent form
// (as "1,5E20", "1E-5") when the value needs more than 15 integer digits or is below 0.0001.
// 1.5 -> "1,5", -9 -> "-9", 0.1+0.2 -> "0,3". Infinities and NaN give "INF", "-INF" and "NAN".
std::string RealParaTexto(double v, char separador);
std::string RealParaTexto(double v);  // with Formato().DecimalSeparator

// Fixed-point text: `casas` decimals (rounded half away from zero on the value's shortest decimal
// text, so 1.005 gives "1,01" and 0.125 "0,13"; a result of zero carries no sign), the decimal
// separator, and when `milhares` is set, thousands grouped with the thousands separator. This is the
// "##,###,##0.000" family of display patterns.
std::string FormatarFixo(double v, int casas, bool milhares);

}  // namespace perif
