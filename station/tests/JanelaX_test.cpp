// The station program on an X server of the test's own, as a shop starts it: with no window manager,
// with one started before it, at the same moment (as an autostart entry does at boot, several times)
// or later. Each time the window must be shown full size and painted, ask the scale (played on a
// pseudo-terminal with goods already on it), print the goods once through a raw CUPS queue, have the
// keyboard, and end on Esc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "station/Aparencia.h"
#include "station/CriarTabelas.h"
#include "station/tests/Apoio.h"
#include "station/tests/BalancaSimulada.h"
#include "station/tests/ServidorX.h"

namespace {

using namespace std::chrono_literals;
using stationtest::ServidorX;
using Variavel = stationtest::VariavelDeAmbiente;

int Rodar(const std::string& comando) {
    return std::system((comando + " >/dev/null 2>&1").c_str());
}

// Polls `pronto` (no event loop: the test has no window of its own here) until it holds or `limite`
// passes.
bool Aguardar(const std::function<bool()>& pronto, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!pronto()) {
        if (std::chrono::steady_clock::now() >= fim) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

enum class Gerenciador { Nenhum, Antes, JuntoCom, Depois };

class StationOnX : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SERVICE("STATION_TEST_CUPS");
        ASSERT_NE(stationtest::NoPath("Xvfb"), "") << "Xvfb is not installed";
        ASSERT_NE(stationtest::NoPath("openbox"), "") << "openbox is not installed";
        static std::atomic<int> n{0};
        fila_ = "wsjanela_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
        const std::string cmd = "lpadmin -p " + fila_ + " -E -v socket://127.0.0.1:" + std::to_string(impressora_.Port());
        ASSERT_EQ(Rodar(cmd), 0) << cmd;
        criada_ = true;
        stationtest::App();  // the tables are written with Qt SQL
    }
    void TearDown() override {
        if (criada_) Rodar("lpadmin -x " + fila_);
    }

    // One start of the station, the window manager started as `quando` says.
    void Experimentar(Gerenciador quando) {
        ServidorX x;
        const Variavel display("DISPLAY", x.Display());
        const Variavel plataforma("QT_QPA_PLATFORM", "xcb");
        // A bare X server has no session bus. Left to look for one on the display, the bus library
        // keeps a buffer that the leak checker of the sanitizer build reports when the station ends.
        const Variavel barramento("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        stationtest::BalancaSimulada balanca;
        balanca.Peso(0.535);
        stationtest::DiretorioTrabalho trabalho;  // the station's working directory too
        station::TOpcoesDemo o;
        o.ModeloBalanca = 2;  // Toledo
        o.PortaBalanca = balanca.Porta();
        o.Intervalo = 100;
        o.ModeloImpressora = "4";
        o.Fila = fila_;
        station::CriarDiretorioTrabalho(trabalho.Path(), o);
        const int recibos = impressora_.Connections();

        if (quando == Gerenciador::Antes) {
            x.IniciarGerenciador();
            ASSERT_TRUE(Aguardar([&] { return x.GerenciadorPronto(); }, 5s));
        }
        scaletest::Processo estacao(WEIGHING_STATION, {});
        if (quando == Gerenciador::JuntoCom) x.IniciarGerenciador();

        ASSERT_TRUE(impressora_.WaitForClosedConnections(recibos + 1, 10s)) << "printed";
        EXPECT_GT(balanca.Pedidos(), 0) << "the scale was asked";
        if (quando == Gerenciador::Depois) {
            x.IniciarGerenciador();
            ASSERT_TRUE(Aguardar([&] { return x.GerenciadorPronto(); }, 5s));
        }

        // Shown, full size (a window manager takes its title bar off the height), and painted.
        ServidorX::Janela janela;
        EXPECT_TRUE(Aguardar(
            [&] {
                janela = x.JanelaDaEstacao();
                return janela.visivel && janela.largura == ServidorX::kLargura && janela.altura > ServidorX::kAltura - 60;
            },
            5s))
            << "window " << janela.id << ": " << (janela.visivel ? "shown" : "not shown") << ", " << janela.largura << "x"
            << janela.altura;
        const uint32_t creme = station::kCreme.rgb() & 0xFFFFFF;
        std::optional<uint32_t> pixel;
        EXPECT_TRUE(Aguardar([&] { return (pixel = x.Pixel(janela.id, 10, 10)) == creme; }, 3s))
            << "the title panel's background: " << std::hex << pixel.value_or(0);

        // The goods stay on the scale through several weighing and wait ticks: printed once.
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(impressora_.Connections(), recibos + 1);

        // The keyboard reaches the window, and Esc ends the station.
        EXPECT_TRUE(Aguardar([&] { return x.Foco() == janela.id; }, 3s)) << "focus on " << x.Foco();
        x.Esc();
        EXPECT_EQ(estacao.Fim(5s), 0) << "Esc ends the station";
    }

    std::string fila_;
    testsupport::LoopbackListener impressora_;
    bool criada_ = false;
};

TEST_F(StationOnX, WithoutAWindowManager) {
    Experimentar(Gerenciador::Nenhum);
}

TEST_F(StationOnX, WithAWindowManagerStartedBefore) {
    Experimentar(Gerenciador::Antes);
}

// A window manager that starts while the station maps its window may lose that request.
TEST_F(StationOnX, WithAWindowManagerStartedAtTheSameMoment) {
    for (int tentativa = 1; tentativa <= 4; ++tentativa) {
        SCOPED_TRACE("try " + std::to_string(tentativa));
        Experimentar(Gerenciador::JuntoCom);
        if (HasFatalFailure()) return;
    }
}

TEST_F(StationOnX, WithAWindowManagerStartedLater) {
    Experimentar(Gerenciador::Depois);
}

}  // namespace
