// The alert window on an offscreen display with two screens, 1366 and 1365 pixels wide: its keys
// per type, the countdown, the label that grows with carriage returns, the narrow layout.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScreen>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "station/Aplicacao.h"
#include "station/FrmAlerta.h"
#include "station/tests/Apoio.h"

using namespace station;
using namespace std::chrono_literals;

namespace {

// Only width tells the two configured screens apart, so a match on 1366 or 1365 is enough; nullptr
// when the platform made no screen of that width.
QScreen* Tela(int largura) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().width() == largura) return s;
    return nullptr;
}

class AlertWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the file name keeps test processes that run at once from sharing one
        // screen file.
        const std::string config = (std::filesystem::temp_directory_path() /
                                    ("station-alert-screens-" + std::to_string(::getpid()) + ".json"))
                                       .string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the application is created from the file.
        std::ofstream(config) << R"({"screens":[)"
                                 R"({"name":"wide","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},)"
                                 R"({"name":"narrow","x":1366,"y":0,"width":1365,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
        stationtest::App("offscreen:configfile=" + config);
        // The platform has read it when the application was created.
        std::filesystem::remove(config);
    }

    // Shows `janela` modally as the current alert; `acao` answers it once it is up. Bounded: any
    // modal window still open after 5 s is closed.
    static int Mostrar(Tfrmalerta& janela, stationtest::VigiaModais::Acao acao) {
        Tfrmalerta* const anterior = frmalerta;
        frmalerta = &janela;
        // Made before exec so that it is already watching when the dialog appears; it goes out of
        // scope only after exec has returned.
        stationtest::VigiaModais vigia(std::move(acao));
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        limite.start(5000);
        const int resultado = janela.exec();
        // Putting the previous global back lets a later test, or an outer alert, find the pointer
        // as it was before this one.
        frmalerta = anterior;
        return resultado;
    }
};

TEST_F(AlertWindow, KeysPerType) {
    struct Caso {
        int tipo;
        int tecla;
        bool okVisivel;
        int escolha;
    };
    const Caso casos[] = {
        {0, Qt::Key_Return, false, 0}, {0, Qt::Key_Escape, false, 0}, {1, Qt::Key_Return, true, 1},
        {1, Qt::Key_Enter, true, 1},   {1, Qt::Key_Escape, true, 0},   {2, Qt::Key_Return, false, 0},
        {-1, Qt::Key_Return, true, 0},  // shown, but only type 1 maps Enter to OK
        {-1, Qt::Key_Escape, true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE("tipo " + std::to_string(c.tipo) + " key " + std::to_string(c.tecla));
        Tfrmalerta janela;
        janela.FormCreate();
        janela.tipo = c.tipo;
        // 7 is outside what the keys are expected to set, so a case that expects 0 shows that the
        // key wrote it rather than left it.
        janela.escolha = 7;
        bool okVisivel = false;
        const int resultado = Mostrar(janela, [&](QWidget* w) {
            okVisivel = janela.btok.isVisible();
            // The window is checked after F1 and before the tested key, so each case also proves
            // that an unlisted key leaves it open.
            stationtest::VigiaModais::Tecla(w, Qt::Key_F1);  // any other key does nothing
            EXPECT_TRUE(janela.isVisible());
            stationtest::VigiaModais::Tecla(w, c.tecla);
        });
        EXPECT_EQ(okVisivel, c.okVisivel);
        EXPECT_EQ(janela.escolha, c.escolha);
        // Rejected in every case, even type 1 with Enter where escolha becomes 1: the test reads
        // the answer from escolha, not from exec's result.
        EXPECT_EQ(resultado, QDialog::Rejected);
        EXPECT_FALSE(janela.isVisible());
    }
}

TEST_F(AlertWindow, OkButtonDoesNothingFromTypeTwoOn) {
    Tfrmalerta janela;
    janela.FormCreate();
    janela.tipo = 2;
    bool abertaAposOk = false;
    Mostrar(janela, [&](QWidget* w) {
        janela.btok.click();
        abertaAposOk = janela.isVisible();
        stationtest::VigiaModais::Tecla(w, Qt::Key_Escape);
    });
    EXPECT_TRUE(abertaAposOk);
    EXPECT_EQ(janela.escolha, 0);
}

TEST_F(AlertWindow, CountdownShowsWholeSecondsAndClosesWithOk) {
    Tfrmalerta janela;
    janela.FormCreate();
    janela.tipo = 1;
    // With a 3000 ms wait, the test expects only the captions "ENTER - OK" and then "OK (1)", and
    // an accept somewhere between 1.9 s and 3 s.
    janela.SetTempoEspera(3000);
    std::vector<std::string> legendas;
    QTimer leitor;
    QObject::connect(&leitor, &QTimer::timeout, [&] {
        const std::string l = janela.btok.text().toStdString();
        // Only a change of caption is recorded, so the vector lists each caption once and in
        // order, however many 20 ms polls see it.
        if (legendas.empty() || legendas.back() != l) legendas.push_back(l);
    });
    leitor.start(20);
    const auto inicio = std::chrono::steady_clock::now();
    const int resultado = Mostrar(janela, [](QWidget*) {});  // nobody touches it
    const auto duracao = std::chrono::steady_clock::now() - inicio;

    EXPECT_EQ(resultado, QDialog::Accepted);
    EXPECT_EQ(legendas, (std::vector<std::string>{"ENTER - OK", "OK (1)"}));
    EXPECT_GE(duracao, 1900ms);
    // The upper bound also shows that the countdown closed the window, since the 5 s limit in
    // Mostrar could not do it this early.
    EXPECT_LT(duracao, 3000ms);
}

TEST_F(AlertWindow, ShowAlertGrowsTheLabelByCarriageReturns) {
    struct Caso {
        const char* mensagem;
        int linhasExtras;
        const char* naTela;  // a carriage return, alone or before a line feed, breaks the line
    };
    const Caso casos[] = {
        {"Conexão com o Banco de dados não configurada!", 0, "Conexão com o Banco de dados não configurada!"},
        {"primeira\r\nsegunda\r\nterceira", 2, "primeira\nsegunda\nterceira"},
        {"primeira\rsegunda", 1, "primeira\nsegunda"},
        {"primeira\nsegunda", 0, "primeira\nsegunda"},  // only carriage returns count
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        int altura = 0;
        int alturaDeH = 0;
        std::string texto;
        // A new watcher for each case, so the single alert counted at the end belongs to that
        // case.
        stationtest::VigiaModais vigia([&](QWidget* w) {
            auto* alerta = qobject_cast<Tfrmalerta*>(w);
            ASSERT_NE(alerta, nullptr);
            altura = alerta->alerta1.height();
            alturaDeH = QFontMetrics(alerta->alerta1.font()).height();
            texto = alerta->alerta1.text().toStdString();
            stationtest::VigiaModais::Tecla(w, Qt::Key_Escape);
        });
        MostrarAlerta(c.mensagem, 0, 0);
        // Traced for "primeira\r\nsegunda\r\nterceira": two carriage returns give 38 + 2 × the
        // font's line height.
        EXPECT_EQ(altura, 38 + c.linhasExtras * alturaDeH);
        EXPECT_GT(alturaDeH, 0);
        EXPECT_EQ(texto, c.naTela);
        ASSERT_EQ(vigia.Alertas(), 1);
    }
}

TEST_F(AlertWindow, NarrowScreenLayout) {
    struct Caso {
        int larguraTela;
        int larguraJanela;
        int larguraRotulos;
        int larguraPainel;
        int xOk;
        int xVoltar;
        bool fonte12;
    };
    // One pixel of screen width switches the layout: 1366 keeps the wide window, 1247 pixels,
    // while 1365 gives 990 pixels and 12-point labels; the height is 204 in both.
    const Caso casos[] = {
        {1366, 1247, 1195, 1209, 819, 1026, false},
        {1365, 990, 932, 946, 556, 763, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.larguraTela);
        QScreen* tela = Tela(c.larguraTela);
        ASSERT_NE(tela, nullptr);
        QWidget principal;
        // The alert's parent is placed on the screen under test, so the only difference between
        // the two cases is the screen it sits on.
        principal.setScreen(tela);
        principal.setGeometry(QRect(tela->geometry().topLeft(), QSize(400, 300)));
        Tfrmalerta janela(&principal);
        janela.FormCreate();
        EXPECT_EQ(janela.width(), c.larguraJanela);
        EXPECT_EQ(janela.height(), 204);
        EXPECT_EQ(janela.alerta1.width(), c.larguraRotulos);
        EXPECT_EQ(janela.alerta2.width(), c.larguraRotulos);
        EXPECT_EQ(janela.painel.width(), c.larguraPainel);
        EXPECT_EQ(janela.btok.x(), c.xOk);
        EXPECT_EQ(janela.btcancela.x(), c.xVoltar);
        EXPECT_EQ(janela.alerta1.font().pointSize() == 12, c.fonte12);
        EXPECT_EQ(janela.alerta2.font().pointSize() == 12, c.fonte12);
    }
}

// An alert that a timer opens while another alert is up: each one's buttons close itself, and the
// global goes back to what it was.
TEST_F(AlertWindow, NestedAlertsCloseInTurn) {
    Tfrmalerta* const antes = frmalerta;
    std::vector<std::string> ordem;
    int vezesExterno = 0;
    stationtest::VigiaModais vigia([&](QWidget* w) {
        auto* alerta = qobject_cast<Tfrmalerta*>(w);
        ASSERT_NE(alerta, nullptr);
        const std::string texto = alerta->alerta1.text().toStdString();
        ordem.push_back(texto);
        // Only the first sighting of the outer alert opens the inner one. The zero-delay timer
        // opens it from the outer alert's own loop, not from inside this callback. The second
        // sighting, after the inner alert has closed, closes the outer one.
        if (texto == "externo" && ++vezesExterno == 1) {
            QTimer::singleShot(0, [] { MostrarAlerta("interno", 0, 0); });
            return;
        }
        stationtest::VigiaModais::Tecla(w, Qt::Key_Escape);
    });
    // Not single-shot: every 5 s it closes whatever modal window is on top, so no nesting level
    // can hang the test.
    QTimer limite;
    QObject::connect(&limite, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    limite.start(5000);
    MostrarAlerta("externo", 0, 0);
    EXPECT_EQ(ordem, (std::vector<std::string>{"externo", "interno", "externo"}));
    EXPECT_EQ(frmalerta, antes);
}

}  // namespace
