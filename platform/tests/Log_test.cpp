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
    for (const auto& c : casos) EXPECT_EQ(perif::NomearControles(c.bytes), c.esperado);
}

class LogFile : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    std::string arq_ = (dir_ / "perif.log").string();
};

TEST_F(LogFile, AppendsTimedLinesWithCrLfAndCreatesTheFile) {
    perif::LogDestino d{arq_, {}};
    perif::GravarLog(d, "RX <- \x02" "1,250\x03", false, true);
    perif::GravarLog(d, "sem tempo", false, false);
    const std::string conteudo = testsupport::ReadFile(arq_);
    EXPECT_TRUE(std::regex_match(conteudo, std::regex("-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - "
                                                      "RX <- \x02" "1,250\x03\r\nsem tempo\r\n")))
        << conteudo;
}

TEST_F(LogFile, NeverEmptiesAnExistingFile) {
    testsupport::WriteFile(arq_, "antes\r\n");
    perif::GravarLog({arq_, {}}, "depois", false, false);
    EXPECT_EQ(testsupport::ReadFile(arq_), "antes\r\ndepois\r\n");
}

TEST_F(LogFile, HandlerSeesUtf8WithoutTimeAndCanTakeTheLine) {
    std::vector<std::string> vistas;
    bool tomar = false;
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
    EXPECT_EQ(vistas[0], "Ação\x02");
    EXPECT_EQ(vistas[1], "[ESC]@");
    EXPECT_EQ(vistas[2], "tomada");
    // The file holds the untaken lines in the system's 8-bit page.
    const std::string conteudo = testsupport::ReadFile(arq_);
    EXPECT_NE(conteudo.find(" - A\xE7\xE3o\x02\r\n"), std::string::npos) << conteudo;
    EXPECT_NE(conteudo.find(" - [ESC]@\r\n"), std::string::npos) << conteudo;
    EXPECT_EQ(conteudo.find("tomada"), std::string::npos);
}

TEST_F(LogFile, UnwritableFileIsIgnored) {
    const std::string semPasta = (dir_ / "nao-existe" / "perif.log").string();  // folder not created
    const std::string pasta = dir_.Path().string();                              // a folder, not a file
    for (const auto& arq : {semPasta, pasta}) {
        bool chamado = false;
        perif::LogDestino d{arq, [&](const std::string&, bool&) { chamado = true; }};
        EXPECT_NO_THROW(perif::GravarLog(d, "linha", false, true));
        EXPECT_TRUE(chamado);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nao-existe"));
}

// Like the receipt file, the log never follows a link planted where it goes.
TEST_F(LogFile, LinkInPlaceOfTheLogIsNotFollowed) {
    const auto alvo = dir_ / "alvo";
    testsupport::WriteFile(alvo, "intacto");
    std::filesystem::create_symlink(alvo, arq_);
    EXPECT_NO_THROW(perif::GravarLog({arq_, {}}, "desviada", false, false));
    EXPECT_EQ(testsupport::ReadFile(alvo), "intacto");
}

TEST_F(LogFile, HandlerExceptionReachesTheCallerAndNothingIsWritten) {
    perif::LogDestino d{arq_, [](const std::string&, bool&) { throw std::runtime_error("handler"); }};
    EXPECT_THROW(perif::GravarLog(d, "linha", false, true), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(arq_));
}

TEST(GravarLog, WithoutFileOrHandlerNothingHappens) {
    EXPECT_NO_THROW(perif::GravarLog({}, "linha", true, true));
}

}  // namespace
