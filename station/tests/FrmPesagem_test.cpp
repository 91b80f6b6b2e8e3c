// The weighing screen offscreen, with the real scale drivers talking to a scale played with the
// simulator's frames on a pseudo-terminal: activation from the settings, the pair of readings, the
// sale, the wait, failures, the close and Esc. Most tests run the ticks themselves (the weighing
// interval is 0, so the weighing timer never fires by itself); the others run on the timers.
#include "station/FrmPesagem.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/support/TestNameServer.h"
#include "station/Tabelas.h"
#include "station/tests/Avisos.h"
#include "station/tests/EstacaoTeste.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using stationtest::Instavel;
using stationtest::Kg;
using station::Tfrmpesagem;

const char* const kNaoEncontrada = "Impressora não encontrada";
const char* const kSemBalanca = "A balança de checkout não está respondendo !";

std::string Texto(const QLabel& l) {
    return l.text().trimmed().toStdString();
}

class WeighingScreen : public ::testing::Test {
protected:
    void SetUp() override { Criar(); }
    void TearDown() override {
        segurar = nullptr;
        station::frmpesagem = nullptr;
        tela.reset();
    }

    void Criar() {
        tela = std::make_unique<Tfrmpesagem>();
        station::frmpesagem = tela.get();
        tela->FormCreate();
    }

    // Each receipt ends with the message of the missing print queue.
    int Recibos() const {
        int n = 0;
        for (const auto& v : vigia.Vistas()) n += v.Texto == kNaoEncontrada;
        return n;
    }

    // One weighing or wait tick, run to its end: the tick's reading, off the window's thread, is
    // waited for here.
    void Pesagem() {
        tela->TimerbalancaTimer();
        EXPECT_TRUE(tela->ConcluirLeitura());
    }
    void Espera() {
        tela->TimeresperaTimer();
        EXPECT_TRUE(tela->ConcluirLeitura());
    }

    void Pesar(const scalesim::Leitura& l) {
        balanca.Sequencia({l});
        Pesagem();
    }

    // Two ticks with the same goods: one receipt.
    void Vender(double kg) {
        Pesar(Kg(kg));
        Pesar(Kg(kg));
    }

    bool Esperando() const {
        return !tela->Timerbalanca.Enabled() && tela->Timerespera.Enabled() && !tela->balanca.Ativo();
    }

    // Every modal window is closed with Esc (after `antesDeFechar`, when set) unless `segurar` keeps it
    // open; the screen, when shown and no other modal window is left over it, is then activated
    // again, as a window manager does when a window closes.
    void Responder(QWidget* janela) {
        if (segurar && segurar(janela)) return;
        if (antesDeFechar) antesDeFechar();
        stationtest::VigiaModais::Tecla(janela, Qt::Key_Escape);
        if (tela && tela->isVisible() && !QApplication::activeModalWidget()) tela->activateWindow();
    }

    stationtest::BalancaSimulada balanca;
    stationtest::Estacao estacao{stationtest::Opcoes(balanca.Porta())};
    std::function<void()> antesDeFechar;
    std::function<bool(QWidget*)> segurar;
    stationtest::VigiaModais vigia{[this](QWidget* janela) { Responder(janela); }};
    std::unique_ptr<Tfrmpesagem> tela;
};

TEST_F(WeighingScreen, StartsWithTheLayoutsTexts) {
    EXPECT_EQ(tela->windowTitle().toStdString(), "Pesagem");
    EXPECT_FALSE(tela->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(Texto(tela->Panel1), "PESAGEM");
    EXPECT_EQ(Texto(tela->aviso), "* * *");
    EXPECT_EQ(Texto(tela->Label2), "1º Peso");
    EXPECT_EQ(Texto(tela->Label3), "2º Peso");
    for (const QLabel* l : {&tela->lbpeso1, &tela->lbpeso2, &tela->lbpeso}) EXPECT_EQ(Texto(*l), "0,000");
    EXPECT_EQ(tela->btcancelar.text().toStdString(), "ESC - Cancelar");
    EXPECT_EQ(tela->lbpeso.font().pixelSize(), 48);
    EXPECT_EQ(tela->Panel1.font().pixelSize(), 75);
    EXPECT_EQ(tela->Panel1.palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // Rows of 30, 7, 19.5, 19.5 and 24 % and columns of 28.5 and 71.5 % of the client area.
    tela->resize(1000, 1000);
    tela->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(tela->Panel1.geometry(), QRect(0, 0, 1000, 300));
    EXPECT_EQ(tela->aviso.geometry(), QRect(0, 300, 1000, 70));
    EXPECT_EQ(tela->Label2.geometry(), QRect(0, 370, 285, 195));
    EXPECT_EQ(tela->Panel2.geometry(), QRect(285, 370, 715, 195));
    EXPECT_EQ(tela->Panel3.geometry(), QRect(285, 565, 715, 195));
    EXPECT_EQ(tela->Panel4.geometry(), QRect(0, 760, 1000, 240));
}

TEST_F(WeighingScreen, ActivationConfiguresTheScaleFromTheSettings) {
    struct Caso {
        const char* nome;
        int modelo, paridade, stop, dados, handshake, baud;
        const char* status;
        perif::TPerifBALModelo modeloBalanca;
        perif::TPerifSerialParity parity;
        perif::TPerifSerialStop stopBits;
        int dataBits;
        perif::TPerifHandShake handShake;
    } casos[] = {
        {"Toledo, 8N1", 2, 0, 0, 3, 0, 9600, "Toledo", perif::balToledo, perif::pNone, perif::s1, 8, perif::hsNenhum},
        // the model first: its new protocol object does not undo the serial settings
        {"generic, 4800 7E1.5 XON/XOFF", 16, 2, 1, 2, 1, 4800, "Generica", perif::balGenerica, perif::pEven,
         perif::s1eMeio, 7, perif::hsXON_XOFF},
        {"Toledo 2090", 3, 1, 2, 0, 0, 19200, "Toledo2090", perif::balToledo2090, perif::pOdd, perif::s2, 5, perif::hsNenhum},
        // a model the station does not select, and codes outside their tables, leave what is there
        {"model 18 and codes out of range", 18, 7, 5, 9, 4, 9600, "Nenhum", perif::balNenhum, perif::pNone, perif::s1, 8,
         perif::hsNenhum},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Criar();
        for (auto [campo, valor] : {std::pair{"NFCE_Balanca_Checkout_modelo", c.modelo},
                                    {"NFCE_Balanca_Checkout_Paridade", c.paridade},
                                    {"NFCE_Balanca_Checkout_Stop_bits", c.stop},
                                    {"NFCE_Balanca_Checkout_Data_bits", c.dados},
                                    {"NFCE_Balanca_Checkout_Handshack", c.handshake},
                                    {"NFCE_Balanca_Checkout_porta_Baud", c.baud}})
            estacao.Alterar("path", campo, valor);
        tela->FormActivate();

        const perif::TPerifDevice& d = tela->balanca.Device();
        EXPECT_EQ(tela->balanca.Modelo(), c.modeloBalanca);
        EXPECT_EQ(d.Porta(), balanca.Porta());
        EXPECT_EQ(d.Parity(), c.parity);
        EXPECT_EQ(d.Stop(), c.stopBits);
        EXPECT_EQ(d.Data(), c.dataBits);
        EXPECT_EQ(d.HandShake(), c.handShake);
        EXPECT_EQ(d.Baud(), c.baud);
        EXPECT_TRUE(tela->balanca.Ativo());
        EXPECT_TRUE(tela->balanca.MonitorarBalanca());
        EXPECT_EQ(Texto(tela->aviso), std::string("Aguardando pesagem da balança de checkout...") + c.status);
        EXPECT_EQ(tela->aviso.palette().color(QPalette::WindowText), QColor(0, 128, 0));
        EXPECT_TRUE(tela->Timerbalanca.Enabled());
        EXPECT_EQ(tela->Timerbalanca.Interval(), 0) << "the settings' interval";
        EXPECT_TRUE(vigia.Vistas().empty());
        tela.reset();
    }
}

TEST_F(WeighingScreen, SettingsThatStopTheActivation) {
    struct Caso {
        const char* campo;
        QVariant valor;
        const char* mensagem;
        bool timerbalanca;  // already started when the error came
    } casos[] = {
        {"NFCE_Balanca_Checkout_porta_Baud", QVariant(), "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600", true},
        {"NFCE_Balanca_Checkout_Paridade", -1, "''0-1'' is not a valid integer value", true},
        {"NFCE_Balanca_Checkout_intervalo", QStringLiteral("x"), "''0x'' is not a valid integer value", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        Criar();
        estacao.Alterar("path", "NFCE_Balanca_Checkout_intervalo", 0);
        estacao.Alterar("path", "NFCE_Balanca_Checkout_porta_Baud", 9600);
        estacao.Alterar("path", "NFCE_Balanca_Checkout_Paridade", 0);
        estacao.Alterar("path", c.campo, c.valor);
        try {
            tela->FormActivate();
            ADD_FAILURE() << "activated";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
        EXPECT_FALSE(tela->balanca.Ativo());
        EXPECT_FALSE(tela->balanca.MonitorarBalanca());
        EXPECT_EQ(Texto(tela->aviso), "* * *");
        EXPECT_TRUE(tela->Timerbalanca.Enabled());
        EXPECT_TRUE(vigia.Vistas().empty());
    }
}

TEST_F(WeighingScreen, NoScaleModelNoWeighing) {
    for (const QVariant& modelo : {QVariant(0), QVariant()}) {
        Criar();
        estacao.Alterar("path", "NFCE_Balanca_Checkout_modelo", modelo);
        tela->FormActivate();
        EXPECT_FALSE(tela->Timerbalanca.Enabled());
        EXPECT_FALSE(tela->Timerespera.Enabled());
        EXPECT_EQ(tela->balanca.Porta(), "COM1") << "the scale is not touched";
        EXPECT_FALSE(tela->balanca.Ativo());
        EXPECT_EQ(Texto(tela->aviso), "* * *");
    }
}

TEST_F(WeighingScreen, PairsOfReadingsFromTheScaleDecideTheSale) {
    tela->FormActivate();
    struct Passo {
        scalesim::Leitura leitura;
        const char* lbpeso;
        const char* lbpeso1;
        const char* lbpeso2;
    } passos[] = {
        {Kg(1.0), "1,000", "1,000", "0,000"},  // the first reading of a pair never sells
        {Instavel(), "Estabilizando", "1,000", "0,000"},
        {Kg(1.002), "1,002", "0,00000", "0,00000"},  // disagrees: the pair starts again
        {Kg(0), "0,000", "0,00000", "0,00000"},
        {Kg(1.002), "1,002", "1,002", "0,00000"},
        {Kg(-0.5), "Estabilizando", "1,002", "0,00000"},  // a negative weight between the two readings
        {Kg(1.002), "1,002", "0,00000", "0,00000"},       // agrees: sold, and the pair is reset
    };
    int n = 0;
    for (const auto& p : passos) {
        SCOPED_TRACE("reading " + std::to_string(++n));
        ASSERT_EQ(Recibos(), 0);
        Pesar(p.leitura);
        EXPECT_EQ(Texto(tela->lbpeso), p.lbpeso);
        EXPECT_EQ(Texto(tela->lbpeso1), p.lbpeso1);
        EXPECT_EQ(Texto(tela->lbpeso2), p.lbpeso2);
    }
    EXPECT_EQ(Recibos(), 1);
    EXPECT_TRUE(Esperando());
    EXPECT_EQ(tela->ciclo.peso_lido_da_balanca_ant, 1.002);
    // 1.002 kg at 29.90: 29.96
    const std::string cupom = estacao.Cupom();
    EXPECT_NE(cupom.find("\x1B! Valor Total: R$29,96 \x1B!\0"s), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("\x1D\x6B\x43\x0C" "200012302996"), std::string::npos);
}

TEST_F(WeighingScreen, TheWaitLastsWhileTheCappedGoodsStayAndEndsWhenTheyAreLifted) {
    estacao.Alterar("path", "Balanca_auto_codProdLivre", 2);
    tela->FormActivate();
    Vender(1.505);  // 45.00, capped at 39.90
    ASSERT_EQ(Recibos(), 1);
    EXPECT_NE(estacao.Cupom().find("\x1B! Valor Total: R$39,9 \x1B!\0"s), std::string::npos);
    EXPECT_EQ(tela->ciclo.peso_lido_da_balanca_ant, 1.505) << "the reading priced, not the quantity 1";

    // The goods stay: the scale keeps reporting the priced reading and nothing is printed again.
    for (int i = 0; i < 2; ++i) {
        const int pedidos = balanca.Pedidos();
        Espera();
        EXPECT_EQ(balanca.Pedidos(), pedidos + 1);
        EXPECT_TRUE(Esperando());
    }
    EXPECT_EQ(Recibos(), 1);

    balanca.Peso(0);
    Espera();
    EXPECT_FALSE(tela->Timerespera.Enabled());
    EXPECT_TRUE(tela->Timerbalanca.Enabled());
    EXPECT_FALSE(tela->balanca.Ativo()) << "from the first sale on, each reading opens and closes the port";

    Vender(1.505);
    EXPECT_EQ(Recibos(), 2);
    EXPECT_TRUE(Esperando());
}

TEST_F(WeighingScreen, RunsOnItsTimers) {
    estacao.Alterar("path", "NFCE_Balanca_Checkout_intervalo", 50);
    balanca.Sequencia({Kg(0), Kg(0.5), Kg(0.51), Instavel(), Kg(0.51), Kg(0.51)});
    tela->showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return Recibos() == 1; }, 10s));
    EXPECT_NE(estacao.Cupom().find("\x1B! Valor Total: R$15,25 \x1B!\0"s), std::string::npos);  // 0.51 kg

    // Two wait ticks with the goods still there, then they are lifted and put back.
    const int pedidos = balanca.Pedidos();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return balanca.Pedidos() >= pedidos + 2 && !tela->LendoBalanca(); }, 5s));
    EXPECT_EQ(Recibos(), 1);
    EXPECT_TRUE(Esperando());
    balanca.Peso(0);
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela->Timerbalanca.Enabled(); }, 5s));
    balanca.Peso(0.51);
    EXPECT_TRUE(stationtest::EsperarAte([&] { return Recibos() == 2; }, 10s));
}

// A customer touches the bag after its receipt printed: the scale says "unstable" for a few seconds,
// then weighs the same goods again. The wait goes on and nothing is sold again; once they are lifted
// and put back, they sell.
TEST_F(WeighingScreen, GoodsNudgedAfterTheirSaleAreNotSoldAgain) {
    estacao.Alterar("path", "NFCE_Balanca_Checkout_intervalo", 50);
    balanca.Peso(0.51);
    tela->showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return Recibos() == 1; }, 10s));
    ASSERT_TRUE(Esperando());
    // `n` readings of the scale, the last one ended: only the wait's ticks read it, once a second.
    const auto leituras = [&](int n) {
        const int pedidos = balanca.Pedidos();
        return stationtest::EsperarAte([&] { return balanca.Pedidos() >= pedidos + n; }, 5s) && tela->ConcluirLeitura();
    };

    balanca.Sequencia({Instavel()});
    ASSERT_TRUE(leituras(2));
    EXPECT_EQ(Texto(tela->lbpeso), "Estabilizando");
    EXPECT_TRUE(Esperando());
    balanca.Peso(0.51);
    ASSERT_TRUE(leituras(2));
    EXPECT_EQ(Recibos(), 1);
    EXPECT_TRUE(Esperando());

    balanca.Peso(0);
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela->Timerbalanca.Enabled(); }, 5s));
    balanca.Peso(0.51);
    EXPECT_TRUE(stationtest::EsperarAte([&] { return Recibos() == 2; }, 10s));
}

// The tick returns while its reading goes on; a tick that comes meanwhile neither reads beside it nor
// is lost: it runs once the reading has ended.
TEST_F(WeighingScreen, TicksDuringAReadingWaitForIt) {
    tela->FormActivate();
    balanca.Sequencia({stationtest::Silencio()});
    tela->TimerbalancaTimer();
    ASSERT_TRUE(tela->LendoBalanca()) << "the tick returned before the scale's time-out";
    ASSERT_TRUE(stationtest::EsperarAte([&] { return balanca.Pedidos() == 1; }, 5s));
    tela->TimerbalancaTimer();
    tela->TimeresperaTimer();  // its timer is stopped by the time the reading ends: dropped
    stationtest::EsperarAte([] { return false; }, 100ms);
    EXPECT_EQ(balanca.Pedidos(), 1) << "one reading at a time";

    balanca.Sequencia({Kg(0.8)});
    ASSERT_TRUE(tela->ConcluirLeitura());
    EXPECT_EQ(Texto(tela->lbpeso), "Estabilizando");
    ASSERT_TRUE(tela->LendoBalanca()) << "the waiting tick reads now";
    ASSERT_TRUE(tela->ConcluirLeitura());
    EXPECT_EQ(Texto(tela->lbpeso1), "0,800");
    EXPECT_EQ(balanca.Pedidos(), 2);
}

// Closing the window while a reading is under way: the reading that would complete the pair sells
// nothing (no receipt, no box inside the close), both timers stop, and a tick that comes afterwards
// does not read the scale.
TEST_F(WeighingScreen, AClosingDuringAReadingSellsNothingAndStartsNothing) {
    tela->FormActivate();
    Pesar(Kg(0.535));
    tela->TimerbalancaTimer();  // the second reading of the pair, under way
    ASSERT_TRUE(tela->LendoBalanca());
    tela->close();
    EXPECT_FALSE(tela->LendoBalanca());
    EXPECT_TRUE(vigia.Vistas().empty());
    EXPECT_EQ(estacao.Cupom(), "");
    EXPECT_FALSE(tela->Timerbalanca.Enabled());
    EXPECT_FALSE(tela->Timerespera.Enabled());
    EXPECT_FALSE(tela->balanca.Ativo());

    const int pedidos = balanca.Pedidos();
    tela->TimerbalancaTimer();
    tela->TimeresperaTimer();
    EXPECT_FALSE(tela->LendoBalanca());
    stationtest::EsperarAte([] { return false; }, 100ms);
    EXPECT_EQ(balanca.Pedidos(), pedidos);
}

// The close waits for the reading under way as long as the model's longest reading may last: a
// Toledo 2180 reads five lines, each with the full time-out. The port is closed once it has ended.
TEST_F(WeighingScreen, AClosingWaitsForTheModelsLongestReading) {
    stationtest::BalancaSimulada lenta(perif::balToledo2180);
    lenta.Peso(0.535);
    lenta.PausaEntreLinhas(800ms);
    estacao.Alterar("path", "NFCE_Balanca_Checkout_modelo", 4);
    estacao.Alterar("path", "NFCE_Balanca_Checkout_porta", QString::fromStdString(lenta.Porta()));
    tela->FormActivate();
    ASSERT_TRUE(tela->balanca.Ativo());
    tela->TimerbalancaTimer();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return lenta.Pedidos() == 1; }, 5s));
    tela->close();
    EXPECT_FALSE(tela->LendoBalanca());
    EXPECT_DOUBLE_EQ(tela->balanca.UltimoPesoLido(), 0.535) << "the reading ended whole, before the port closed";
    EXPECT_FALSE(tela->balanca.Ativo());
}

// A scale on TCP:host:port: from the first sale on, each reading looks the host up and connects
// again before it asks for a weight. Behind a name server that answers in 2 s, a reading of the
// silent scale lasts about 3.2 s; the close waits for it whole, and the connection is closed by then.
TEST(WeighingScreenOnTcp, AClosingWaitsForAReadingThatOpensTheConnection) {
    testsupport::InChild(
        [] {
            using testsupport::TestNameServer;
            const auto servidor = TestNameServer::Start(TestNameServer::Answer{"127.0.0.1", 2000ms});
            if (!servidor) return 77;
            testsupport::LoopbackListener balanca;  // a Toledo scale: every request gets the reply set
            balanca.SetReply(scalesim::Quadro(perif::balToledo, Kg(0.535)));
            const std::string porta = "TCP:balanca.exemplo.test:" + std::to_string(balanca.Port());
            stationtest::Estacao estacao{stationtest::Opcoes(porta)};
            const stationtest::VigiaModais vigia;  // the missing queue's message, closed with Esc
            Tfrmpesagem tela;
            station::frmpesagem = &tela;
            tela.FormCreate();
            tela.FormActivate();
            if (!tela.balanca.Ativo()) return 1;
            for (int i = 0; i < 2; ++i) {
                tela.TimerbalancaTimer();
                if (!tela.ConcluirLeitura()) return 2;
            }
            if (vigia.Vistas().size() != 1 || !tela.Timerespera.Enabled()) return 2;

            balanca.SetReply("");
            tela.TimeresperaTimer();
            tela.close();
            const bool fechada = balanca.WaitForClosedConnections(2, 200ms) && balanca.Connections() == 2;
            station::frmpesagem = nullptr;
            return fechada ? 0 : 3;
        },
        "no private network and mount namespace here",
        "1: not activated, 2: not sold, 3: the close returned with the reading's connection open");
}

// During the wait, a scale that cannot be read (unplugged) or that does not answer shows no box:
// the status line says it does not answer and the log gets the failure once. Plugged back with the
// same goods still on it, nothing is sold again until they are lifted.
TEST_F(WeighingScreen, TheScaleLostDuringTheWaitIsNoReplyAndTheGoodsAreNotSoldAgain) {
    tela->ciclo.limiteSemResposta = 0ms;
    tela->FormActivate();
    Vender(0.535);
    ASSERT_EQ(Recibos(), 1);
    ASSERT_TRUE(Esperando());
    const size_t vistas = vigia.Vistas().size();
    const stationtest::RegistroAvisos log;

    tela->balanca.SetPorta("/dev/estacao-sem-balanca");  // unplugged
    for (int i = 0; i < 3; ++i) Espera();
    EXPECT_EQ(Texto(tela->aviso), kSemBalanca);
    EXPECT_EQ(Texto(tela->lbpeso), "Estabilizando");
    tela->balanca.SetPorta(balanca.Porta());
    balanca.Sequencia({stationtest::Silencio()});  // plugged back, not answering yet
    Espera();
    EXPECT_EQ(Texto(tela->aviso), kSemBalanca);
    EXPECT_TRUE(Esperando()) << "a scale that does not answer says nothing of the goods";
    balanca.Peso(0.535);  // answering again: the goods are still there
    Espera();
    EXPECT_TRUE(Esperando());
    EXPECT_EQ(Texto(tela->aviso), "Aguardando pesagem da balança de checkout...Toledo");

    EXPECT_EQ(vigia.Vistas().size(), vistas) << "no box";
    // Each change of the failure once: the port, then the silence, then its end.
    const std::string linhas = log.Texto();
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), '\n'), 3) << linhas;
    EXPECT_NE(linhas.find("Leitura da balança: Erro ao abrir a porta /dev/estacao-sem-balanca"), std::string::npos) << linhas;
    EXPECT_NE(linhas.find("Leitura da balança: "s + kSemBalanca + "\n"), std::string::npos) << linhas;
    EXPECT_NE(linhas.find("Leitura da balança: a falha terminou após "), std::string::npos) << linhas;

    balanca.Peso(0);
    Espera();
    ASSERT_TRUE(tela->Timerbalanca.Enabled()) << "lifted";
    Vender(0.535);
    EXPECT_EQ(Recibos(), 2);
}

// An activation during the wait (the operator back from another program, an alert closed)
// configures the scale again and keeps the wait: goods still on the scale are not sold a second time,
// even by a weighing tick that comes all the same.
TEST_F(WeighingScreen, AnActivationDuringTheWaitKeepsTheWait) {
    tela->FormActivate();
    Vender(0.535);
    ASSERT_TRUE(Esperando());
    tela->FormActivate();
    EXPECT_FALSE(tela->Timerbalanca.Enabled());
    EXPECT_TRUE(tela->Timerespera.Enabled());
    EXPECT_TRUE(tela->balanca.Ativo()) << "configured and activated again";
    Vender(0.535);
    Espera();
    EXPECT_EQ(Recibos(), 1);
    EXPECT_TRUE(tela->Timerespera.Enabled());

    balanca.Peso(0);
    Espera();
    ASSERT_TRUE(tela->Timerbalanca.Enabled());
    Vender(0.535);
    EXPECT_EQ(Recibos(), 2);
}

// The scale's port is a link under /dev that appears after start-up, with goods already on the scale:
// the alert shows, the goods sell behind it, and the activation that runs again when it is closed
// does not sell them a second time.
TEST_F(WeighingScreen, GoodsSoldBehindTheAlertAreNotSoldAgainWhenItCloses) {
    if (!stationtest::EnlaceDev::Permitido()) GTEST_SKIP() << "a link under /dev needs root";
    stationtest::EnlaceDev enlace;
    estacao.Alterar("path", "NFCE_Balanca_Checkout_porta", QString::fromStdString(enlace.Caminho()));
    estacao.Alterar("path", "NFCE_Balanca_Checkout_intervalo", 50);
    balanca.Peso(0.535);
    // The alert stays open until the goods have sold behind it; the adapter is plugged in meanwhile.
    // (The watcher sees it again when the receipt's box over it closes.)
    QPointer<QWidget> alerta;
    bool segurada = false;
    segurar = [&](QWidget* janela) {
        if (janela == alerta) return true;
        if (segurada || !qobject_cast<station::Tfrmalerta*>(janela)) return false;
        segurada = true;
        alerta = janela;
        enlace.Apontar(balanca.Porta());
        return true;
    };
    QTimer roteiro;
    QObject::connect(&roteiro, &QTimer::timeout, [&] {
        if (!alerta || Recibos() < 1 || QApplication::activeModalWidget() != alerta) return;
        QWidget* const janela = std::exchange(alerta, nullptr);
        roteiro.stop();
        Responder(janela);  // Esc, and the window is activated again
    });
    roteiro.start(10);
    tela->showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return Recibos() >= 1 && !alerta; }, 10s));

    // Weighing and wait ticks go on with the goods still there.
    stationtest::EsperarAte([] { return false; }, 1500ms);
    EXPECT_EQ(Recibos(), 1);
    EXPECT_TRUE(tela->Timerespera.Enabled());
    EXPECT_TRUE(tela->balanca.Ativo()) << "the activation after the alert ran";

    balanca.Peso(0);
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela->Timerbalanca.Enabled(); }, 5s));
    balanca.Peso(0.535);
    EXPECT_TRUE(stationtest::EsperarAte([&] { return Recibos() == 2; }, 5s));
}

// The scale's adapter is pulled during a reading and plugged back with goods on the scale: the screen
// says the scale does not answer, with no box, and the goods sell through the new line behind the
// same link without a restart.
TEST_F(WeighingScreen, AScalePulledMidReadingAndPluggedBackSellsWithoutARestart) {
    if (!stationtest::EnlaceDev::Permitido()) GTEST_SKIP() << "a link under /dev needs root";
    stationtest::EnlaceDev enlace;
    auto primeira = std::make_unique<stationtest::BalancaSimulada>();
    enlace.Apontar(primeira->Porta());
    estacao.Alterar("path", "NFCE_Balanca_Checkout_porta", QString::fromStdString(enlace.Caminho()));
    estacao.Alterar("path", "NFCE_Balanca_Checkout_intervalo", 50);
    tela->ciclo.limiteSemResposta = 0ms;
    tela->showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela->balanca.Ativo() && primeira->Pedidos() > 0; }, 5s));

    primeira->Sequencia({stationtest::Silencio()});
    const int pedidos = primeira->Pedidos();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return primeira->Pedidos() > pedidos && tela->LendoBalanca(); }, 5s));
    primeira.reset();  // pulled while the reading waits for the reply
    enlace.Remover();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return Texto(tela->aviso) == kSemBalanca; }, 5s));
    stationtest::EsperarAte([] { return false; }, 1s);  // readings go on meanwhile
    EXPECT_TRUE(vigia.Vistas().empty()) << "no box: " << (vigia.Vistas().empty() ? "" : vigia.Vistas()[0].Texto);

    stationtest::BalancaSimulada segunda;
    segunda.Peso(0.535);
    enlace.Apontar(segunda.Porta());
    ASSERT_TRUE(stationtest::EsperarAte([&] { return Recibos() == 1; }, 10s)) << "sold without a restart";
    EXPECT_GT(segunda.Pedidos(), 0);
    EXPECT_EQ(vigia.Vistas().size(), 1u) << "the receipt's message only";
    EXPECT_EQ(Texto(tela->aviso), "Aguardando pesagem da balança de checkout...Toledo");
}

// A sale that cannot be made is shown once, with the text the log got, and the screen waits as after
// a receipt: the same goods are not tried again, and once the cause is mended and the goods lifted
// and put back, they sell.
TEST_F(WeighingScreen, AFailedSaleIsShownOnceAndTheWeighingGoesOnOnceTheGoodsAreLifted) {
    const auto produtos = estacao.trabalho / "dados" / "produtos.db";
    const auto refazerProdutos = [&] {
        station::CriarArquivoTabela(estacao.trabalho / "dados", "produtos", station::CamposProdutos,
                                    station::LinhasProdutosDemo());
    };
    struct Caso {
        const char* nome;
        std::function<void()> estragar;
        std::function<void()> consertar;
    } casos[] = {
        {"an unknown product code", [&] { estacao.Alterar("path", "Balanca_auto_codProd", 9); },
         [&] { estacao.Alterar("path", "Balanca_auto_codProd", 1); }},
        {"no scale code", [&] { estacao.Alterar("produtos", "codigo_balanca", QString()); },
         [&] { estacao.Alterar("produtos", "codigo_balanca", QStringLiteral("123")); }},
        {"no catalogue", [&] { std::filesystem::remove(produtos); }, refazerProdutos},
        {"a corrupt catalogue", [&] { testsupport::WriteFile(produtos, std::string(4096, 'x')); }, refazerProdutos},
    };
    tela->FormActivate();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const size_t vistas = vigia.Vistas().size();
        std::filesystem::remove(estacao.trabalho / "cupom.txt");
        c.estragar();
        const stationtest::RegistroAvisos log;
        Vender(0.7);
        ASSERT_EQ(vigia.Vistas().size(), vistas + 1);
        const stationtest::JanelaVista relato = vigia.Vistas().back();
        EXPECT_FALSE(relato.Alerta);
        const std::string linhas = log.Texto();
        EXPECT_NE(linhas.find("Venda: " + relato.Texto + "\n"), std::string::npos) << linhas;
        EXPECT_EQ(linhas.find("Venda: "), linhas.rfind("Venda: ")) << "one line: " << linhas;
        EXPECT_EQ(estacao.Cupom(), "");
        EXPECT_TRUE(Esperando());
        EXPECT_EQ(Texto(tela->lbpeso1), "0,00000");

        // The goods stay: nothing is tried again.
        Espera();
        EXPECT_TRUE(Esperando());
        c.consertar();
        balanca.Peso(0);
        Espera();
        ASSERT_TRUE(tela->Timerbalanca.Enabled());
        Vender(0.7);
        EXPECT_EQ(vigia.Vistas().size(), vistas + 2);
        EXPECT_EQ(vigia.Vistas().back().Texto, kNaoEncontrada) << "sold";
        EXPECT_NE(estacao.Cupom().find("Valor Total: R$20,93 "), std::string::npos) << "0.7 kg at 29.90";
        balanca.Peso(0);
        Espera();
        ASSERT_TRUE(tela->Timerbalanca.Enabled());
    }
}

TEST_F(WeighingScreen, AScaleThatCannotBeActivatedAlertsAtEveryActivation) {
    estacao.Alterar("path", "NFCE_Balanca_Checkout_porta", QStringLiteral("/dev/estacao-sem-balanca"));
    // The second alert is answered once the scale has been plugged in.
    antesDeFechar = [&] {
        if (vigia.Alertas() == 2) estacao.Alterar("path", "NFCE_Balanca_Checkout_porta", QString::fromStdString(balanca.Porta()));
    };
    tela->showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela->balanca.Ativo(); }, 10s));
    stationtest::EsperarAte([] { return false; }, 100ms);

    ASSERT_EQ(vigia.Vistas().size(), 2u);
    for (const auto& v : vigia.Vistas()) {
        EXPECT_TRUE(v.Alerta);
        EXPECT_EQ(v.Texto, kSemBalanca);
    }
    EXPECT_EQ(Texto(tela->aviso), "Aguardando pesagem da balança de checkout...Toledo");
    EXPECT_TRUE(tela->Timerbalanca.Enabled());
}

// No reply for longer than the limit since the last reply is said on the status line, in red and
// without a box, until the scale answers again; a scale that cannot be reached at all counts as one
// that does not reply.
TEST_F(WeighingScreen, AScaleSilentForLongerThanTheLimitIsSaidOnTheStatusLine) {
    const std::string aguardando = "Aguardando pesagem da balança de checkout...Toledo";
    const QColor verde(0, 128, 0);
    const QColor vermelho(255, 0, 0);
    tela->ciclo.limiteSemResposta = 0ms;  // any silence after a reply is past it
    tela->FormActivate();
    struct Passo {
        scalesim::Leitura leitura;
        const char* lbpeso;
        const std::string& aviso;
        QColor cor;
    } passos[] = {
        {Kg(1.0), "1,000", aguardando, verde},
        {stationtest::Silencio(), "Estabilizando", kSemBalanca, vermelho},
        {stationtest::Silencio(), "Estabilizando", kSemBalanca, vermelho},
        {Instavel(), "Estabilizando", aguardando, verde},  // an answer
        {stationtest::Silencio(), "Estabilizando", kSemBalanca, vermelho},
        {Kg(1.2), "1,200", aguardando, verde},
    };
    int n = 0;
    for (const auto& p : passos) {
        SCOPED_TRACE("reading " + std::to_string(++n));
        Pesar(p.leitura);
        EXPECT_EQ(Texto(tela->lbpeso), p.lbpeso);
        EXPECT_EQ(Texto(tela->aviso), p.aviso);
        EXPECT_EQ(tela->aviso.palette().color(QPalette::WindowText), p.cor);
    }
    EXPECT_TRUE(vigia.Vistas().empty());

    // Sold, then the scale is unplugged: its last weight must not stay on screen.
    Vender(1.0);
    ASSERT_EQ(Recibos(), 1);
    EXPECT_EQ(Texto(tela->lbpeso), "1,000");
    estacao.Alterar("path", "NFCE_Balanca_Checkout_porta", QStringLiteral("/dev/estacao-sem-balanca"));
    tela->FormActivate();
    ASSERT_EQ(vigia.Alertas(), 1);
    Pesagem();
    EXPECT_EQ(Texto(tela->lbpeso), "Estabilizando");
    EXPECT_EQ(Texto(tela->aviso), kSemBalanca);
}

// A reading that fails at every tick (the scale unplugged) is logged when the failure starts and when
// its text changes, and its end with how long it lasted; the tick ends without a box.
TEST_F(WeighingScreen, AReadingThatFailsIsLoggedWhenItStartsChangesAndEnds) {
    estacao.Alterar("path", "NFCE_Balanca_Checkout_porta", QStringLiteral("/dev/estacao-sem-balanca"));
    tela->FormActivate();
    ASSERT_EQ(vigia.Alertas(), 1) << "the scale cannot be activated";
    const stationtest::RegistroAvisos log;
    const auto linhas = [&] {
        const std::string t = log.Texto();
        std::vector<std::string> l;
        for (size_t i = 0, f; (f = t.find('\n', i)) != std::string::npos; i = f + 1) l.push_back(t.substr(i, f - i));
        return l;
    };
    for (int i = 0; i < 3; ++i) Pesagem();
    ASSERT_EQ(linhas().size(), 1u) << log.Texto();
    EXPECT_TRUE(linhas()[0].starts_with("Leitura da balança: ")) << linhas()[0];
    EXPECT_NE(linhas()[0].find("/dev/estacao-sem-balanca:"), std::string::npos) << linhas()[0];

    tela->balanca.SetPorta("/dev/estacao-sem-balanca-2");  // another message
    for (int i = 0; i < 2; ++i) Pesagem();
    ASSERT_EQ(linhas().size(), 2u) << log.Texto();
    EXPECT_NE(linhas()[1].find("/dev/estacao-sem-balanca-2"), std::string::npos) << linhas()[1];

    tela->balanca.SetPorta(balanca.Porta());
    for (int i = 0; i < 2; ++i) Pesagem();
    ASSERT_EQ(linhas().size(), 3u) << log.Texto();
    const std::string fim = linhas()[2];
    const std::string inicio = "Leitura da balança: a falha terminou após ";
    ASSERT_TRUE(fim.starts_with(inicio) && fim.ends_with(" s")) << fim;
    const std::string segundos = fim.substr(inicio.size(), fim.size() - inicio.size() - 2);
    EXPECT_EQ(segundos.find_first_not_of("0123456789,"), std::string::npos) << fim;
    EXPECT_EQ(segundos.size() - segundos.find(','), 2u) << "one decimal: " << fim;

    EXPECT_EQ(vigia.Vistas().size(), 1u) << "no box for them";
    EXPECT_TRUE(tela->Timerbalanca.Enabled());
}

TEST_F(WeighingScreen, AnActivationErrorIsReportedOnce) {
    estacao.Alterar("path", "NFCE_Balanca_Checkout_porta_Baud", QVariant());
    antesDeFechar = [&] {
        if (vigia.Vistas().size() > 3) tela->hide();  // a report that keeps coming back: stop it here
    };
    tela->showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return vigia.Relatos() >= 1; }, 5s));
    // Closing the report gives the activation back without running the activation again.
    stationtest::EsperarAte([] { return false; }, 300ms);
    ASSERT_EQ(vigia.Vistas().size(), 1u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
    EXPECT_TRUE(tela->isActiveWindow());
}

TEST_F(WeighingScreen, EscEndsTheProgramAlsoDuringTheWait) {
    tela->showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela->balanca.Ativo(); }, 5s)) << "activated on show";
    Vender(0.535);
    ASSERT_EQ(Recibos(), 1);
    // The message of the missing queue gave the activation back: the screen still waits.
    stationtest::EsperarAte([] { return false; }, 100ms);
    ASSERT_TRUE(Esperando());

    QTimer::singleShot(0, [&] { stationtest::VigiaModais::Tecla(tela.get(), Qt::Key_Escape); });
    QTimer limite;  // bounds the test should the loop not end
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limite.start(5000);
    EXPECT_EQ(QApplication::exec(), 0) << "the event loop ends with the main window";
    EXPECT_FALSE(tela->isVisible());
    EXPECT_FALSE(tela->Timerbalanca.Enabled());
    EXPECT_FALSE(tela->balanca.Ativo());
    EXPECT_EQ(tela->ciclo.peso_lido_da_balanca, 0);
}

}  // namespace
