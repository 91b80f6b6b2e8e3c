// The application object: the standard error report for handlers that fail, the Qt-backed driver
// timers, the event hook of the memory trim, and the event loop that ends with the main window.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/FrmPesagem.h"
#include "station/QtTimer.h"
#include "station/RelatoErro.h"
#include "station/Uteis.h"
#include "station/tests/Apoio.h"
#include "station/tests/Avisos.h"

using namespace station;
using namespace std::chrono_literals;

namespace {

// The reports seen, sorted.
std::vector<std::string> Textos(const stationtest::VigiaModais& vigia) {
    std::vector<std::string> textos;
    for (const auto& v : vigia.Vistas()) {
        EXPECT_FALSE(v.Alerta);
        textos.push_back(v.Texto);
    }
    std::sort(textos.begin(), textos.end());
    return textos;
}

bool ChegouAoUltimoRecurso(const stationtest::RegistroAvisos& log) {
    return log.Texto().find("Erro fora dos handlers da estação") != std::string::npos;
}

// A timer tick, a slot and a creation handler of the station fail: each is reported from inside the
// handler, and nothing crosses Qt's frames to the application's last net.
TEST(Application, TheStationsHandlersReportTheirOwnErrors) {
    stationtest::App();
    const stationtest::RegistroAvisos log;
    stationtest::VigiaModais vigia;
    QtTimer tique;
    tique.OnTimer = [&] {
        tique.SetEnabled(false);
        throw std::runtime_error("tique falhou");
    };
    tique.SetInterval(1);
    tique.SetEnabled(true);
    QTimer sinal;
    sinal.setSingleShot(true);
    QObject::connect(&sinal, &QTimer::timeout, Protegido([] { throw std::runtime_error("slot falhou"); }));
    sinal.start(0);
    QTimer::singleShot(0, [] { ProtegerHandler([] { throw std::logic_error("criação falhou"); }); });

    ASSERT_TRUE(stationtest::EsperarAte([&] { return vigia.Vistas().size() >= 3; }, 5s));
    stationtest::EsperarAte([] { return false; }, 50ms);
    EXPECT_EQ(Textos(vigia), (std::vector<std::string>{"criação falhou", "slot falhou", "tique falhou"}));
    EXPECT_FALSE(ChegouAoUltimoRecurso(log));
}

// What a handler outside the station lets out is still reported, logged as having escaped, and the
// event loop goes on.
TEST(Application, TheLastNetReportsWhatEscapesAHandler) {
    stationtest::App();
    const stationtest::RegistroAvisos log;
    stationtest::VigiaModais vigia;
    QTimer::singleShot(0, [] { throw std::runtime_error("tique falhou"); });
    bool depois = false;
    QTimer::singleShot(50, [&] { depois = true; });
    ASSERT_TRUE(stationtest::EsperarAte([&] { return depois; }, 5s));
    EXPECT_EQ(Textos(vigia), std::vector<std::string>{"tique falhou"});
    EXPECT_TRUE(ChegouAoUltimoRecurso(log));
}

// An error's text may carry one from outside (a print service's, a device's, a server's): the box and
// the log name its control characters, and keep its letters and the line feed with which the
// system's own messages break their lines, whichever way the error is reported. The box shows what
// looks like markup as it is.
TEST(Application, AnErrorsControlCharactersAreNamedInTheBoxAndTheLog) {
    stationtest::App();
    const char* const texto = "Erro ao imprimir na fila recibos: A\x1B[2J\x07 <b>ação</b>\xFF\r\nfim";
    const std::string nomeado = "Erro ao imprimir na fila recibos: A[ESC][2J[7] <b>ação</b>[255][CR]\nfim";
    struct Caso {
        const char* nome;
        std::function<void()> falha;
        const char* linha;  // how the log's line begins
    } casos[] = {
        {"a station's handler", [&] { ProtegerHandler([&] { throw std::runtime_error(texto); }); }, "Erro: "},
        {"the last net", [&] { throw std::runtime_error(texto); }, "Erro fora dos handlers da estação: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const stationtest::RegistroAvisos log;
        stationtest::VigiaModais vigia;
        QTimer::singleShot(0, c.falha);
        ASSERT_TRUE(stationtest::EsperarAte([&] { return !vigia.Vistas().empty(); }, 5s));
        EXPECT_EQ(Textos(vigia), std::vector<std::string>{nomeado});
        EXPECT_TRUE(vigia.Vistas()[0].Simples) << "the box may show the text as markup";
        EXPECT_NE(log.Texto().find(c.linha + nomeado + "\n"), std::string::npos) << log.Texto();
    }
}

TEST(QtTimer, TicksOnlyWhenEnabledWithAPositiveInterval) {
    stationtest::App();
    auto timer = perif::CriarTimer();
    ASSERT_NE(dynamic_cast<QtTimer*>(timer.get()), nullptr) << "the application installs the Qt timers";
    int tiques = 0;
    timer->OnTimer = [&] { ++tiques; };

    timer->SetInterval(0);
    timer->SetEnabled(true);
    EXPECT_FALSE(stationtest::EsperarAte([&] { return tiques > 0; }, 100ms)) << "an interval of 0 never fires";
    timer->SetInterval(-5);
    EXPECT_FALSE(stationtest::EsperarAte([&] { return tiques > 0; }, 50ms));
    EXPECT_EQ(timer->Interval(), -5);

    timer->SetInterval(10);
    EXPECT_TRUE(stationtest::EsperarAte([&] { return tiques >= 3; }, 2s));
    timer->SetEnabled(false);
    const int parado = tiques;
    stationtest::EsperarAte([] { return false; }, 60ms);
    EXPECT_EQ(tiques, parado);
}

TEST(QtTimer, AFailingTickIsReportedAndTheTimerGoesOn) {
    stationtest::App();
    stationtest::VigiaModais vigia;
    QtTimer timer;
    int tiques = 0;
    timer.OnTimer = [&] {
        if (++tiques == 1) throw std::runtime_error("porta fechada");
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tiques >= 3; }, 5s));
    ASSERT_GE(vigia.Vistas().size(), 1u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, "porta fechada");
}

TEST(Application, MemoryTrimRunsPendingEvents) {
    stationtest::App();
    bool rodou = false;
    QTimer::singleShot(0, [&] { rodou = true; });
    LiberarMemoria();
    EXPECT_TRUE(rodou);
}

TEST(Application, RunsUntilTheMainWindowCloses) {
    stationtest::App();
    stationtest::DiretorioTrabalho trabalho;
    TOpcoesDemo opcoes;
    opcoes.ModeloBalanca = 0;  // no scale: whether a serial port exists here must not matter
    CriarDiretorioTrabalho(trabalho.Path(), opcoes);
    stationtest::VigiaModais vigia;
    TObjetosAplicacao objetos;
    objetos.Criar();
    ASSERT_NE(frmpesagem, nullptr);
    ASSERT_NE(frmaviso, nullptr);

    // The notice window closes and frees itself about a second after start-up; the program goes on.
    bool avisoLiberado = false;
    QTimer::singleShot(1500, [&] {
        avisoLiberado = frmaviso == nullptr;
        frmpesagem->close();
    });
    QTimer limite;  // bounds the test should the window not close
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limite.start(10000);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(objetos.Executar(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
    EXPECT_TRUE(avisoLiberado);
    EXPECT_TRUE(vigia.Vistas().empty());
}

}  // namespace
