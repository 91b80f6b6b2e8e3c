/*
 * Checks code page conversion between the pages in kPaginas and UTF-8, using glibc's iconv as the
 * reference. It also covers worked examples, malformed UTF-8, the round trip of the system's 8-bit
 * text, the refusal of unsupported pages, and accent stripping. The Iconv wrapper converts one
 * short string at a time and yields nullopt wherever iconv refuses. The tests then expect our
 * converter's own replacement: the byte's C1 code point toward UTF-8, and '?' between 8-bit pages.
 * Control bytes and NUL must pass through every conversion unchanged.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <stdexcept>

using namespace std::string_literals;

namespace {

struct Pagina {
    int numero;
    const char* nomeIconv;
};
// Pairs each page number that ConverterCodePage takes with the name iconv knows it by; the loops
// below walk this table.
constexpr Pagina kPaginas[] = {{437, "CP437"}, {850, "CP850"}, {852, "CP852"}, {860, "CP860"}, {1252, "CP1252"}};

// glibc's converter as the reference; nullopt when it refuses the input (a byte unassigned in the
// source page, or a character the target page lacks).
class Iconv {
public:
    Iconv(const char* para, const char* de) : cd_(iconv_open(para, de)) {}
    ~Iconv() {
        if (Existe()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open signals failure with (iconv_t)-1, so the destructor closes only a descriptor that
    // really opened.
    bool Existe() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Takes entrada by value because iconv needs a non-const input pointer.
    std::optional<std::string> operator()(std::string entrada) {
        // Calling iconv with null buffers resets the conversion state, so an earlier call cannot
        // affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Inputs here are one byte or a short UTF-8 sequence. Output that would not fit makes
        // iconv fail, and that also reads as nullopt.
        char saida[16];
        char* in = entrada.data();
        size_t inLeft = entrada.size();
        char* out = saida;
        size_t outLeft = sizeof saida;
        // Invalid input, an unmappable character and a full buffer all give nullopt; the tests do
        // not tell them apart.
        if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
        // The output length is how far out advanced past the start of saida.
        return std::string(saida, static_cast<size_t>(out - saida));
    }

private:
    iconv_t cd_;
};

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST(CodePage, UpperHalvesMatchIconvBothWays) {
    for (const auto& p : kPaginas) {
        Iconv paraUtf8("UTF-8", p.nomeIconv), deUtf8(p.nomeIconv, "UTF-8");
        // A page iconv lacks is reported, but the remaining pages are still checked.
        if (!paraUtf8.Existe() || !deUtf8.Existe()) {
            ADD_FAILURE() << "iconv lacks " << p.nomeIconv;
            continue;
        }
        for (int b = 0x80; b <= 0xFF; ++b) {
            SCOPED_TRACE(std::to_string(p.numero) + " byte " + std::to_string(b));
            const std::string utf8 = perif::ConverterCodePage(Byte(b), p.numero, perif::CP_UTF8);
            // Where iconv maps the byte, our result must equal iconv's UTF-8, and iconv must map
            // that text back to the same byte.
            if (const auto ref = paraUtf8(Byte(b))) {
                EXPECT_EQ(utf8, *ref);
                EXPECT_EQ(deUtf8(utf8), Byte(b));
            } else {
                // Unassigned in the page: kept as its own C1 code point so it survives a round trip.
                std::string c1;
                perif::AcrescentarUtf8(c1, static_cast<char32_t>(b));
                EXPECT_EQ(utf8, c1);
            }
            // Whichever branch ran, converting back from UTF-8 must return the original byte.
            EXPECT_EQ(perif::ConverterCodePage(utf8, perif::CP_UTF8, p.numero), Byte(b));
        }
    }
}

TEST(CodePage, BetweenEightBitPagesLikeIconvWithQuestionMarkForMissing) {
    for (const auto& de : kPaginas) {
        for (const auto& para : kPaginas) {
            Iconv ref(para.nomeIconv, de.nomeIconv);
            ASSERT_TRUE(ref.Existe());
            for (int b = 0x80; b <= 0xFF; ++b) {
                const auto esperado = ref(Byte(b));
                // Only the conversion from 1252 to itself is excused from iconv's refusal; in
                // every other pair, a byte iconv refuses must come out as '?'.
                if (!esperado && de.numero == 1252 && para.numero == 1252) continue;  // unassigned byte
                EXPECT_EQ(perif::ConverterCodePage(Byte(b), de.numero, para.numero), esperado.value_or("?"))
                    << de.numero << " -> " << para.numero << " byte " << b;
            }
        }
    }
}

TEST(CodePage, ControlBytesAndNulPassThroughEveryConversion) {
    // An ESC/GS command with a NUL inside, as a barcode command carries.
    const std::string bytes = "\x1D" "k\x02" "A\0B\x1B@\r\n\x7F"s;
    for (const auto& de : kPaginas) {
        EXPECT_EQ(perif::ConverterCodePage(bytes, de.numero, perif::CP_UTF8), bytes);
        EXPECT_EQ(perif::ConverterCodePage(bytes, perif::CP_UTF8, de.numero), bytes);
        // This loop includes each page converted to itself, so identity conversion must also keep
        // these bytes.
        for (const auto& para : kPaginas) EXPECT_EQ(perif::ConverterCodePage(bytes, de.numero, para.numero), bytes);
    }
}

TEST(CodePage, WorkedConversions) {
    struct Caso {
        std::string texto;
        int de, para;
        std::string esperado;
    } casos[] = {
        {"\xE7", 1252, 850, "\x87"},  // ç
        {"A\xE7\xE3o", 1252, 860, "A\x87\x84o"},
        {"A\xE7\xE3o", 1252, perif::CP_UTF8, "Ação"},
        {"Ação", perif::CP_UTF8, 1252, "A\xE7\xE3o"},
        {"Ação", perif::CP_UTF8, 437, "A\x87?o"},  // 437 has no ã
        {"€ 5", perif::CP_UTF8, 1252, "\x80 5"},
        {"€ 5", perif::CP_UTF8, 850, "? 5"},
        {"日本", perif::CP_UTF8, 1252, "??"},
        {"\xF0\x9F\x98\x80!", perif::CP_UTF8, 1252, "?!"},  // one character outside the BMP
        {"\xF0\x9F\x98\x80", perif::CP_UTF8, perif::CP_UTF8, "\xF0\x9F\x98\x80"},
        {"\xC7" "ABACATE 1,250 kg" "\xE3", 1252, perif::CP_UTF8, "ÇABACATE 1,250 kg" "ã"},  // runs of ASCII
        {"ÇABACATE 1,250 kg" "ã", perif::CP_UTF8, 850, "\x80" "ABACATE 1,250 kg" "\xC6"},
    };
    // A character the target page lacks becomes one '?'. A character outside the BMP takes four
    // UTF-8 bytes but still yields a single '?'. ASCII around it passes unchanged.
    for (const auto& c : casos)
        EXPECT_EQ(perif::ConverterCodePage(c.texto, c.de, c.para), c.esperado) << c.de << "->" << c.para;
}

TEST(CodePage, MalformedUtf8GivesOneReplacementPerBadByte) {
    struct Caso {
        std::string entrada, ansi;
    } casos[] = {
        {"a\xC3", "a?"},                  // cut short at the end
        {"\xE2\x82" "A", "??A"},          // cut short before a plain byte
        {"\xC0\xAF", "??"},               // overlong '/'
        {"\xE0\x80\xAF", "???"},          // overlong, three bytes
        {"\xED\xA0\x80", "???"},          // a surrogate
        {"\xF4\x90\x80\x80", "????"},     // past U+10FFFF
        {"\x80x\xBF", "?x?"},             // lone continuation bytes
        {"\xFE\xFF", "??"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(perif::Utf8ParaAnsi(c.entrada), c.ansi);
        std::string esperado;
        // UTF-8 to UTF-8 must put U+FFFD (EF BF BD) wherever the 8-bit result has '?', so both
        // paths reject the same bytes.
        for (char ch : c.ansi) esperado += ch == '?' ? "\xEF\xBF\xBD" : std::string(1, ch);
        EXPECT_EQ(perif::ConverterCodePage(c.entrada, perif::CP_UTF8, perif::CP_UTF8), esperado);
    }
}

TEST(CodePage, SystemTextSurvivesTheTripThroughUtf8) {
    std::string todos;
    for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
    // All 256 values, NUL included, must survive AnsiParaUtf8 followed by Utf8ParaAnsi.
    EXPECT_EQ(perif::Utf8ParaAnsi(perif::AnsiParaUtf8(todos)), todos);
}

TEST(CodePage, UnsupportedPagesAreRefused) {
    for (int p : {437, 850, 852, 860, 1252, 65001}) EXPECT_TRUE(perif::CodePageSuportada(p)) << p;
    for (int p : {0, 1, 866, 1250, 28591}) EXPECT_FALSE(perif::CodePageSuportada(p)) << p;
    // An unsupported page on either side throws invalid_argument instead of converting.
    EXPECT_THROW(perif::ConverterCodePage("a", 1250, perif::CP_UTF8), std::invalid_argument);
    EXPECT_THROW(perif::ConverterCodePage("a", perif::CP_UTF8, 0), std::invalid_argument);
}

TEST(RemoverAcentos, StripsAccentsAndBlanksTheRest) {
    struct Caso {
        std::string ansi, esperado;
    } casos[] = {
        {"A\xE7\xE3o", "Acao"},                  // Ação
        {"25\xB0" "C", "25 C"},                  // degree sign
        {"\x80" "10", " 10"},                    // euro sign
        {"a\x1B" "E", "a E"},                    // ESC written by the caller
        {"a\bb\nc\rd", "a\bb\nc\rd"},            // BS, LF and CR stay
        {"\0\t\x7F\xA0\xBF"s, "     "},
        {"\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
         "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF",
         "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"},
        {"\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
         "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF",
         "aaaaaaaceeeeiiiionooooo/0uuuuyby"},
    };
    // Letters lose their accents, while symbols and most control bytes, ESC included, become a
    // space; BS, LF and CR are kept.
    for (const auto& c : casos) EXPECT_EQ(perif::RemoverAcentos(c.ansi), c.esperado);
}

}  // namespace
