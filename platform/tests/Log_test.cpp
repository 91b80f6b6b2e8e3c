/*
 * Checks the log helpers: naming control bytes in 8-bit and UTF-8 text, UTF-8 naming within a byte
 * limit that reports whether it cut, and GravarLog. GravarLog offers each line to an optional
 * handler, which sees UTF-8 without the time and can take the line. An untaken line is appended to
 * the file in the system's 8-bit page, ending in CRLF and optionally with a time prefix. A file
 * that cannot be written is ignored and a link in its place is not followed. An exception from the
 * handler reaches the caller before anything is written.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "platform/tests/support/TestSupport.h"

using namespace std::string_literals;

namespace {

TEST(NomearControles, NamesControlAndHighBytes) {
    struct Caso {
        std::string bytes, esperado;
    } casos[] = {
        {"\0\x01\x02\x03\x05\x06\x08\x09\x0A\x0C\x0D\x11\x15\x1B\x1C\x1D"s,
         "[NUL][SOH][STX][ETX][ENQ][ACK][BS][TAB][LF][FF][CR][WAK][NAK][ESC][FS][GS]"},
        {"\x04\x7F\xC8\xFF", "[4][127][200][255]"},
        {" ~abc 1,5", " ~abc 1,5"},
        {"\x1B@\x1D" "V\x01", "[ESC]@[GS]V[SOH]"},
    };
    // Named controls get their short names, other control and upper-half bytes get their decimal
    // value in brackets, and printable ASCII is copied.
    for (const auto& c : casos) EXPECT_EQ(perif::NomearControles(c.bytes), c.esperado);
}

// A server's text in UTF-8: its letters stay, its controls get the scale log's names, and a byte that
// is no character is named by its value, so that what is shown is always well-formed text.
TEST(NomearControlesUtf8, NamesControlsAndKeepsEveryOtherCharacter) {
    struct Caso {
        const char* nome;
        std::string texto, esperado;
    } casos[] = {
        {"Portuguese letters", "Balança: pão, São João, ação € 😀", "Balança: pão, São João, ação € 😀"},
        {"an escape sequence", "A\x1B[31mRED\x1B[0m B", "A[ESC][31mRED[ESC][0m B"},
        {"bell, backspace and delete", "B\x07 C\x08" "D\x7F", "B[7] C[BS]D[127]"},
        {"line breaks and NUL", "a\tb\nc\rd\0e"s, "a[TAB]b[LF]c[CR]d[NUL]e"},
        {"the other C0 names", "\x01\x02\x03\x04\x05\x06\x0C\x11\x15\x1C\x1D\x1F",
         "[SOH][STX][ETX][4][ENQ][ACK][FF][WAK][NAK][FS][GS][31]"},
        // U+0080..U+009F are controls (U+009B is a terminal's CSI); U+00A0 is a letter space.
        {"C1 controls", "\u0080x\u0085y\u009B2J\u009F\u00A0", "[128]x[133]y[155]2J[159]\u00A0"},
        {"a Latin-1 byte", "S\xE3o", "S[227]o"},
        {"a continuation byte alone", "a\x80" "b", "a[128]b"},
        {"a character cut short by the end", "a\xC3", "a[195]"},
        {"a character cut short by another", "\xE2\x82(", "[226][130]("},
        {"an overlong form", "\xC0\xAF", "[192][175]"},
        {"a surrogate", "\xED\xA0\x80", "[237][160][128]"},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5", "[244][144][128][128][245]"},
        {"the replacement character itself", "\uFFFD", "\uFFFD"},
        {"empty", "", ""},
    };
    // Valid UTF-8 is kept except C0 and C1 controls. Each byte of an invalid sequence is named by
    // its own value, so an overlong two-byte form gives two names. U+FFFD is kept because it is a
    // valid character.
    for (const auto& c : casos) EXPECT_EQ(perif::NomearControlesUtf8(c.texto), c.esperado) << c.nome;
}

// What is kept never passes the limit and never ends inside a name or a character.
TEST(NomearControlesUtf8, KeepsAtMostTheLimitWithoutSplittingANameOrACharacter) {
    // Every bell is named "[7]"; since bells remain past the limit, the cut flag must be set.
    std::string sinos;  // 33 bells named: 99 bytes, the 34th would pass 100
    for (int i = 0; i < 33; ++i) sinos += "[7]";
    struct Caso {
        std::string texto;
        size_t maximo;
        std::string esperado;
        bool cortado;
    } casos[] = {
        {"ab\x1B", 7, "ab[ESC]", false},
        {"ab\x1B", 6, "ab", true},
        {"ab\x1B" "c", 7, "ab[ESC]", true},
        {"a\u00E7", 3, "a\u00E7", false},
        {"a\u00E7", 2, "a", true},
        {"a\xFF", 4, "a", true},
        {"abc", 3, "abc", false},
        {"a", 0, "", true},
        {"", 0, "", false},
        {std::string(1000, '\x07'), 100, sinos, true},
    };
    for (const auto& c : casos) {
        // cortado starts as the opposite of the expected value, so the check fails if the call
        // leaves it untouched.
        bool cortado = !c.cortado;
        // Worked example: "ab\x1B" with a limit of 6 keeps "ab", because "[ESC]" needs five more
        // bytes. Likewise, "a\xFF" with 4 keeps "a", because "[255]" would not fit.
        EXPECT_EQ(perif::NomearControlesUtf8(c.texto, c.maximo, cortado), c.esperado) << c.texto << " " << c.maximo;
        EXPECT_EQ(cortado, c.cortado) << c.texto << " " << c.maximo;
    }
}

class LogFile : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    // Declared after dir_, which it uses, so member order makes dir_ ready first.
    std::string arq_ = (dir_ / "perif.log").string();
};

TEST_F(LogFile, AppendsTimedLinesWithCrLfAndCreatesTheFile) {
    perif::LogDestino d{arq_, {}};
    // In these calls the third argument turns on naming of controls and the fourth the time
    // prefix; here the STX and ETX are written raw.
    perif::GravarLog(d, "RX <- \x02" "1,250\x03", false, true);
    perif::GravarLog(d, "sem tempo", false, false);
    const std::string conteudo = testsupport::ReadFile(arq_);
    EXPECT_TRUE(std::regex_match(conteudo, std::regex("-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - "
                                                      "RX <- \x02" "1,250\x03\r\nsem tempo\r\n")))
        << conteudo;
}

TEST_F(LogFile, NeverEmptiesAnExistingFile) {
    testsupport::WriteFile(arq_, "antes\r\n");
    // The destination is built inline from a path and an empty handler.
    perif::GravarLog({arq_, {}}, "depois", false, false);
    EXPECT_EQ(testsupport::ReadFile(arq_), "antes\r\ndepois\r\n");
}

TEST_F(LogFile, HandlerSeesUtf8WithoutTimeAndCanTakeTheLine) {
    std::vector<std::string> vistas;
    bool tomar = false;
    // The handler must be called with Tratado false each time, and it takes the line by setting
    // Tratado.
    perif::LogDestino d{arq_, [&](const std::string& linha, bool& Tratado) {
                            EXPECT_FALSE(Tratado);
                            vistas.push_back(linha);
                            Tratado = tomar;
                        }};
    perif::GravarLog(d, "A\xE7\xE3o\x02", false, true);  // "Ação" in the system page, then STX
    perif::GravarLog(d, "\x1B@", true, true);           // named before the handler sees it
    tomar = true;
    perif::GravarLog(d, "tomada", false, true);

    ASSERT_EQ(vistas.size(), 3u);
    // The 8-bit text reaches the handler converted to UTF-8, with STX left raw because naming was
    // off.
    EXPECT_EQ(vistas[0], "Ação\x02");
    EXPECT_EQ(vistas[1], "[ESC]@");
    EXPECT_EQ(vistas[2], "tomada");
    // The file holds the untaken lines in the system's 8-bit page.
    const std::string conteudo = testsupport::ReadFile(arq_);
    EXPECT_NE(conteudo.find(" - A\xE7\xE3o\x02\r\n"), std::string::npos) << conteudo;
    EXPECT_NE(conteudo.find(" - [ESC]@\r\n"), std::string::npos) << conteudo;
    // A taken line is not written to the file.
    EXPECT_EQ(conteudo.find("tomada"), std::string::npos);
}

TEST_F(LogFile, UnwritableFileIsIgnored) {
    const std::string semPasta = (dir_ / "nao-existe" / "perif.log").string();  // folder not created
    const std::string pasta = dir_.Path().string();                              // a folder, not a file
    // A path under a missing folder and a path that is a folder both fail to open, yet GravarLog
    // must not throw and the handler must still run.
    for (const auto& arq : {semPasta, pasta}) {
        bool chamado = false;
        perif::LogDestino d{arq, [&](const std::string&, bool&) { chamado = true; }};
        EXPECT_NO_THROW(perif::GravarLog(d, "linha", false, true));
        EXPECT_TRUE(chamado);
    }
    // No folder is created on the way to the log.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nao-existe"));
}

// Like the receipt file, the log never follows a link planted where it goes.
TEST_F(LogFile, LinkInPlaceOfTheLogIsNotFollowed) {
    const auto alvo = dir_ / "alvo";
    testsupport::WriteFile(alvo, "intacto");
    std::filesystem::create_symlink(alvo, arq_);
    EXPECT_NO_THROW(perif::GravarLog({arq_, {}}, "desviada", false, false));
    // alvo keeps its content, so nothing was written through the link.
    EXPECT_EQ(testsupport::ReadFile(alvo), "intacto");
}

TEST_F(LogFile, HandlerExceptionReachesTheCallerAndNothingIsWritten) {
    perif::LogDestino d{arq_, [](const std::string&, bool&) { throw std::runtime_error("handler"); }};
    EXPECT_THROW(perif::GravarLog(d, "linha", false, true), std::runtime_error);
    // The handler runs before the file is opened, so a throwing handler leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(arq_));
}

TEST(GravarLog, WithoutFileOrHandlerNothingHappens) {
    // A default LogDestino, with no path and no handler, does nothing even with naming and time
    // asked for.
    EXPECT_NO_THROW(perif::GravarLog({}, "linha", true, true));
}

}  // namespace
