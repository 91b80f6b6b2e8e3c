// End to end over a pseudo-terminal with the real clock: what each model puts on the line, replies
// that arrive in pieces, silent scales, the longest reading of each model, monitoring and the serial
// settings the line sees.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "scale/PerifBAL.h"
#include "scale/tests/PedidosDosModelos.h"
#include "scale/tests/ScaleTestSupport.h"
#include "tools/scale-simulator/ScaleFrames.h"

namespace {

using namespace perif;
using namespace std::chrono_literals;
using scaletest::BalancaNaPty;
using scaletest::LogGravado;
using Relogio = std::chrono::steady_clock;

long long MsDesde(Relogio::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - t0).count();
}

using OnPty = scaletest::DriverNaPty;

class RequestOnTheLine : public OnPty, public ::testing::WithParamInterface<scaletest::PedidoDoModelo> {};

TEST_P(RequestOnTheLine, BytesAndPurge) {
    const scaletest::PedidoDoModelo& p = GetParam();
    Preparar(p.modelo);
    bal.Ativar();
    pty.Write("old");
    ASSERT_TRUE(Chegaram(3));

    bal.SolicitarPeso();
    EXPECT_EQ(pty.Read(1000ms), p.bytes);
    // Read up to a terminator, whatever the model's own reading: what the request left of "old".
    pty.Write("new\r");
    EXPECT_EQ(bal.Device().LeString(1000, 0, "\r"), p.purga ? "new" : "oldnew");
}

INSTANTIATE_TEST_SUITE_P(Models, RequestOnTheLine, ::testing::ValuesIn(scaletest::kPedidosDosModelos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(OnPty, ModelsThatNeverAskAndASilentScale) {
    for (TPerifBALModelo modelo : {balLider, balLibratek}) {
        SCOPED_TRACE(modelo);
        Preparar(modelo);
        const auto t0 = Relogio::now();
        EXPECT_EQ(bal.LePeso(300), -9);
        // Lider's wait gives its read a full second; Libratek stops at its deadline.
        EXPECT_LT(MsDesde(t0), 2500);
        EXPECT_EQ(pty.Read(50ms), "");
    }
}

TEST_F(OnPty, SilentScaleGivesMinus9WithinTheTime) {
    Preparar(balDigitron);
    ByteString resposta = "unset";
    bal.OnLePeso = [&](double, const ByteString& r) { resposta = r; };
    const auto t0 = Relogio::now();
    EXPECT_EQ(bal.LePeso(300), -9);
    const auto ms = MsDesde(t0);
    EXPECT_GE(ms, 480);  // the 200 ms pause and the 300 ms read
    EXPECT_LT(ms, 1500);
    EXPECT_EQ(resposta, "");
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.Device().Ativo());
}

// The longest a model's reading lasts (DuracaoMaximaLePeso), which the station's close waits for.
// Each model's scale is played so that its reading lasts as long as it can:
enum class Jogo {
    Calada,           // silent: every read waits for its whole time-out
    InstavelNoPrazo,  // "unstable" just before the deadline, then silent: the stable-weight wait reads
                      // once more, for the least time a read gets
    LinhasLentas,     // each line of the reply just before its read's time-out
};

struct Figura {
    const char* nome;
    TPerifBALModelo modelo;
    Jogo jogo;
    int ms;  // DuracaoMaximaLePeso(kTempoFigura)
};
void PrintTo(const Figura& f, std::ostream* os) { *os << f.nome; }

// At this time-out a model of several lines reads for longer than the stable-weight wait does.
constexpr int kTempoFigura = 500;

// Every model but the two of several lines: the time-out, the 200 ms pause and 1000 ms more, the
// least time the stable-weight wait gives its last read. Those two: the pause and one time-out per
// line.
constexpr Figura kFiguras[] = {
    {"Nenhum", balNenhum, Jogo::InstavelNoPrazo, 1700},
    {"Filizola", balFilizola, Jogo::InstavelNoPrazo, 1700},
    {"Toledo", balToledo, Jogo::Calada, 1700},
    {"Toledo2090", balToledo2090, Jogo::Calada, 1700},
    {"Toledo2180", balToledo2180, Jogo::LinhasLentas, 2700},
    {"Urano", balUrano, Jogo::InstavelNoPrazo, 1700},
    {"LucasTec", balLucasTec, Jogo::LinhasLentas, 2200},
    {"Magna", balMagna, Jogo::Calada, 1700},
    {"Digitron", balDigitron, Jogo::Calada, 1700},
    {"Magellan", balMagellan, Jogo::Calada, 1700},
    {"UranoPOP", balUranoPOP, Jogo::Calada, 1700},  // its pause is 600 ms
    {"Lider", balLider, Jogo::InstavelNoPrazo, 1700},
    {"Rinnert", balRinnert, Jogo::InstavelNoPrazo, 1700},
    {"Muller", balMuller, Jogo::InstavelNoPrazo, 1700},
    {"Saturno", balSaturno, Jogo::Calada, 1700},
    {"AFTS", balAFTS, Jogo::Calada, 1700},
    {"Generica", balGenerica, Jogo::InstavelNoPrazo, 1700},
    {"Libratek", balLibratek, Jogo::Calada, 1700},
    {"Micheletti", balMicheletti, Jogo::Calada, 1700},
    {"Alfa", balAlfa, Jogo::Calada, 1700},
    {"Toledo9091_8530_8540", balToledo9091_8530_8540, Jogo::Calada, 1700},
    {"WeightechWT1000", balWeightechWT1000, Jogo::Calada, 1700},
    {"MarelCG62XL", balMarelCG62XL, Jogo::Calada, 1700},
    {"WeightechWT3000_ABS", balWeightechWT3000_ABS, Jogo::Calada, 1700},
    {"Toledo2090N", balToledo2090N, Jogo::Calada, 1700},
    {"ToledoBCS21", balToledoBCS21, Jogo::Calada, 1700},
    {"Precision", balPrecision, Jogo::Calada, 1700},
    {"Digitron_UL", balDigitron_UL, Jogo::Calada, 1700},
    {"LibratekWT3000IR", balLibratekWT3000IR, Jogo::Calada, 1700},
    {"ToledoTi420", balToledoTi420, Jogo::Calada, 1700},
    {"WeightechWT27R_ETH", balWeightechWT27R_ETH, Jogo::Calada, 1700},
    {"Capital", balCapital, Jogo::Calada, 1700},
    {"Marte", balMarte, Jogo::Calada, 1700},
    {"LenkeLK2500", balLenkeLK2500, Jogo::Calada, 1700},
    {"WeighTRUTest", balWeighTRUTest, Jogo::Calada, 1700},
    {"UranoUDC", balUranoUDC, Jogo::InstavelNoPrazo, 1700},
    {"Siciliano", balSiciliano, Jogo::Calada, 1700},
};

// One row per model, in the enumeration's order.
constexpr bool FigurasCompletas() {
    int i = 0;
    for (const Figura& f : kFiguras)
        if (f.modelo != i++) return false;
    return i == kPerifBALModeloMax + 1;
}
static_assert(FigurasCompletas());

// What a loaded machine adds to the reading's pauses and time-outs; the station's close adds a margin
// of its own beyond it.
constexpr long long kAtraso = 200;

class LongestReading : public OnPty, public ::testing::WithParamInterface<Figura> {};

TEST_P(LongestReading, StaysWithinTheModelsFigure) {
    const Figura& f = GetParam();
    Preparar(f.modelo);
    const int figura = bal.DuracaoMaximaLePeso(kTempoFigura);
    EXPECT_EQ(figura, f.ms);

    // What the scale writes, and when, from the reading's start. Its first read begins after the
    // request's pause (200 ms).
    std::vector<std::pair<std::chrono::milliseconds, std::string>> roteiro;
    if (f.jogo == Jogo::InstavelNoPrazo) {
        bal.SetPosIni(scalesim::kPosIniGenerica);  // where the generic models find the status letters
        bal.SetPosFim(scalesim::kPosFimGenerica);
        roteiro.emplace_back(std::chrono::milliseconds(kTempoFigura - 80),
                             scalesim::Quadro(f.modelo, {scalesim::Estado::Instavel, 0}));
    } else if (f.jogo == Jogo::LinhasLentas) {
        const std::string quadro = scalesim::Quadro(f.modelo, {scalesim::Estado::Peso, 0.5});
        auto quando = 200ms;
        for (size_t i = 0, fim; (fim = quadro.find('\r', i)) != std::string::npos; i = fim + 1) {
            quando += std::chrono::milliseconds(kTempoFigura - 30);
            roteiro.emplace_back(quando, quadro.substr(i, fim + 1 - i));
        }
    }

    const auto t0 = Relogio::now();
    std::thread balanca([&] {
        for (const auto& [quando, bytes] : roteiro) {
            std::this_thread::sleep_until(t0 + quando);
            pty.Write(bytes);
        }
    });
    bal.LePeso(kTempoFigura);
    const long long ms = MsDesde(t0);
    balanca.join();
    EXPECT_LE(ms, figura + kAtraso);
}

INSTANTIATE_TEST_SUITE_P(Models, LongestReading, ::testing::ValuesIn(kFiguras),
                         [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(OnPty, Toledo2180InPieces) {
    Preparar(balToledo2180);
    BalancaNaPty balanca(
        pty, '\x05', [](int) { return std::string("junk\rxx`01.2\r`01.234a\r`01.234b\r`01.234c\r"); }, 7, 20ms);
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.234);
    EXPECT_EQ(bal.UltimaResposta(), "`01.234c");
    EXPECT_EQ(log.Contar(" RX <- "), 5);
}

TEST_F(OnPty, LucasTecInPieces) {
    Preparar(balLucasTec);
    const std::string linha = "\x02L: 0,500kg L T: 0,100kg T B: 0,600kg B \r";
    BalancaNaPty balanca(pty, '\x05', [&](int) { return linha + linha + linha + linha; }, 11, 15ms);
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 0.5);
}

// Line reads of the multi-line models, the lines already waiting at the port.
struct Linhas {
    const char* nome;
    TPerifBALModelo modelo;
    std::string bytes;
    double esperado;
    std::string ultimaResposta;
    int posIni = 0;
    int posFim = 0;
};
void PrintTo(const Linhas& l, std::ostream* os) { *os << l.nome; }

class LineReads : public OnPty, public ::testing::WithParamInterface<Linhas> {};

TEST_P(LineReads, Result) {
    const Linhas& l = GetParam();
    Preparar(l.modelo);
    if (l.posIni || l.posFim) {
        bal.SetPosIni(l.posIni);
        bal.SetPosFim(l.posFim);
    }
    bal.Ativar();
    pty.Write(l.bytes);
    ASSERT_TRUE(Chegaram(static_cast<int>(l.bytes.size())));
    bal.BAL().LeSerial(200);
    EXPECT_DOUBLE_EQ(bal.UltimoPesoLido(), l.esperado);
    EXPECT_EQ(bal.UltimaResposta(), l.ultimaResposta);
}

INSTANTIATE_TEST_SUITE_P(
    Models, LineReads,
    ::testing::Values(
        Linhas{"T2180_first_two_ignored", balToledo2180, "x\r`09.999\r`01.234\r`01.234\r`01.234\r", 1.234, "`01.234"},
        Linhas{"T2180_fifth_differs", balToledo2180, "`01.234\r`01.234\r`01.234\r`01.234\r`01.235\r", -1, "`01.235"},
        Linhas{"T2180_no_backquote", balToledo2180, "a\rb\rc\rd\re\r", 0, "e"},
        Linhas{"T2180_stops_after_three", balToledo2180, "`01.234\r`01.234\r`01.234\r", -9, "`01.234"},
        Linhas{"LucasTec_second_disagrees", balLucasTec,
               "\x02L: 0,500kg L B: 0,500kg B \r\x02L: 0,400kg L B: 0,400kg B \r"
               "\x02L: 0,500kg L B: 0,500kg B \r\x02L: 0,500kg L B: 0,500kg B \r",
               -1, "\x02L: 0,500kg L B: 0,500kg B "},
        Linhas{"LucasTec_first_ignored", balLucasTec,
               "\x02L: 0,400kg L B: 0,400kg B \r\x02L: 0,500kg L B: 0,500kg B \r"
               "\x02L: 0,500kg L B: 0,500kg B \r\x02L: 0,500kg L B: 0,500kg B \r",
               0.5, "\x02L: 0,500kg L B: 0,500kg B "},
        Linhas{"Libratek_stable", balLibratek, "ST,GS,+0001.234kg", 1.234, "ST,GS,+0001.234kg"},
        Linhas{"Libratek_unstable", balLibratek, "US,GS,+0001.234kg", -1, "US,GS,+0001.234kg"},
        Linhas{"Libratek_overload_below_zero", balLibratek, "OL,GS,-9999.999kg", -2, "OL,GS,-9999.999kg"},
        Linhas{"Libratek_overload", balLibratek, "OL,GS,+9999.999kg", -10, "OL,GS,+9999.999kg"},
        Linhas{"Libratek_short_overload", balLibratek, "OL", -10, "OL"},
        Linhas{"Libratek_unknown", balLibratek, "XX", 0, "XX"},
        Linhas{"Libratek_stable_not_converting", balLibratek, "ST,GS,+ABCD.EFGkg", -9, "ST,GS,+ABCD.EFGkg"},
        Linhas{"Lider_frames", balLider, "\x01 01.234E\x02\x01 02.000I\x02", 1.234, "\x01 01.234E\x02\x01 02.000I\x02"},
        Linhas{"Generic_cut_past_the_end", balNenhum, "AB", -9, "AB", 3, 5}),
    [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(OnPty, LucasTecWithoutAThirdLineGivesMinus9AndTheFailure) {
    Preparar(balLucasTec);
    ByteString resposta;
    bal.OnLePeso = [&](double, const ByteString& r) { resposta = r; };
    BalancaNaPty balanca(pty, '\x05', [](int) {
        return std::string("\x02L: 0,500kg L B: 0,500kg B \r\x02L: 0,500kg L B: 0,500kg B \r");
    });
    EXPECT_EQ(bal.LePeso(200), -9);
    EXPECT_NE(resposta.find(pty.SlavePath()), std::string::npos) << resposta;  // the device's message
    EXPECT_EQ(log.Contar(" RX <- "), 2);
    EXPECT_EQ(log.Contar("UltimoPesoLido: -9 , Resposta: " + AnsiParaUtf8(resposta)), 1);
}

TEST_F(OnPty, ReadWithoutReplyRaisesNothing) {
    Preparar(balFilizola);
    bal.Ativar();
    EXPECT_NO_THROW(bal.BAL().LeSerial(100));
    EXPECT_EQ(bal.UltimoPesoLido(), -9);
    EXPECT_EQ(bal.UltimaResposta(), "");
}

TEST_F(OnPty, LibratekReadsAgainUntilTheWeight) {
    Preparar(balLibratek);
    bal.Ativar();
    pty.Write("US,GS,+0001.200kg");
    ASSERT_TRUE(Chegaram(17));
    // The stable frame goes out only once the unstable one has been read: two reads, every time.
    bal.SetOnGravarLog([&](const std::string& linha, bool&) {
        log.linhas.push_back(linha);
        if (linha.find(" RX <- US,") != std::string::npos) pty.Write("ST,GS,+0001.234kg");
    });
    EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.234);
    EXPECT_EQ(log.Contar(" RX <- "), 2);
    EXPECT_EQ(pty.Read(50ms), "");
}

TEST_F(OnPty, MonitoringReportsAnUnaskedFrame) {
    Preparar(balLibratek);
    std::vector<std::pair<double, ByteString>> eventos;
    bal.OnLePeso = [&](double peso, const ByteString& r) { eventos.emplace_back(peso, r); };
    bal.SetMonitorarBalanca(true);
    bal.Ativar();

    pty.Write("ST,GS,+0002.500kg");
    ASSERT_TRUE(Chegaram(17));
    ASSERT_TRUE(timer->Disparar());
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_DOUBLE_EQ(eventos[0].first, 2.5);
    EXPECT_EQ(eventos[0].second, "ST,GS,+0002.500kg");
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(pty.Read(50ms), "");
}

TEST_F(OnPty, SerialSettingsOnTheLine) {
    // Settings made before the model are lost: creating the protocol object resets them.
    bal.SetPorta(pty.SlavePath());
    bal.Device().SetBaud(19200);
    bal.SetModelo(balFilizola);
    bal.Device().SetParity(pEven);
    bal.Device().SetStop(s2);
    bal.Device().SetData(7);
    bal.Device().SetHandShake(hsRTS_CTS);
    bal.Device().SetBaud(4800);
    bal.Ativar();

    termios t{};
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &t), 0);
    // A pseudo-terminal always runs 8 data bits without parity (the kernel forces them), so those two
    // settings can only be checked on the device.
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B4800));
    EXPECT_EQ(bal.Device().Data(), 7);
    EXPECT_EQ(bal.Device().Parity(), pEven);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);

    // On an open port a change reaches the line at once.
    bal.Device().SetBaud(2400);
    bal.Device().SetStop(s1);
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B2400));
    EXPECT_FALSE(t.c_cflag & CSTOPB);

    bal.Desativar();
    bal.Device().SetStop(s2);
    bal.SetModelo(balToledo);
    bal.Ativar();
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
}

}  // namespace
