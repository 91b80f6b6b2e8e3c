// The scale component with a manual timer and a fake clock: the model factory, the lifecycle, the
// monitoring timer and the weighing that comes back to the state it found. Tests that need a reply
// use a pseudo-terminal; the rest run on a component without a port, where reads return at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "scale/EPerifBAL.h"
#include "scale/PerifBAL.h"
#include "scale/PerifBALLibratek.h"
#include "scale/PerifBALUrano.h"
#include "scale/PerifBALUranoPOP.h"
#include "scale/PerifBALUranoUDC.h"
#include "scale/tests/ScaleTestSupport.h"

namespace {

using namespace perif;
using scaletest::BalancaNaPty;
using scaletest::EsperarBytes;
using scaletest::LogGravado;

class Component : public ::testing::Test {
protected:
    scaletest::TimerCapturado timer;
    FakeClock relogio;
    ClockOverride usarRelogio{relogio};
    scaletest::Separador separador{','};
    LogGravado log;
};

TEST_F(Component, NewComponent) {
    TPerifBAL bal;
    EXPECT_EQ(bal.Modelo(), balNenhum);
    EXPECT_EQ(bal.ModeloStr(), "Generica");
    EXPECT_EQ(bal.Porta(), "COM1");
    EXPECT_EQ(bal.Intervalo(), 200);
    EXPECT_FALSE(bal.MonitorarBalanca());
    EXPECT_FALSE(bal.Ativo());
    EXPECT_EQ(bal.Device().TimeOutMilissegundos(), 1000);
    EXPECT_FALSE(timer->Enabled());
}

TEST(Factory, EachModelCreatesItsClass) {
    struct Linha {
        TPerifBALModelo modelo;
        const char* nome;
    };
    // The name alone cannot tell these apart: both Urano classes say "Urano".
    TPerifBAL bal;
    // typeid of a named reference: a call inside typeid is evaluated, which clang warns about.
    bal.SetModelo(balUrano);
    const TPerifBALClass& urano = bal.BAL();
    EXPECT_EQ(typeid(urano), typeid(TPerifBALUrano));
    bal.SetModelo(balUranoPOP);
    const TPerifBALClass& uranoPop = bal.BAL();
    EXPECT_EQ(typeid(uranoPop), typeid(TPerifBALUranoPOP));
    bal.SetModelo(balUranoUDC);
    EXPECT_NE(dynamic_cast<TPerifBALUrano*>(&bal.BAL()), nullptr);

    const Linha linhas[] = {
        {balNenhum, "Generica"},
        {balFilizola, "Filizola"},
        {balToledo, "Toledo"},
        {balToledo2090, "Toledo 2090"},
        {balToledo2180, "Toledo 2180"},
        {balUrano, "Urano"},
        {balLucasTec, "LucasTec"},
        {balMagna, "Magna"},
        {balDigitron, "Digitron"},
        {balMagellan, "Magellan"},
        {balUranoPOP, "Urano"},
        {balLider, "Lider"},
        {balRinnert, "Rinnert"},
        {balMuller, "Muller"},
        {balSaturno, "Saturno"},
        {balAFTS, "AFTS"},
        {balGenerica, "Generica"},
        {balLibratek, "Libratek"},
        {balMicheletti, "Micheletti"},
        {balAlfa, "Alfa"},
        {balToledo9091_8530_8540, "Toledo 9091 8530 8540"},
        {balWeightechWT1000, "Weightech WT1000"},
        {balMarelCG62XL, "Marel"},
        {balWeightechWT3000_ABS, "Weightech WT3000_ABS"},
        {balToledo2090N, "Toledo 2090N"},
        {balToledoBCS21, "Toledo BCS21"},
        {balPrecision, "Precision"},
        {balDigitron_UL, "Digitron_UL"},
        {balLibratekWT3000IR, "Libratek WT3000IR"},
        {balToledoTi420, "Toledo Ti420"},
        {balWeightechWT27R_ETH, "WeightechWT27R_ETH"},
        {balCapital, "Capital"},
        {balMarte, "Marte"},
        {balLenkeLK2500, "Lenke LK2500"},
        {balWeighTRUTest, "Weigh TRU-Test"},
        {balUranoUDC, "UranoUDC"},
        {balSiciliano, "Siciliano"},
    };
    for (const auto& l : linhas) {
        bal.SetModelo(l.modelo);
        EXPECT_EQ(bal.Modelo(), l.modelo);
        EXPECT_EQ(bal.ModeloStr(), l.nome) << "model " << l.modelo;
    }
    bal.SetModelo(static_cast<TPerifBALModelo>(99));
    const TPerifBALClass& generico = bal.BAL();
    EXPECT_EQ(typeid(generico), typeid(TPerifBALClass));
}

TEST(Factory, ProtocolRequiresTheOwner) {
    try {
        TPerifBALClass sem(nullptr);
        FAIL() << "created without an owner";
    } catch (const EPerifBAL& e) {
        EXPECT_STREQ(e.what(), "Essa Classe deve ser instanciada por TPerifBAL");
    }
}

TEST_F(Component, SameModelIsNotRecreatedGenericIs) {
    TPerifBAL bal;
    TPerifBALClass* antes = &bal.BAL();
    bal.SetModelo(balNenhum);
    EXPECT_EQ(&bal.BAL(), antes);
    bal.SetModelo(balGenerica);
    EXPECT_NE(&bal.BAL(), antes);
    EXPECT_EQ(bal.ModeloStr(), "Generica");
}

TEST_F(Component, NewModelRestoresTheDefaultSerialSettings) {
    TPerifBAL bal;
    bal.SetPorta("/dev/ttyS7");
    bal.Device().SetBaud(4800);
    bal.Device().SetData(7);
    bal.Device().SetParity(pEven);
    bal.Device().SetStop(s2);
    bal.Device().SetHandShake(hsRTS_CTS);
    bal.Device().SetTimeOut(3);
    bal.SetModelo(balToledo);
    EXPECT_EQ(bal.ModeloStr(), "Toledo");
    EXPECT_EQ(bal.Device().Baud(), 9600);
    EXPECT_EQ(bal.Device().Data(), 8);
    EXPECT_EQ(bal.Device().Parity(), pNone);
    EXPECT_EQ(bal.Device().Stop(), s1);
    EXPECT_EQ(bal.Device().HandShake(), hsNenhum);
    EXPECT_EQ(bal.Porta(), "/dev/ttyS7");
    EXPECT_EQ(bal.Device().TimeOutMilissegundos(), 3000);
}

TEST_F(Component, SettingsCarryOverToTheNewModel) {
    TPerifBAL bal;
    bal.SetPosIni(3);
    bal.SetPosFim(5);
    bal.SetArqLOG("/tmp/balanca.log");
    bal.SetOnGravarLog(log.Handler());
    bal.SetModelo(balFilizola);
    EXPECT_EQ(bal.PosIni(), 3);
    EXPECT_EQ(bal.PosFim(), 5);
    EXPECT_EQ(bal.ArqLOG(), "/tmp/balanca.log");
    ASSERT_TRUE(bal.OnGravarLog());
    bool tratado = false;
    bal.OnGravarLog()("x", tratado);
    EXPECT_EQ(log.linhas.size(), 1u);

    // A configured cut replaces Libratek's own field.
    bal.SetModelo(balLibratek);
    EXPECT_EQ(bal.PosIni(), 3);
    EXPECT_EQ(bal.PosFim(), 5);
}

TEST_F(Component, LibratekKeepsItsCutWhenNothingWasSet) {
    TPerifBAL bal;
    bal.SetModelo(balLibratek);
    EXPECT_EQ(bal.PosIni(), 7);
    EXPECT_EQ(bal.PosFim(), 9);
}

TEST_F(Component, ModelDoesNotChangeWhileActive) {
    TPerifBAL bal;
    bal.SetPorta("");
    bal.SetModelo(balFilizola);
    bal.Ativar();
    TPerifBALClass* antes = &bal.BAL();
    try {
        bal.SetModelo(balToledo);
        FAIL() << "model changed while active";
    } catch (const EPerifBAL& e) {
        EXPECT_STREQ(e.what(), "Não é possível mudar o Modelo com PerifBAL Ativo");
    }
    EXPECT_EQ(bal.Modelo(), balFilizola);
    EXPECT_EQ(&bal.BAL(), antes);
    EXPECT_NO_THROW(bal.SetModelo(balFilizola));
}

TEST_F(Component, ActivateAndDeactivateActOnlyOnAChange) {
    TPerifBAL bal;
    bal.SetPorta("");
    bal.SetOnGravarLog(log.Handler());
    bal.Desativar();
    EXPECT_FALSE(bal.Ativo());
    bal.Ativar();
    bal.Ativar();
    EXPECT_TRUE(bal.Ativo());
    EXPECT_EQ(log.Contar("ATIVAR - "), 1);
    bal.SetAtivo(false);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.BAL().Ativo());
}

TEST_F(Component, TimerState) {
    TPerifBAL bal;
    bal.SetPorta("");
    bal.SetMonitorarBalanca(true);
    EXPECT_FALSE(timer->Enabled()) << "inactive component";
    bal.Ativar();
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 200);

    bal.SetIntervalo(0);
    EXPECT_FALSE(timer->Enabled());
    bal.SetIntervalo(-5);
    EXPECT_EQ(bal.Intervalo(), -5);
    EXPECT_FALSE(timer->Enabled());
    bal.SetIntervalo(350);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 350);

    bal.SetMonitorarBalanca(false);
    EXPECT_FALSE(timer->Enabled());
    bal.SetMonitorarBalanca(true);
    bal.Desativar();
    EXPECT_FALSE(timer->Enabled());
}

TEST_F(Component, GenericWeighingWithoutTimeAsksNothing) {
    TPerifBAL bal;
    bal.SetPorta("");
    bal.SetOnGravarLog(log.Handler());
    std::vector<double> eventos;
    bal.OnLePeso = [&](double peso, const ByteString&) { eventos.push_back(peso); };

    EXPECT_EQ(bal.LePeso(0), -1);
    EXPECT_EQ(log.Contar(" TX -> "), 0);
    EXPECT_EQ(eventos, std::vector<double>{0});  // what the activation left
    EXPECT_FALSE(bal.Ativo());
}

TEST_F(Component, WeighingSuspendsMonitoringAndResumesIt) {
    TPerifBAL bal;
    bal.SetPorta("");
    bal.SetModelo(balDigitron);
    bal.SetIntervalo(300);
    bal.SetMonitorarBalanca(true);
    bal.Ativar();
    bool timerDuranteLeitura = true;
    bal.OnLePeso = [&](double, const ByteString&) { timerDuranteLeitura = timer->Enabled(); };

    bal.LePeso(1000);
    EXPECT_FALSE(timerDuranteLeitura);
    EXPECT_TRUE(bal.Ativo());
    EXPECT_TRUE(bal.MonitorarBalanca());
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 300);
}

TEST_F(Component, WeighingWithAPortThatDoesNotOpen) {
    TPerifBAL bal;
    bal.SetPorta("/dev/nonexistent-scale-port");
    bal.SetMonitorarBalanca(true);
    EXPECT_THROW(bal.LePeso(1000), EPerifDevice);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_TRUE(bal.MonitorarBalanca());
    EXPECT_FALSE(timer->Enabled());
}

// The longest weighing counts the opening of a TCP port whenever the weighing must open it (the
// component off, as after each sale): the host's look-up (3 s at most) and the connection (within
// the device's time-out). A serial line opens at once, and a port already open adds nothing.
TEST_F(Component, TheLongestWeighingCountsATcpPortsOpening) {
    testsupport::LoopbackListener balanca;
    TPerifBAL bal;
    EXPECT_EQ(bal.DuracaoMaximaLePeso(500), 1700) << "COM1";
    bal.SetPorta("TCP:127.0.0.1:" + std::to_string(balanca.Port()));
    EXPECT_EQ(bal.DuracaoMaximaLePeso(500), 1700 + 3000 + 1000);
    bal.Device().SetTimeOut(2);
    EXPECT_EQ(bal.DuracaoMaximaLePeso(500), 1700 + 3000 + 2000);
    bal.Ativar();
    EXPECT_EQ(bal.DuracaoMaximaLePeso(500), 1700);
    bal.Desativar();
    EXPECT_EQ(bal.DuracaoMaximaLePeso(500), 1700 + 3000 + 2000);
}

// The component's device is a scale's: a missing path outside /dev is a line not plugged in and a
// bare name no print queue; the activation fails with a message naming the port and leaves nothing
// on disk.
TEST_F(Component, PortThatIsNoScalesIsNeitherOpenedNorCreated) {
    testsupport::TempDir dir;
    const std::string ausente = (dir / "balanca").string();
    for (const auto& [porta, mensagem] :
         {std::pair{ausente, "Erro ao abrir a porta " + ausente + ": No such file or directory"},
          std::pair{std::string("ttyUSB0"), std::string("Porta inválida para a balança: ttyUSB0 (use /dev/ttyUSB0)")},
          std::pair{(dir / "peso.txt").string(), "Porta inválida para a balança: " + (dir / "peso.txt").string()}}) {
        SCOPED_TRACE(porta);
        TPerifBAL bal;
        bal.SetPorta(porta);
        bal.SetModelo(balFilizola);
        auto e = testsupport::Raised<EPerifDevice>([&] { bal.Ativar(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(std::string(e->what()), mensagem);
        EXPECT_FALSE(bal.Ativo());
        EXPECT_THROW(bal.LePeso(1000), EPerifDevice);
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

TEST_F(Component, HandlerErrorInAWeighingReachesTheCallerAfterRestoring) {
    TPerifBAL bal;
    bal.SetPorta("");
    bal.SetModelo(balDigitron);
    bal.OnLePeso = [](double, const ByteString&) { throw std::runtime_error("handler"); };
    EXPECT_THROW(bal.LePeso(1000), std::runtime_error);
    EXPECT_FALSE(bal.Ativo());
}

TEST_F(Component, PriceOnAModelWithoutTheFeature) {
    TPerifBAL bal;
    bal.SetPorta("");
    bal.SetModelo(balFilizola);
    try {
        bal.EnviarPrecoKg(7.5, 1000);
        FAIL() << "Filizola took a price";
    } catch (const EPerifBAL& e) {
        EXPECT_STREQ(e.what(), "Modelo Filizola não possui essa funcionalidade");
    }
    EXPECT_FALSE(bal.Ativo());
}

// Each model's weighing: how many requests and how long it pauses (on the fake clock).
TEST_F(Component, WeighingOfAnOrdinaryModel) {
    struct Linha {
        TPerifBALModelo modelo;
        int pausaMs;
    };
    for (const Linha& l : {Linha{balDigitron, 200}, Linha{balToledo, 200}, Linha{balUranoPOP, 600}}) {
        SCOPED_TRACE(l.modelo);
        FakeClock proprio;
        ClockOverride usar(proprio);
        LogGravado registro;
        TPerifBAL bal;
        bal.SetPorta("");
        bal.SetModelo(l.modelo);
        bal.SetOnGravarLog(registro.Handler());
        bal.LePeso(1000);
        EXPECT_EQ(registro.Contar(" TX -> "), 1);
        EXPECT_EQ(registro.Contar(" RX <- "), 1);
        EXPECT_EQ(proprio.TotalDormido(), Millis(l.pausaMs));
    }
}

class ComponentOnPty : public Component {
protected:
    testsupport::PtyPair pty;
    TPerifBAL bal;

    void SetUp() override {
        bal.SetPorta(pty.SlavePath());
        bal.SetOnGravarLog(log.Handler());
    }
};

TEST_F(ComponentOnPty, GenericWaitRepeatsRequestsUntilTheDeadline) {
    BalancaNaPty balanca(pty, '\x05', [](int) { return std::string("IIIII"); });
    bal.SetPosIni(1);
    bal.SetPosFim(5);
    // Every pause moves the fake clock by 200 ms: the 1000 ms wait makes five requests.
    EXPECT_EQ(bal.LePeso(1000), -1);
    EXPECT_EQ(log.Contar(" TX -> "), 5);
    EXPECT_EQ(balanca.Pedidos(), 5);
}

// The wait for a stable weight belongs to the generic model itself, not to its display name: a model
// class that keeps the name "Generica" still asks once and reads once.
TEST_F(ComponentOnPty, ModelKeepingTheGenericNameAsksOnce) {
    class ModeloSemNomeProprio : public TPerifBALClass {
    public:
        using TPerifBALClass::TPerifBALClass;
    };
    BalancaNaPty balanca(pty, '\x05', [](int) { return std::string("IIIII"); });
    ModeloSemNomeProprio modelo(&bal);
    ASSERT_EQ(modelo.ModeloStr(), "Generica");
    modelo.SetPosIni(1);
    modelo.SetPosFim(5);
    modelo.Ativar();
    EXPECT_EQ(modelo.LePeso(1000), -1);
    modelo.Desativar();
    EXPECT_EQ(balanca.Pedidos(), 1);
}

// Only the scale's own failures become -9: an exception of the application's log handler, thrown
// while a reply is logged, reaches the caller of every kind of read.
TEST_F(ComponentOnPty, LogHandlerExceptionDuringAReadReachesTheCaller) {
    struct Linha {
        TPerifBALModelo modelo;
        const char* resposta;
    };
    for (const Linha& l : {Linha{balGenerica, "12345"}, Linha{balToledo2180, "`01.234\r"},
                           Linha{balLucasTec, "kg B \r"}, Linha{balLibratek, "ST,GS,+0001.234kg"}}) {
        SCOPED_TRACE(l.modelo);
        bal.SetModelo(l.modelo);
        bal.SetPosIni(1);
        bal.SetPosFim(5);
        bal.SetOnGravarLog([](const std::string& linha, bool&) {
            if (linha.find("RX <- ") != std::string::npos) throw std::runtime_error("log handler");
        });
        BalancaNaPty balanca(pty, '\x05', [&](int) { return std::string(l.resposta); });
        if (l.modelo == balLibratek) pty.Write(l.resposta);  // it sends no request: the scale streams
        EXPECT_THROW(bal.LePeso(1000), std::runtime_error);
        EXPECT_FALSE(bal.Ativo());
    }
}

TEST_F(ComponentOnPty, GenericWaitEndsAtTheFirstReplyThatIsNotUnstable) {
    BalancaNaPty balanca(pty, '\x05', [](int n) { return std::string(n == 1 ? "IIIII" : "XXXXX"); });
    bal.SetPosIni(1);
    bal.SetPosFim(5);
    EXPECT_EQ(bal.LePeso(1000), 0);
    EXPECT_EQ(log.Contar(" TX -> "), 2);
}

TEST_F(ComponentOnPty, FilizolaAsksAgainWhileUnstable) {
    BalancaNaPty balanca(pty, '\x05', [](int n) { return std::string(n < 3 ? "\x02I\x03" : "\x02" "01234\x03"); });
    bal.SetModelo(balFilizola);
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.234);
    EXPECT_EQ(balanca.Pedidos(), 3);
}

TEST_F(ComponentOnPty, TickWithoutBytesNeitherReadsNorReports) {
    int eventos = 0;
    bal.OnLePeso = [&](double, const ByteString&) { ++eventos; };
    bal.SetMonitorarBalanca(true);
    bal.Ativar();
    ASSERT_TRUE(timer->Disparar());
    EXPECT_EQ(eventos, 0);
    EXPECT_EQ(log.Contar(" RX <- "), 0);
    EXPECT_TRUE(timer->Enabled());
}

TEST_F(ComponentOnPty, TickWithBytesAndNoHandlerUpdatesTheReading) {
    bal.SetModelo(balFilizola);
    bal.SetMonitorarBalanca(true);
    bal.Ativar();
    pty.Write("\x02" "01234\x03");
    ASSERT_TRUE(EsperarBytes(bal, 7));
    ASSERT_TRUE(timer->Disparar());
    EXPECT_DOUBLE_EQ(bal.UltimoPesoLido(), 1.234);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(pty.Read(std::chrono::milliseconds(50)), "") << "a tick never asks";
}

TEST_F(ComponentOnPty, HandlerErrorInATickLeavesTheTimerOff) {
    bal.SetModelo(balFilizola);
    bal.SetMonitorarBalanca(true);
    bal.Ativar();
    bal.OnLePeso = [](double, const ByteString&) { throw std::runtime_error("handler"); };
    pty.Write("\x02" "01234\x03");
    ASSERT_TRUE(EsperarBytes(bal, 7));
    EXPECT_THROW(timer->Disparar(), std::runtime_error);
    EXPECT_FALSE(timer->Enabled());
    bal.SetIntervalo(bal.Intervalo());
    EXPECT_TRUE(timer->Enabled());
}

TEST_F(ComponentOnPty, TickRespectsWhatTheHandlerDecided) {
    bal.SetModelo(balFilizola);
    bal.SetMonitorarBalanca(true);
    bal.Ativar();
    // A stable weight turns the component off from inside the handler, as the station does.
    bal.OnLePeso = [&](double, const ByteString&) { bal.Desativar(); };
    pty.Write("\x02" "01234\x03");
    ASSERT_TRUE(EsperarBytes(bal, 7));
    ASSERT_TRUE(timer->Disparar());
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(timer->Enabled());

    bal.OnLePeso = [&](double, const ByteString&) { bal.SetMonitorarBalanca(false); };
    bal.Ativar();
    bal.SetMonitorarBalanca(true);
    pty.Write("\x02" "01234\x03");
    ASSERT_TRUE(EsperarBytes(bal, 7));
    ASSERT_TRUE(timer->Disparar());
    EXPECT_FALSE(timer->Enabled());
}

// The event's reply is the one that produced its reading, whatever the handler does meanwhile: here
// it reads again (and times out, which clears the protocol object's last reply); a handler that
// changes the model frees that object altogether.
TEST_F(ComponentOnPty, HandlerKeepsTheReplyItWasGiven) {
    const std::string quadro = "\x02" "01234\x03";
    bal.SetModelo(balDigitron);
    std::vector<ByteString> vistas;
    bal.OnLePeso = [&](double, const ByteString& resposta) {
        bal.BAL().LeSerial(20);
        vistas.push_back(resposta);
    };
    {
        BalancaNaPty balanca(pty, '\x05', [&](int) { return quadro; });
        bal.LePeso(1000);
    }
    bal.SetMonitorarBalanca(true);
    bal.Ativar();
    pty.Write(quadro);
    ASSERT_TRUE(EsperarBytes(bal, 7));
    ASSERT_TRUE(timer->Disparar());
    EXPECT_EQ(vistas, (std::vector<ByteString>{quadro, quadro})) << "weighing, then monitoring tick";

    // A reply longer than any short-string buffer, so that freeing the object frees its text.
    const std::string longo = "01234" + std::string(60, ' ');
    bal.Desativar();
    bal.SetModelo(balGenerica);
    bal.SetPosIni(1);
    bal.SetPosFim(5);
    bal.OnLePeso = [&](double, const ByteString& resposta) {
        bal.Desativar();
        bal.SetModelo(balFilizola);
        vistas.push_back(resposta);
    };
    bal.Ativar();
    pty.Write(longo);
    ASSERT_TRUE(EsperarBytes(bal, static_cast<int>(longo.size())));
    ASSERT_TRUE(timer->Disparar());
    EXPECT_EQ(bal.ModeloStr(), "Filizola");
    ASSERT_EQ(vistas.size(), 3u);
    EXPECT_EQ(vistas.back(), longo);
}

TEST_F(Component, LibratekWithoutAPortWaitsWithoutSpinning) {
    TPerifBAL bal;
    bal.SetPorta("");
    bal.SetModelo(balLibratek);
    // Bails out of a loop that never sleeps: the fake clock would never reach the deadline.
    int linhas = 0;
    bal.SetOnGravarLog([&](const std::string&, bool&) {
        if (++linhas > 1000) throw std::runtime_error("Libratek loop does not pause");
    });
    EXPECT_EQ(bal.LePeso(1000), 0);
    EXPECT_EQ(relogio.TotalDormido(), Millis(1000));
    EXPECT_LE(linhas, 2 * (1000 / 50 + 1) + 1);
}

}  // namespace
