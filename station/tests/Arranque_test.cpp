// Start-up faults, end to end: the station's application objects on their own tables, a scale played
// on a pseudo-terminal and the weighing screen's timers. Whatever start-up reported, the screen is
// activated when it is first shown and weighs once the cause is gone.
#include <gtest/gtest.h>

#include <chrono>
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

TEST(StartUp, AReportBeforeTheWindowIsShownLeavesItsFirstActivation) {
    apoio::App();
    estacaoteste::BalancaSimulada balanca;
    apoio::DiretorioTrabalho trabalho;
    TOpcoesDemo o = estacaoteste::Opcoes(balanca.Porta());
    o.Intervalo = 50;
    o.Dados = trabalho / "dados";
    CriarDiretorioTrabalho(trabalho.Path(), o);
    SistemaSemCampo(o, "uf");

    // The report of the missing field is answered once the table has been mended.
    apoio::VigiaModais vigia([&](QWidget* janela) {
        if (vigia.Vistas().size() == 1) CriarArquivoTabela(o.Dados, "sistema", CamposSistema, LinhasSistemaDemo(o));
        apoio::VigiaModais::Tecla(janela, Qt::Key_Escape);
    });
    TObjetosAplicacao objetos;
    objetos.Criar();
    ASSERT_NE(frmpesagem, nullptr);
    ASSERT_EQ(vigia.Vistas().size(), 1u) << "the report comes before the window is shown";
    EXPECT_EQ(vigia.Vistas()[0].Texto, "Field 'uf' not found");

    Tfrmpesagem& tela = *frmpesagem;
    tela.showMaximized();
    ASSERT_TRUE(apoio::EsperarAte([&] { return tela.balanca.Ativo(); }, 5s)) << "activated when first shown";
    EXPECT_EQ(tela.aviso.text().toStdString(), "Aguardando pesagem da balança de checkout...Toledo");
    const int pedidos = balanca.Pedidos();
    ASSERT_TRUE(apoio::EsperarAte([&] { return balanca.Pedidos() > pedidos; }, 5s)) << "the scale is asked";

    balanca.Peso(0.535);
    ASSERT_TRUE(apoio::EsperarAte([&] { return tela.Timerespera.Enabled(); }, 10s)) << "sold";
    // 0.535 kg at 29.90 per kilogram
    const std::string cupom = testsupport::ReadFile(trabalho / "cupom.txt");
    EXPECT_NE(cupom.find("Valor Total: R$16 "), std::string::npos);
    EXPECT_NE(cupom.find("2000123016009"), std::string::npos) << "the barcode from the mended shop's mask";
    ASSERT_EQ(vigia.Vistas().size(), 2u);
    EXPECT_EQ(vigia.Vistas()[1].Texto, kNaoEncontrada) << "the receipt went to the missing print queue";
    tela.close();
}

}  // namespace
