// The whole station, end to end: start-up on demonstration tables, the scale simulator program on a
// pseudo-terminal, and a raw CUPS queue whose printer is a listener of the test. Goods put on the
// simulated scale come out of the printer as one receipt; lifted and put back, as a second one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scale/tests/Processo.h"
#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/FrmPesagem.h"
#include "station/tests/Apoio.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

int Rodar(const std::string& comando) {
    return std::system((comando + " >/dev/null 2>&1").c_str());
}

int Contar(const std::string& texto, const std::string& trecho) {
    int n = 0;
    for (size_t i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + trecho.size())) ++n;
    return n;
}

class Estacao : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SERVICE("STATION_TEST_CUPS");
        static std::atomic<int> n{0};
        fila = "wspesagem_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
        const std::string cmd = "lpadmin -p " + fila + " -E -v socket://127.0.0.1:" + std::to_string(impressora.Port());
        ASSERT_EQ(Rodar(cmd), 0) << cmd;
        criada = true;
        stationtest::App();
    }
    void TearDown() override {
        if (criada) Rodar("lpadmin -x " + fila);
    }

    std::string fila;
    testsupport::LoopbackListener impressora;
    bool criada = false;
};

TEST_F(Estacao, GoodsOnTheScaleComeOutOfThePrinterOnce) {
    stationtest::DiretorioTrabalho trabalho;
    const auto porta = trabalho / "balanca";
    station::TOpcoesDemo o;
    o.ModeloBalanca = 2;  // Toledo
    o.PortaBalanca = porta.string();
    o.Intervalo = 100;
    o.ModeloImpressora = "4";  // ESC/POS
    o.Fila = fila;
    o.Mascara = "2CCCCC0PPPPPD";  // the weight in the barcode
    station::CriarDiretorioTrabalho(trabalho.Path(), o);

    scaletest::Processo simulador(SCALE_SIMULATOR, {"--model", "2", "--link", porta.string()});
    ASSERT_NE(simulador.Linha(), "") << "the simulator's terminal";
    ASSERT_TRUE(std::filesystem::is_symlink(porta));

    stationtest::VigiaModais vigia;
    station::TObjetosAplicacao objetos;
    objetos.Criar();
    ASSERT_NE(station::frmpesagem, nullptr);
    station::Tfrmpesagem& tela = *station::frmpesagem;
    tela.showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela.balanca.Ativo(); }, 5s)) << "activated on show";

    simulador.Escrever("0.535\n");
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela.Timerespera.Enabled(); }, 15s)) << "sold";
    ASSERT_TRUE(impressora.WaitForClosedConnections(1, 20s)) << "printed";
    const std::string recibo = impressora.Received();
    EXPECT_EQ(recibo, testsupport::ReadFile(trabalho / "cupom.txt")) << "the receipt's bytes, unchanged";
    EXPECT_EQ(Contar(recibo, "COMPROVANTE DE PESAGEM"), 1);
    // 0.535 kg (54 hundredths in the barcode) at 29.90 per kilogram: 16.00
    EXPECT_EQ(Contar(recibo, "\x1D\x6B\x43\x0C" "200123000054"), 1) << "EAN-13 of 12 digits; the printer adds the check digit";
    EXPECT_EQ(Contar(recibo, "\x1B\x21\x20" "2001230000547" "\x1B\x21\x00"s), 1);
    EXPECT_EQ(Contar(recibo, "\x1B\x21\x20" "Valor KG: R$29,9 " "\x1B\x21\x00"s), 1);
    EXPECT_EQ(Contar(recibo, "\x1B\x21\x20" "Valor Total: R$16 " "\x1B\x21\x00"s), 1);

    // The goods stay through two wait ticks: nothing more is printed.
    stationtest::EsperarAte([] { return false; }, 2500ms);
    EXPECT_EQ(impressora.Connections(), 1);
    EXPECT_TRUE(tela.Timerespera.Enabled());

    simulador.Escrever("0\n");
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela.Timerbalanca.Enabled(); }, 5s)) << "the wait ends";
    simulador.Escrever("0.535\n");
    ASSERT_TRUE(stationtest::EsperarAte([&] { return Contar(impressora.Received(), "COMPROVANTE DE PESAGEM") == 2; }, 20s));
    EXPECT_TRUE(impressora.WaitForClosedConnections(2, 10s));
    EXPECT_EQ(impressora.Received(), recibo + recibo);
    EXPECT_TRUE(vigia.Vistas().empty());

    tela.close();
}

}  // namespace
