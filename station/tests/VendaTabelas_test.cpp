// The sale on the station's tables: the products and the mask it reads, the lines it adds to the
// receipt, the extra text's folder, and the sales it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "posprinter/tests/BmpTeste.h"
#include "station/Banco.h"
#include "station/Venda.h"
#include "station/tests/EstacaoNaTela.h"
#include "station/tests/EstacaoTeste.h"

using namespace std::string_literals;

namespace {

using stationtest::Estacao;
using station::kMaiorPreco;

const std::string kTraco(40, '-');

struct Venda {
    Estacao estacao{stationtest::Opcoes("")};
    stationtest::VigiaModais vigia;  // no print queue: each receipt ends with "Impressora não encontrada"

    Venda() { estacao.tdm.tblsistema.Open(); }  // as the weighing screen opens it

    std::vector<std::string> Vender(double peso) {
        std::vector<std::string> linhas{"T1", "T2"};
        station::ExecutarVenda(linhas, 40, peso);
        return linhas;
    }
    void TextoAdicional(const std::filesystem::path& pasta, const std::string& texto) {
        std::filesystem::create_directories(pasta);
        testsupport::WriteFile(pasta / std::string(station::kArquivoTextoAdicional), texto);
    }
};

TEST(SaleOnTables, LinesOfTheReceiptPerProductMaskAndCap) {
    struct Caso {
        const char* nome;
        double peso;
        std::optional<int> codProdLivre;
        const char* mascara;
        std::vector<std::string> linhas;  // barcode, its digits, price per kilogram, total
    } casos[] = {
        {"0.535 kg at 29.90", 0.535, std::nullopt, "2CCCCCCTTTTTD",
         {"<ean13>200012301600</ean13>", "<e>2000123016009</e>", "<e>Valor KG: R$29,9 </e>", "<e>Valor Total: R$16 </e>"}},
        // 1.505 kg make 45.00: the fixed-price product's code and price go on the receipt
        {"capped", 1.505, 2, "2CCCCCCTTTTTD",
         {"<ean13>200045603990</ean13>", "<e>2000456039904</e>", "<e>Valor KG: R$39,9 </e>", "<e>Valor Total: R$39,9 </e>"}},
        {"below the fixed price", 0.669, 2, "2CCCCCCTTTTTD",
         {"<ean13>200012302000</ean13>", "<e>2000123020006</e>", "<e>Valor KG: R$29,9 </e>", "<e>Valor Total: R$20 </e>"}},
        {"weight in the barcode", 0.535, std::nullopt, "2CCCCC0PPPPPD",
         {"<ean13>200123000054</ean13>", "<e>2001230000547</e>", "<e>Valor KG: R$29,9 </e>", "<e>Valor Total: R$16 </e>"}},
        {"mask without D", 0.535, std::nullopt, "2CCCCCCTTTTT",
         {"<ean13></ean13>", "<e></e>", "<e>Valor KG: R$29,9 </e>", "<e>Valor Total: R$16 </e>"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Venda v;
        v.estacao.Alterar("sistema", "balanca_mascara_leitura", QString::fromLatin1(c.mascara));
        if (c.codProdLivre) v.estacao.Alterar("path", "Balanca_auto_codProdLivre", *c.codProdLivre);
        const std::vector<std::string> esperado{"T1", "T2", c.linhas[0], c.linhas[1], kTraco,
                                                c.linhas[2], c.linhas[3], kTraco, ""};
        EXPECT_EQ(v.Vender(c.peso), esperado);
        EXPECT_NE(v.estacao.Cupom(), "") << "printed";
        EXPECT_EQ(v.vigia.Vistas().size(), 1u);
    }
}

TEST(SaleOnTables, ExtraTextFromTheFileServerFolderElseTheDataFolder) {
    Venda v;
    const std::string dados = v.estacao.tdm.tblpath.Campo("dados").Texto();
    v.TextoAdicional(dados, "Volte sempre!\n");
    v.TextoAdicional(v.estacao.trabalho / "servidor", "Texto do servidor\r\nsegunda linha");

    EXPECT_EQ(v.Vender(0.535).back(), "Volte sempre!\r\n");
    v.estacao.Alterar("path", "Caminho_Servidor_de_Arquivos", QString::fromStdString((v.estacao.trabalho / "servidor").string()));
    EXPECT_EQ(v.Vender(0.535).back(), "Texto do servidor\r\nsegunda linha\r\n");
}

// The extra text of a local file is the shop's own: its images print, those named by a file too.
TEST(SaleOnTables, ExtraTextFromAFileKeepsItsImages) {
    Venda v;
    const auto logo = v.estacao.trabalho / "logo.bmp";
    testsupport::WriteFile(logo, printertest::Bmp(4, 1, 24, {}, {0x000000, 0x7F7F7F, 0x808080, 0xFFFFFF}));
    v.TextoAdicional(v.estacao.tdm.tblpath.Campo("dados").Texto(), "Volte <bmp>" + logo.string() + "</bmp>\n");
    v.Vender(0.535);
    // The ESC/POS raster command of its 4 x 1 dots, C0.
    EXPECT_NE(v.estacao.Cupom().find("\x1D(L\x0B\x00" "0p0\x01\x01" "1\x04\x00\x01\x00\xC0\x1D(L\x02\x00" "02"s),
              std::string::npos);
}

TEST(SaleOnTables, RefusedSalesPrintNothing) {
    enum Recusa { Conversao, ProdutoNaoEncontrado, ValorInvalido };
    const double infinito = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* tabela;
        const char* campo;
        QVariant valor;
        Recusa recusa;
        double peso = 0.535;
    } casos[] = {
        {"produtos", "codigo_balanca", QString(), Conversao},
        {"produtos", "codigo_balanca", QStringLiteral("12a"), Conversao},
        {"sistema", "balanca_mascara_leitura", QStringLiteral("2CCCCD"), Conversao},
        // A code that matches no product: no receipt priced from whichever row is current.
        {"path", "Balanca_auto_codProd", 99, ProdutoNaoEncontrado},
        {"path", "Balanca_auto_codProdLivre", 77, ProdutoNaoEncontrado},
        // Prices and weights that no whole number of cents can hold.
        {"produtos", "venda", infinito, ValorInvalido},
        {"produtos", "venda", -infinito, ValorInvalido},
        {"produtos", "venda", 1e300, ValorInvalido},
        {"produtos", "venda", kMaiorPreco * 1.01, ValorInvalido},
        {"path", "Balanca_auto_codProdLivre", 2, ValorInvalido, infinito},
        {"path", "Balanca_auto_codProdLivre", 2, ValorInvalido, std::nan("")},
        {"path", "Balanca_auto_codProdLivre", 2, ValorInvalido, 1e300},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tabela) + "." + c.campo + " = " + c.valor.toString().toStdString() +
                     ", weight " + std::to_string(c.peso));
        Venda v;
        v.estacao.Alterar(c.tabela, c.campo, c.valor);
        switch (c.recusa) {
            case Conversao: EXPECT_THROW(v.Vender(c.peso), station::EConvertError); break;
            case ProdutoNaoEncontrado: EXPECT_THROW(v.Vender(c.peso), station::EProdutoNaoEncontrado); break;
            case ValorInvalido: EXPECT_THROW(v.Vender(c.peso), station::EValorInvalido); break;
        }
        EXPECT_EQ(v.estacao.Cupom(), "");
        EXPECT_TRUE(v.vigia.Vistas().empty());
    }
}

// A catalogue file that is no database fails the sale with a message that names the file, and the
// box shows the text that the log gets.
TEST(SaleOnTables, ACatalogueThatIsNoDatabaseIsNamedInTheBoxAndTheLog) {
    stationtest::App();
    stationtest::BalancaSimulada balanca;
    stationtest::DiretorioTrabalho trabalho;
    station::TOpcoesDemo o = stationtest::Opcoes(balanca.Porta());
    o.Dados = trabalho / "dados";
    o.Intervalo = 50;
    station::CriarDiretorioTrabalho(trabalho.Path(), o);
    stationtest::EstacaoNaTela estacao(balanca);
    ASSERT_TRUE(estacao.Mostrar());

    const auto produtos = trabalho / "dados" / "produtos.db";
    testsupport::WriteFile(produtos, "not a database, a note left in its place");
    const stationtest::RegistroAvisos log;
    const std::string caixa = estacao.Pesar(0.7);
    EXPECT_EQ(caixa, "Table 'produtos' cannot be read from " + produtos.string() + ": it is not a database");
    stationtest::EsperarNoLog(log, caixa);
}

TEST(SaleOnTables, AnInvalidValueIsNamedInTheRefusal) {
    struct Caso {
        double vendaKg, peso;
        std::optional<double> vendaFixo;
        const char* mensagem;
    } casos[] = {
        {std::numeric_limits<double>::infinity(), 1, {}, "Preço por quilo inválido: inf"},
        {29.9, std::nan(""), {}, "Peso inválido: nan"},
        {29.9, 1, 1e300, "Preço fixo inválido: 1e+300"},
    };
    for (const auto& c : casos) {
        try {
            station::CalcularPreco(c.vendaKg, c.peso, c.vendaFixo);
            ADD_FAILURE() << c.mensagem;
        } catch (const station::EValorInvalido& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
}

}  // namespace
