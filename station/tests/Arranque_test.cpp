// Start-up faults, end to end: the station's application objects on their own tables, a scale played
// on a pseudo-terminal and the weighing screen's timers. Whatever start-up reported, the screen is
// activated when it is first shown and weighs once the cause is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/FrmPesagem.h"
#include "station/Tabelas.h"
#include "station/tests/EstacaoTeste.h"

namespace {

using namespace std::chrono_literals;
using namespace station;

const char* const kNaoEncontrada = "Impressora não encontrada";

// Table `sistema` of the demonstration shop without field `nome`.
void SistemaSemCampo(const TOpcoesDemo& o, const std::string& nome) {
    std::vector<TDefCampo> campos;
    for (const TDefCampo& c : CamposSistema)
        if (c.Nome != nome) campos.push_back(c);
    std::vector<TLinha> linhas = LinhasSistemaDemo(o);
    for (TLinha& l : linhas) std::erase_if(l, [&](const auto& par) { return par.first == nome; });
    CriarArquivoTabela(o.Dados, "sistema", campos, linhas);
}

class StartUp : public ::testing::Test {
protected:
    StartUp() {
        stationtest::App();
        o.Intervalo = 50;
        o.Dados = trabalho / "dados";
        CriarDiretorioTrabalho(trabalho.Path(), o);
    }

    void MendarSistema() { CriarArquivoTabela(o.Dados, "sistema", CamposSistema, LinhasSistemaDemo(o)); }

    // Creates the application objects, shows the weighing screen and waits until it asks the scale.
    Tfrmpesagem& Iniciar() {
        objetos.Criar();
        EXPECT_NE(frmpesagem, nullptr);
        Tfrmpesagem& tela = *frmpesagem;
        tela.showMaximized();
        EXPECT_TRUE(stationtest::EsperarAte([&] { return tela.balanca.Ativo(); }, 5s)) << "activated when first shown";
        EXPECT_EQ(tela.aviso.text().toStdString(), "Aguardando pesagem da balança de checkout...Toledo");
        const int pedidos = balanca.Pedidos();
        EXPECT_TRUE(stationtest::EsperarAte([&] { return balanca.Pedidos() > pedidos; }, 5s)) << "the scale is asked";
        return tela;
    }

    // Goods of 0.535 kg on the scale until the screen waits; then they are lifted.
    void Pesar(Tfrmpesagem& tela) {
        balanca.Peso(0.535);
        ASSERT_TRUE(stationtest::EsperarAte([&] { return tela.Timerespera.Enabled(); }, 10s)) << "weighed";
        balanca.Peso(0);
        ASSERT_TRUE(stationtest::EsperarAte([&] { return tela.Timerbalanca.Enabled(); }, 10s)) << "the wait ends";
    }

    // 0.535 kg at 29.90 per kilogram, with the barcode of the shop's mask.
    void ConferirCupom() const {
        const std::string cupom = testsupport::ReadFile(trabalho / "cupom.txt");
        EXPECT_NE(cupom.find("Valor Total: R$16 "), std::string::npos);
        EXPECT_NE(cupom.find("2000123016009"), std::string::npos) << "the barcode from the mended shop's mask";
    }

    stationtest::BalancaSimulada balanca;
    stationtest::DiretorioTrabalho trabalho;
    TOpcoesDemo o = stationtest::Opcoes(balanca.Porta());
    TObjetosAplicacao objetos;
};

TEST_F(StartUp, AReportBeforeTheWindowIsShownLeavesItsFirstActivation) {
    SistemaSemCampo(o, "uf");
    // The report of the missing field is answered once the table has been mended.
    stationtest::VigiaModais vigia([&](QWidget* janela) {
        if (vigia.Vistas().size() == 1) MendarSistema();
        stationtest::VigiaModais::Tecla(janela, Qt::Key_Escape);
    });
    objetos.Criar();
    ASSERT_EQ(vigia.Vistas().size(), 1u) << "the report comes before the window is shown";
    EXPECT_EQ(vigia.Vistas()[0].Texto, "Field 'uf' not found");

    Tfrmpesagem& tela = Iniciar();
    Pesar(tela);
    ConferirCupom();
    ASSERT_EQ(vigia.Vistas().size(), 2u);
    EXPECT_EQ(vigia.Vistas()[1].Texto, kNaoEncontrada) << "the receipt went to the missing print queue";
    tela.close();
}

// Without the shop table the screen is still shown and weighs; the sale fails once, with the
// standard report, and the next goods after the table is back sell.
TEST_F(StartUp, WithoutTheShopTableTheScreenWeighsAndSellsOnceItIsBack) {
    std::filesystem::remove(o.Dados / "sistema.db");
    stationtest::VigiaModais vigia;
    Tfrmpesagem& tela = Iniciar();
    EXPECT_TRUE(tela.isVisible());
    Pesar(tela);
    ASSERT_EQ(vigia.Vistas().size(), 2u);
    for (const auto& v : vigia.Vistas()) EXPECT_EQ(v.Texto, "Table 'sistema' does not exist");

    MendarSistema();
    Pesar(tela);
    ConferirCupom();
    ASSERT_EQ(vigia.Vistas().size(), 3u);
    EXPECT_EQ(vigia.Vistas()[2].Texto, kNaoEncontrada);
    tela.close();
}

// A path.db that the station's user may not read (written by another user): the first box names the
// file, the second says that the shop table is not there, since without the settings the data are
// looked for in the working directory; the station never weighs until it starts on a readable file.
TEST_F(StartUp, APathDbItMayNotReadLeavesTwoBoxesAndNoSale) {
    const auto path = trabalho / "path.db";
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const testsupport::FilePermissionsApply comoUsuario;
    stationtest::VigiaModais vigia;
    objetos.Criar();
    ASSERT_NE(frmpesagem, nullptr);
    Tfrmpesagem& tela = *frmpesagem;
    tela.showMaximized();
    balanca.Peso(0.535);
    // Many of the weighing timer's intervals: long enough to weigh twice over, were it weighing.
    stationtest::EsperarAte([] { return false; }, 3s);
    ASSERT_EQ(vigia.Vistas().size(), 2u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, "Table 'path' cannot be read from " + path.string() + ": Permission denied");
    EXPECT_EQ(vigia.Vistas()[1].Texto, "Table 'sistema' does not exist");
    EXPECT_EQ(balanca.Pedidos(), 0) << "the scale is never asked";
    EXPECT_FALSE(std::filesystem::exists(trabalho / "cupom.txt"));
    tela.close();
}

}  // namespace
