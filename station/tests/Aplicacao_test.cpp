// The application object: the standard error report for handlers that fail, the Qt-backed driver
// timers, the event hook of the memory trim, and the event loop that ends with the main window.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>

#include <chrono>
#include <stdexcept>

#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/FrmPesagem.h"
#include "station/QtTimer.h"
#include "station/RelatoErro.h"
#include "station/Uteis.h"
#include "station/tests/Apoio.h"

using namespace station;
using namespace std::chrono_literals;

namespace {

class TeclaQueFalha : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("tecla falhou"); }
};

TEST(Aplicativo, ErrorsEscapingHandlersAreReportedAndTheLoopGoesOn) {
    apoio::App();
    apoio::VigiaModais vigia;
    TeclaQueFalha janela;

    QTimer::singleShot(0, [] { throw std::runtime_error("tique falhou"); });
    QCoreApplication::postEvent(&janela, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    QTimer::singleShot(0, [] { ProtegerHandler([] { throw std::logic_error("criação falhou"); }); });
    bool depois = false;
    QTimer::singleShot(50, [&] { depois = true; });

    ASSERT_TRUE(apoio::EsperarAte([&] { return depois; }, 5s));
    ASSERT_EQ(vigia.Vistas().size(), 3u);
    std::vector<std::string> textos;
    for (const auto& v : vigia.Vistas()) {
        EXPECT_FALSE(v.Alerta);
        textos.push_back(v.Texto);
    }
    std::sort(textos.begin(), textos.end());
    EXPECT_EQ(textos, (std::vector<std::string>{"criação falhou", "tecla falhou", "tique falhou"}));
}

TEST(QtTimer, TicksOnlyWhenEnabledWithAPositiveInterval) {
    apoio::App();
    auto timer = perif::CriarTimer();
    ASSERT_NE(dynamic_cast<QtTimer*>(timer.get()), nullptr) << "the application installs the Qt timers";
    int tiques = 0;
    timer->OnTimer = [&] { ++tiques; };

    timer->SetInterval(0);
    timer->SetEnabled(true);
    EXPECT_FALSE(apoio::EsperarAte([&] { return tiques > 0; }, 100ms)) << "an interval of 0 never fires";
    timer->SetInterval(-5);
    EXPECT_FALSE(apoio::EsperarAte([&] { return tiques > 0; }, 50ms));
    EXPECT_EQ(timer->Interval(), -5);

    timer->SetInterval(10);
    EXPECT_TRUE(apoio::EsperarAte([&] { return tiques >= 3; }, 2s));
    timer->SetEnabled(false);
    const int parado = tiques;
    apoio::EsperarAte([] { return false; }, 60ms);
    EXPECT_EQ(tiques, parado);
}

TEST(QtTimer, AFailingTickIsReportedAndTheTimerGoesOn) {
    apoio::App();
    apoio::VigiaModais vigia;
    QtTimer timer;
    int tiques = 0;
    timer.OnTimer = [&] {
        if (++tiques == 1) throw std::runtime_error("porta fechada");
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    ASSERT_TRUE(apoio::EsperarAte([&] { return tiques >= 3; }, 5s));
    ASSERT_GE(vigia.Vistas().size(), 1u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, "porta fechada");
}

TEST(Aplicativo, MemoryTrimRunsPendingEvents) {
    apoio::App();
    bool rodou = false;
    QTimer::singleShot(0, [&] { rodou = true; });
    LiberarMemoria();
    EXPECT_TRUE(rodou);
}

TEST(Aplicativo, RunsUntilTheMainWindowCloses) {
    apoio::App();
    apoio::DiretorioTrabalho trabalho;
    TOpcoesDemo opcoes;
    opcoes.ModeloBalanca = 0;  // no scale: whether a serial port exists here must not matter
    CriarDiretorioTrabalho(trabalho.Path(), opcoes);
    apoio::VigiaModais vigia;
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
