// The log file byte for byte: the activation block, the request and reply lines and each model
// family's closing line. Times are masked; everything else is compared as written.
#include <gtest/gtest.h>

#include <ostream>
#include <filesystem>
#include <regex>

#include "scale/PerifBAL.h"
#include "scale/tests/ScaleTestSupport.h"

namespace {

using namespace perif;

// The longest pattern is masked first. Otherwise the time-only mask would eat the tail of a full
// date-time and leave its date unmasked.
std::string Mascarar(std::string s) {
    s = std::regex_replace(s, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d\d\d)"), "<data>");
    s = std::regex_replace(s, std::regex(R"(\d\d/\d\d \d\d:\d\d:\d\d:\d\d\d)"), "<dh>");
    return std::regex_replace(s, std::regex(R"(\d\d:\d\d:\d\d:\d\d\d)"), "<h>");
}

// The driver writes its log file in the fixture's folder; no handler takes the lines.
class ScaleLog : public scaletest::DriverNaPty {
protected:
    std::string Arquivo() const { return (dir / "balanca.log").string(); }
    std::string Lido() const {
        // A missing file reads as empty, so tests can check that nothing was written.
        return std::filesystem::exists(Arquivo()) ? Mascarar(testsupport::ReadFile(Arquivo())) : "";
    }
};

// With the generic model and bytes 1 to 5 cut out, the reply "01234" becomes 1.234, which the log
// writes as 1,234.
TEST_F(ScaleLog, GenericWeighing) {
    bal.SetPorta(pty.SlavePath());
    bal.SetPosIni(1);
    bal.SetPosFim(5);
    bal.SetArqLOG(Arquivo());
    // The fake scale answers each ENQ with the same five bytes.
    scaletest::BalancaNaPty balanca(pty, '\x05', [](int) { return std::string("01234"); });
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.234);

    const std::string tracos(80, '-');
    // The expected text is the activation block (port and device settings between dashed lines),
    // then the TX and RX lines, then the closing line with the weight and reply.
    const std::string esperado = "-- <dh> - \r\n" + tracos + "\r\nATIVAR - <data> - Modelo: Generica - Porta: " +
                                 pty.SlavePath() + "         Device: 9600,8,N,1,hsNenhum,TimeOut:1000\r\n" + tracos +
                                 "\r\n\r\n"
                                 "-- <dh> -  - <h> TX -> \x05\r\n"
                                 "-- <dh> -  - <h> RX <- 01234\r\n"
                                 "-- <dh> -               UltimoPesoLido: 1,234 - Resposta: 01234\r\n";
    EXPECT_EQ(Lido(), esperado);
}

// What a read by the monitoring timer writes, per model family.
struct Leitura {
    const char* nome;
    TPerifBALModelo modelo;
    std::string bytes;
    std::string log;
};
void PrintTo(const Leitura& l, std::ostream* os) { *os << l.nome; }

class ReadLines : public ScaleLog, public ::testing::WithParamInterface<Leitura> {};

TEST_P(ReadLines, File) {
    const Leitura& l = GetParam();
    bal.SetPorta(pty.SlavePath());
    bal.SetModelo(l.modelo);
    bal.SetArqLOG(Arquivo());
    bal.Ativar();
    // Deleting the file after Ativar leaves only the lines from the read to compare.
    std::filesystem::remove(Arquivo());
    pty.Write(l.bytes);
    // Waits until every byte is pending, so that one read sees them all.
    ASSERT_TRUE(Chegaram(static_cast<int>(l.bytes.size())));
    bal.BAL().LeSerial(200);
    EXPECT_EQ(Lido(), l.log);
}

// The closing line differs by family. Toledo appends its layout name, and LucasTec, Lider and
// Libratek separate with " , ". Libratek shows the cut value field instead of the raw bytes, and
// its RX line has one space less.
INSTANTIATE_TEST_SUITE_P(
    Models, ReadLines,
    ::testing::Values(
        Leitura{"Toledo", balToledo, "\x02" "01234\x03",
                "-- <dh> -  - <h> RX <- \x02" "01234\x03\r\n"
                "-- <dh> -               UltimoPesoLido: 1,234 - Resposta: \x02" "01234\x03 - Protocolo: Protocolo B\r\n"},
        Leitura{"Toledo2180", balToledo2180, "`1\r`1\r`2\r`2\r`2\r",
                "-- <dh> -  - <h> RX <- `1\r\n-- <dh> -  - <h> RX <- `1\r\n-- <dh> -  - <h> RX <- `2\r\n"
                "-- <dh> -  - <h> RX <- `2\r\n-- <dh> -  - <h> RX <- `2\r\n"
                "-- <dh> -               UltimoPesoLido: 2 - Resposta: `2\r\n"},
        Leitura{"LucasTec", balLucasTec, "a\rb\rc\rd\r",
                "-- <dh> -  - <h> RX <- a\r\n-- <dh> -  - <h> RX <- b\r\n-- <dh> -  - <h> RX <- c\r\n"
                "-- <dh> -  - <h> RX <- d\r\n"
                "-- <dh> -               UltimoPesoLido: 0 , Resposta: d\r\n"},
        Leitura{"Lider", balLider, "\x01 01.234E\x02",
                "-- <dh> -  - <h> RX <- \x01 01.234E\x02\r\n"
                "-- <dh> -               UltimoPesoLido: 1,234 , Resposta: \x01 01.234E\x02\r\n"},
        Leitura{"Libratek_shows_the_value_field", balLibratek, "ST,GS,+0001.234kg",
                "-- <dh> - - <h> RX <- ST,GS,+0001.234kg\r\n"
                "-- <dh> -               UltimoPesoLido: 1,234 , Resposta: +0001,234\r\n"}),
    [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(ScaleLog, MagnaAndMagellanRequests) {
    for (auto [modelo, pedido] : {std::pair{balMagna, "P"}, std::pair{balMagellan, "W"}}) {
        SCOPED_TRACE(pedido);
        bal.SetModelo(modelo);
        // With no port, the request line is still logged.
        bal.SetPorta("");
        bal.SetArqLOG(Arquivo());
        bal.Ativar();
        std::filesystem::remove(Arquivo());
        bal.SolicitarPeso();
        // Magna asks with "P" and Magellan with "W", and each request writes only its TX line.
        EXPECT_EQ(Lido(), std::string("-- <dh> -  - <h> TX -> ") + pedido + "\r\n");
        bal.Desativar();
    }
}

TEST_F(ScaleLog, HandlerThatTakesTheLineKeepsItOutOfTheFile) {
    std::vector<std::string> vistas;
    bal.SetPorta("");
    bal.SetArqLOG(Arquivo());
    bal.SetOnGravarLog([&](const std::string& linha, bool& tratado) {
        vistas.push_back(linha);
        // Marking each line as handled keeps it out of the file, so the file is never created.
        tratado = true;
    });
    bal.Ativar();
    bal.SolicitarPeso();
    EXPECT_EQ(vistas.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(Arquivo()));
}

TEST_F(ScaleLog, UnwritableFileIsIgnored) {
    bal.SetPorta(pty.SlavePath());
    bal.SetModelo(balFilizola);
    // The log path points into a folder that does not exist.
    bal.SetArqLOG((dir / "missing-folder" / "balanca.log").string());
    scaletest::BalancaNaPty balanca(pty, '\x05', [](int) { return std::string("\x02" "01234\x03"); });
    // The weighing still returns its value even though the log cannot be written.
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.234);
}

}  // namespace
