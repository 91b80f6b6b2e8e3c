// Cheques printed by the ESC/POS generator into a file port: the load command, the page with every
// field at its bank's position, the layout fallbacks, a free text, and the failures after the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "posprinter/tests/EscPosTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using namespace std::chrono_literals;
using printertest::B;
using printertest::H;
using printertest::ImpressoraArquivo;

constexpr std::chrono::year_month_day k5DeMarco{std::chrono::year{2024}, std::chrono::March, std::chrono::day{5}};

// ESC 2, ESC t 2: the initialisation in front of the first send.
const std::string kInicializa = B("1B 32 1B 74 02");
// Page mode on, bottom to top, default spacing, region 0,0 540x858.
const std::string kPagina = B("1B 4C 1B 54 01 1B 32 1B 57 00 00 00 00 1C 02 5A 03");
// Print the page, leave page mode, form feed.
const std::string kFimPagina = B("1B 0C 1B 53 0C");

std::string CarregaCheque(const std::string& espera) {
    return B("1B 3D 01 1B 66 00 " + espera + " 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
}

class ChequeOnAFilePort : public ImpressoraArquivo {
protected:
    void SetUp() override {
        pp.SetModelo(perif::ppEscPosEpson);
        CapturarLog();
    }

    void Imprimir(int banco, double valor) {
        pp.Ativar();
        pp.ImprimirCheque(banco, valor, k5DeMarco, "João Silva", "São Paulo", "Ref. 12", false, 5);
        pp.Desativar();
    }

    bool Registrado(const std::string& linha) const {
        return std::find(log_.begin(), log_.end(), linha) != log_.end();
    }
};

TEST_F(ChequeOnAFilePort, EveryFieldAtItsBanksPosition) {
    pp.Ativar();
    pp.Buffer().Add("linha pendente");  // dropped: it does not belong on the cheque
    pp.ImprimirCheque(1, 1234.5, k5DeMarco, "João Silva", "São Paulo", "Ref. 12", false, 5);
    pp.Desativar();

    const std::string esperado =
        kInicializa + CarregaCheque("32") + kPagina +
        B("1B 24 73 02 1D 24 BA 00") + "#1.234,50#\n" +                                           // 43,63 -> 627,186
        B("1B 24 32 00 1D 24 CC 00") + "#mil duzentos e trinta e quatro reais e cinquenta centavos#\n" +  // 145,60
        B("1B 24 05 00 1D 24 29 01") + "Jo\xC6o Silva\n" +  // 165,45: right of the size counts as 1
        B("1B 24 31 01 1D 24 55 01") + "S\xC6o Paulo\n" +   // code page 850
        B("1B 24 DA 01 1D 24 55 01") + "05\n" +
        B("1B 24 2F 02 1D 24 55 01") + "Mar\x87o\n" +
        B("1B 24 06 03 1D 24 55 01") + "2024\n" +
        B("1B 24 05 00 1D 24 02 02") + "Ref. 12\n" +  // 165,10 -> 5,514
        kFimPagina;
    EXPECT_EQ(H(Conteudo()), H(esperado));
    EXPECT_TRUE(Registrado("ImprimirCheque( 1, 1234,5, 05/03/2024, João Silva, São Paulo, Ref. 12, NaoLerCMC7, 5 )"));

    // The page-mode region stays the cheque's.
    const perif::TPerifConfigModoPagina& mp = pp.ConfigModoPagina();
    EXPECT_EQ(mp.Direcao, perif::dirBaixoParaTopo);
    EXPECT_EQ(mp.Largura, 540);
    EXPECT_EQ(mp.Altura, 858);
}

TEST_F(ChequeOnAFilePort, BankWithoutLayoutUsesTheDefaultBank) {
    Imprimir(999, 10);
    // Bank 341's amount at 45,67.
    const std::string inicio = kInicializa + CarregaCheque("32") + kPagina + B("1B 24 67 02 1D 24 A1 00") + "#10,00#\n";
    EXPECT_EQ(H(Conteudo().substr(0, inicio.size())), H(inicio));
    EXPECT_TRUE(Registrado("   Banco 999 nao encontrado, usando Banco: 341"));
}

TEST_F(ChequeOnAFilePort, LayoutWithoutSizePrintsEveryFieldAtTheCorner) {
    testsupport::WriteFile(dir_ / "layout.ini", "[1]\nValor=43,63\nAno=17,38\n");
    pp.PosCheques().SetFileName((dir_ / "layout.ini").string());
    Imprimir(1, 1);
    EXPECT_EQ(perif::CountOccurrences(B("1B 24 05 00 1D 24 06 00"), Conteudo()), 8) << H(Conteudo());
}

TEST_F(ChequeOnAFilePort, WaitTimeInTheLoadCommand) {
    struct Caso {
        int Segundos;
        std::string Byte;  // tenths of a second
    };
    // A wait longer than the byte holds is the longest it holds, never a short one.
    const std::vector<Caso> casos = {
        {0, "00"}, {5, "32"}, {25, "FA"}, {26, "FF"}, {256, "FF"}, {261, "FF"}, {-1, "00"},
    };
    for (const Caso& c : casos) {
        pp.Ativar();
        pp.ImprimirTextoCheque(0, 0, "x", false, c.Segundos);
        pp.Desativar();
        EXPECT_EQ(H(Conteudo().substr(0, kInicializa.size() + 24)), H(kInicializa + CarregaCheque(c.Byte))) << c.Segundos;
    }
}

TEST_F(ChequeOnAFilePort, FreeTextOutsideTheBoundsIsRefusedBeforeSending) {
    const std::vector<std::pair<int, int>> pontos = {{-2147483647, 10}, {10, 5001}, {-5001, 0}};
    for (auto [x, y] : pontos) {
        pp.Ativar();
        printertest::EsperarErro([&] { pp.ImprimirTextoCheque(x, y, "x", false, 0); },
                                 "Coordenada do cheque fora do limite de -5000 a 5000: " + std::to_string(x) + "," +
                                     std::to_string(y));
        pp.Desativar();
        EXPECT_EQ(Conteudo(), "") << x << "," << y;
    }
    // The bounds themselves print: 5000 units from the size is 28250 dots across.
    pp.Ativar();
    pp.ImprimirTextoCheque(-4846, 93, "x", false, 0);
    pp.Desativar();
    EXPECT_EQ(H(Conteudo()), H(kInicializa + CarregaCheque("00") + kPagina + B("1B 24 5A 6E 1D 24 06 00") + "x\n" +
                               kFimPagina));
}

TEST_F(ChequeOnAFilePort, FreeTextAtAPosition) {
    pp.Ativar();
    pp.ImprimirTextoCheque(43, 63, "Pague <e>X</e> a\xE7\xE3o", false, 0);
    pp.Desativar();
    // Converted to the printer's code page and its tags translated; the size is the built-in one.
    EXPECT_EQ(H(Conteudo()), H(kInicializa + CarregaCheque("00") + kPagina + B("1B 24 73 02 1D 24 BA 00") + "Pague " +
                               B("1B 21 20") + "X" + B("1B 21 00") + " a\x87\xC6o\n" + kFimPagina));
    EXPECT_TRUE(Registrado("ImprimirTextoCheque( 43, 63, Pague <e>X</e> ação )"));
}

TEST_F(ChequeOnAFilePort, FailuresAfterTheLoadCommand) {
    struct Caso {
        const char* Nome;
        std::function<void()> Preparar;
        double Valor;
        std::string Mensagem;
    };
    const std::vector<Caso> casos = {
        {"amount with no words", [] {}, 1e12, "Valor acima do permitido"},
        {"no layout at all",
         [this] {
             pp.PosCheques().FindPosCheque(1, false);  // loaded, then emptied: it is not read again
             pp.PosCheques().Clear();
         },
         10, "Erro ao ler coordenadas do Banco: 1"},
    };
    for (const Caso& c : casos) {
        c.Preparar();
        pp.Ativar();
        try {
            pp.ImprimirCheque(1, c.Valor, k5DeMarco, "A", "B", "C", false, 5);
            ADD_FAILURE() << c.Nome;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.Mensagem) << c.Nome;
        }
        pp.Desativar();
        EXPECT_EQ(H(Conteudo()), H(kInicializa + CarregaCheque("32"))) << c.Nome;
    }
}

TEST_F(ChequeOnAFilePort, ChequeReadOnAFilePortRaisesBeforeSending) {
    pp.Ativar();
    try {
        pp.LerCMC7(true, 5);
        ADD_FAILURE() << "no exception";
    } catch (const perif::EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Leitura de Informações não disponível na porta: dtFile");
    }
    pp.Desativar();
    EXPECT_EQ(Conteudo(), "");
}

TEST_F(ChequeOnAFilePort, PlainTextModelSendsOnlyTheFieldTexts) {
    pp.SetModelo(perif::ppTexto);
    Imprimir(1, 2);
    // No page mode and no positions: the texts, one a line, and the form feed.
    EXPECT_EQ(Conteudo(), "#2,00#\n#dois reais#\nJo\xC6o Silva\nS\xC6o Paulo\n05\nMar\x87o\n2024\nRef. 12\n\f");
}

}  // namespace
