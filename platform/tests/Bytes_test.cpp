/*
 * Checks the byte-string helpers of Bytes.h: one-based Copy and Pos, trimming, ASCII-only case
 * folding, replacing and counting, and the integer and real conversions with a given decimal
 * separator. The number formatting tests read the shared separators in Formato(). Tests that
 * change those separators run under the Separators fixture, which puts them back afterwards.
 * Strings built with the s suffix keep their embedded NUL bytes, which the helpers treat as
 * ordinary bytes.
 */
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace std::string_literals;

namespace {

// Restores the shared separators after a test that changes them.
class Separators : public ::testing::Test {
protected:
    void TearDown() override { perif::Formato() = salvo_; }

private:
    // Copied when the fixture is constructed, before the test body runs, so TearDown restores the
    // separators as they were whatever the test changed.
    perif::FormatSettings salvo_ = perif::Formato();
};

// Copy takes a one-based index and a count. An index below 1 moves to 1 without shortening the
// count, and a count running past the end stops there, so ("abcdef", 4, 10) gives "def".
TEST(Copy, CutsLikeTheProtocolParsers) {
    struct Caso {
        std::string s;
        int index, count;
        std::string esperado;
    } casos[] = {
        {"abcdef", 1, 3, "abc"},
        {"abcdef", 4, 10, "def"},   // stops at the end
        {"abcdef", 0, 3, "abc"},    // index below 1 counts as 1, count unchanged
        {"abcdef", -5, 2, "ab"},
        {"abcdef", 7, 1, ""},       // past the end
        {"abcdef", 3, 0, ""},
        {"abcdef", 3, -1, ""},
        {"ST 1234GK", 3, 5, " 1234"},
        {"a\0b\0c"s, 2, 3, "\0b\0"s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.s + " " + std::to_string(c.index) + " " + std::to_string(c.count));
        EXPECT_EQ(perif::Copy(c.s, c.index, c.count), c.esperado);
    }
}

// Pos(needle, text) gives the one-based position of the first match, so "bc" in "abcbc" is 2; an
// empty needle gives 0.
TEST(Pos, IsOneBasedAndZeroWhenAbsent) {
    EXPECT_EQ(perif::Pos("c", "abc"), 3);
    EXPECT_EQ(perif::Pos("bc", "abcbc"), 2);
    EXPECT_EQ(perif::Pos("x", "abc"), 0);
    EXPECT_EQ(perif::Pos("", "abc"), 0);
    EXPECT_EQ(perif::Pos("\x03", "\x02\0\x03"s), 3);
}

// Blanks here are every byte up to the space, NUL and the control bytes included, so " \x01 "
// trims to nothing.
TEST(Trim, DropsBlanksAndControlBytesButNotHighBytes) {
    // Bytes 0x80..0xFF are negative as signed char; they are text, not blanks.
    EXPECT_EQ(perif::Trim(" \t\r\n\x02 1,250 \x03\r\n"), "1,250");
    EXPECT_EQ(perif::Trim("\xA0\xE7 x \xE3\xFF"), "\xA0\xE7 x \xE3\xFF");
    EXPECT_EQ(perif::Trim("\0 a\0"s), "a");
    EXPECT_EQ(perif::Trim(" \x01 "), "");
    EXPECT_EQ(perif::TrimLeft("  a  "), "a  ");
    EXPECT_EQ(perif::TrimRight("  a  "), "  a");
}

TEST(UpperLowerCase, TouchesAsciiLettersOnly) {
    EXPECT_EQ(perif::UpperCase("abz AZ 09 \xE7\xE3"), "ABZ AZ 09 \xE7\xE3");
    EXPECT_EQ(perif::LowerCase("ABZ az 09 \xC7\xC3"), "abz az 09 \xC7\xC3");
}

TEST(IgualSemCaixa, FoldsAsciiLettersOnly) {
    struct Caso {
        std::string a, b;
        bool igual;
    } casos[] = {
        {"Tipo_Produto", "tipo_produto", true},
        {"CEST", "cest", true},
        {"", "", true},
        {"venda", "vend", false},
        {"vend", "venda", false},
        {"venda", "venda ", false},
        // The ends of the letter range.
        {"AZaz", "azAZ", true},
        // Pairs that differ by the case bit alone but are no letters.
        {"@", "`", false},
        {"[", "{", false},
        {"^", "~", false},
        {"_", "\x7F", false},
        // Bytes above ASCII stay as they are: UTF-8 "Ç" and "ç", Windows-1252 ones alike.
        {"pre\xC3\x87o", "pre\xC3\xA7o", false},
        {"\xC7", "\xE7", false},
        {"\xC3\x87", "\xC3\x87", true},
        {"a\0b"s, "A\0B"s, true},
        {"a\0b"s, "a\0c"s, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(perif::IgualSemCaixa(c.a, c.b), c.igual) << c.a << " / " << c.b;
        // The second check ties IgualSemCaixa to comparing LowerCase of both sides, so the two
        // agree on every case in the table.
        EXPECT_EQ(perif::IgualSemCaixa(c.a, c.b), perif::LowerCase(c.a) == perif::LowerCase(c.b)) << c.a << " / " << c.b;
    }
}

// Each match is replaced and the scan resumes after it. In "aaa" the leading "aa" becomes "b" and
// the last "a" is left, giving "ba". Replacing "b" with "bb" does not loop, and an empty search
// text changes nothing.
TEST(StringReplaceAll, ReplacesLeftToRightWithoutRescanning) {
    struct Caso {
        const char *s, *de, *para, *esperado;
    } casos[] = {
        {"a.b.c", ".", ",", "a,b,c"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "b", "bb", "abbc"},
        {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},
        {"<e>x</e>", "<e>", "", "x</e>"},
    };
    for (const auto& c : casos) EXPECT_EQ(perif::StringReplaceAll(c.s, c.de, c.para), c.esperado) << c.s;
}

// Counting resumes after each match: "aaaa" holds "aa" at positions 1 and 3, giving 2, while "aaa"
// gives only 1.
TEST(CountOccurrences, CountsWithoutOverlap) {
    EXPECT_EQ(perif::CountOccurrences("aa", "aaaa"), 2);
    EXPECT_EQ(perif::CountOccurrences("aa", "aaa"), 1);
    EXPECT_EQ(perif::CountOccurrences(";", "a;b;;c"), 3);
    EXPECT_EQ(perif::CountOccurrences("", "abc"), 0);
    EXPECT_EQ(perif::CountOccurrences("x", ""), 0);
}

TEST(SomenteNumeros, KeepsDigitsInOrder) {
    EXPECT_EQ(perif::SomenteNumeros(" 1.234,50 kg\xB2"), "123450");
    EXPECT_EQ(perif::SomenteNumeros("abc"), "");
}

// Blanks may lead but not trail, and the full int64 range is read; one past either end is an
// overflow and gives nullopt.
TEST(TextoParaInteiro, AcceptsLeadingBlanksSignAndDigitsOnly) {
    struct Caso {
        const char* s;
        std::optional<int64_t> esperado;
    } casos[] = {
        {"123", 123},
        {"  -42", -42},
        {"+7", 7},
        {"000", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", std::nullopt},  // overflow
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"12 ", std::nullopt},  // a trailing blank fails
        {"1 2", std::nullopt},
        {"- 1", std::nullopt},
        {"1a", std::nullopt},
        {"1,0", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(perif::TextoParaInteiro(c.s), c.esperado) << '"' << c.s << '"';
}

// The default comes back both for refused text, such as a trailing blank, and for a value outside
// int's range such as 2147483648.
TEST(StrToIntDef, GivesTheDefaultOutsideTheIntRange) {
    EXPECT_EQ(perif::StrToIntDef("2147483647", -1), 2147483647);
    EXPECT_EQ(perif::StrToIntDef("-2147483648", -1), std::numeric_limits<int>::min());
    EXPECT_EQ(perif::StrToIntDef("2147483648", -1), -1);
    EXPECT_EQ(perif::StrToIntDef("7", -1), 7);
    EXPECT_EQ(perif::StrToIntDef("", 5), 5);
    EXPECT_EQ(perif::StrToIntDef("7 ", 5), 5);
}

// What the number conversion accepts with a comma as the decimal separator: optional blanks around,
// a sign, digits on either side of the comma, an exponent; nothing else.
TEST(TextoParaReal, AcceptsSignDigitsCommaAndExponentOnly) {
    struct Caso {
        const char* s;
        std::optional<double> esperado;
    } casos[] = {
        {"1,25", 1.25},
        {"  -1,5  ", -1.5},
        {"1234", 1234.0},
        {"+,5", 0.5},
        {"5,", 5.0},
        {"1,5E3", 1500.0},
        {"1e-2", 0.01},
        {"2E+1", 20.0},
        {"1e-400", 0.0},  // underflow reads as zero
        {"", std::nullopt},
        {" ", std::nullopt},
        {",", std::nullopt},
        {"-", std::nullopt},
        {"1.5", std::nullopt},  // a point is not the separator
        {"1.234,5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"inf", std::nullopt},
        {"INF", std::nullopt},
        {"-Infinity", std::nullopt},
        {"nan", std::nullopt},
        {"NAN(1)", std::nullopt},
        {"0x1p3", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5kg", std::nullopt},
        {"1E", std::nullopt},
        {"1E+", std::nullopt},
        {"E5", std::nullopt},
        {"- 1", std::nullopt},
        {"1 000", std::nullopt},
        {"1e400", std::nullopt},  // overflow
        {"\t1", std::nullopt},
    };
    // Spaces around the number are allowed but a tab is not. Underflow to zero is accepted while
    // overflow is refused. The infinity, NaN and hexadecimal spellings are all rejected.
    for (const auto& c : casos) EXPECT_EQ(perif::TextoParaReal(c.s, ','), c.esperado) << '"' << c.s << '"';
}

TEST(TextoParaReal, PointSeparatorRejectsTheComma) {
    EXPECT_EQ(perif::TextoParaReal("1.25", '.'), 1.25);
    EXPECT_EQ(perif::TextoParaReal("1,25", '.'), std::nullopt);
}

// With nothing changed, the decimal separator is the comma and the thousands separator the point,
// for reading and writing alike.
TEST_F(Separators, DefaultsAreCommaAndPoint) {
    EXPECT_EQ(perif::Formato().DecimalSeparator, ',');
    EXPECT_EQ(perif::Formato().ThousandSeparator, '.');
    EXPECT_EQ(perif::TextoParaReal("0,5"), 0.5);
    EXPECT_EQ(perif::RealParaTexto(0.5), "0,5");
}

TEST_F(Separators, LocaleSeparatorsComeFromTheCLibrary) {
    const std::string anterior = std::setlocale(LC_NUMERIC, nullptr);
    // The locale is "C" only while UsarSeparadoresDoLocale copies its separators, and it is put
    // back before the checks. The results therefore show that Formato() keeps its own copy rather
    // than following the current locale.
    std::setlocale(LC_NUMERIC, "C");
    perif::UsarSeparadoresDoLocale();
    std::setlocale(LC_NUMERIC, anterior.c_str());
    EXPECT_EQ(perif::Formato().DecimalSeparator, '.');
    EXPECT_EQ(perif::TextoParaReal("2.5"), 2.5);
    // "C" has no thousands separator: numbers are not grouped.
    EXPECT_EQ(perif::FormatarFixo(1234567.5, 1, true), "1234567.5");
}

// Fifteen significant digits decide both rounding and form. 1/3 shows fifteen threes, 2/3 rounds
// its last digit up to 7, and 0.1 + 0.2 shows 0,3 because its error lies past the fifteenth digit.
// A value that needs a sixteenth digit, such as 1e15, or whose exponent is below -4, such as
// 0.00001, is written with E.
TEST(RealParaTexto, GeneralTextOfUpTo15SignificantDigits) {
    struct Caso {
        double v;
        const char* esperado;
    } casos[] = {
        {1.5, "1,5"},
        {-9, "-9"},
        {-1, "-1"},
        {0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0,3"},
        {1.234, "1,234"},
        {1234.5, "1234,5"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {123456789.123456789, "123456789,123457"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {-1.5e20, "-1,5E20"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {2.5e-7, "2,5E-7"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto& c : casos) EXPECT_EQ(perif::RealParaTexto(c.v, ','), c.esperado) << c.v;
    EXPECT_EQ(perif::RealParaTexto(1.5, '.'), "1.5");
}

// Each value's text reads back to the same double through TextoParaReal with the same separator.
TEST(RealParaTexto, ReadsBackThroughTextoParaReal) {
    for (double v : {0.25, -0.5, 1.234, 12.5, 99999.999, 1e-3})
        EXPECT_EQ(perif::TextoParaReal(perif::RealParaTexto(v, ','), ','), v) << v;
}

// Halves round away from zero on the value's decimal text: 1.005 is stored just below 1.005 yet
// gives 1,01, and 999.9995 carries up to 1.000,000 with grouping. A result that rounds to zero
// loses its sign, so -0.0004 reads 0,000.
TEST(FormatarFixo, FixedDecimalsWithOptionalGrouping) {
    struct Caso {
        double v;
        int casas;
        bool milhares;
        const char* esperado;
    } casos[] = {
        {0.25, 3, true, "0,250"},
        {1234.5, 3, true, "1.234,500"},
        {1234.5, 3, false, "1234,500"},
        {100000000, 3, true, "100.000.000,000"},
        {-1234.5, 2, true, "-1.234,50"},
        {123456, 0, true, "123.456"},
        {123.456, 0, true, "123"},
        {0, 5, true, "0,00000"},
        {0.125, 2, false, "0,13"},  // halves away from zero
        {-0.125, 2, false, "-0,13"},
        {1.005, 2, false, "1,01"},  // rounded on the value's decimal text, not its binary expansion
        {2.5, 0, false, "3"},
        {999.9995, 3, true, "1.000,000"},
        {9.96, 1, false, "10,0"},
        {0.0004, 3, true, "0,000"},
        {-0.0004, 3, true, "0,000"},  // no "-0,000"
        {1e20, 0, true, "100.000.000.000.000.000.000"},
        {1.5e-7, 3, true, "0,000"},
        {5e-4, 3, true, "0,001"},
    };
    for (const auto& c : casos) EXPECT_EQ(perif::FormatarFixo(c.v, c.casas, c.milhares), c.esperado) << c.v;
}

TEST_F(Separators, FormatarFixoUsesTheSettableSeparators) {
    // Assigns the decimal separator first and the thousands separator second, so the value groups
    // with commas and ends in a point.
    perif::Formato() = {'.', ','};
    EXPECT_EQ(perif::FormatarFixo(1234567.891, 2, true), "1,234,567.89");
}

}  // namespace
