// The weighing receipt: the lines composed around the caller's (shop header, rules, cut) in tag mode
// and in profile mode, the bytes rendered into cupom.txt, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "posprinter/PerifPosPrinterClass.h"
#include "posprinter/tests/BmpTeste.h"
#include "station/Banco.h"
#include "station/Tabelas.h"
#include "station/Uteis.h"
#include "station/Venda.h"
#include "station/tests/EstacaoTeste.h"

using namespace std::string_literals;
using stationtest::Estacao;
using Linhas = std::vector<std::string>;

namespace {

// The message the operator is shown when the receipt has no print queue to go to. The tag-mode
// test expects it as the only modal seen.
const std::string kNaoEncontrada = "Impressora não encontrada";

// One change written into a table before a receipt is composed. The table is named by tabela and
// the column by campo. The changes of a case are applied in the order they are listed. A default
// QVariant is used where a case wants the field empty.
struct Ajuste {
    std::string tabela;
    std::string campo;
    QVariant valor;
};

// A whole receipt: initialisation, header, rule, the caller's lines, rule, empty line, cut.
Linhas Recibo(const std::string& inicializar, const Linhas& cabecalho, const std::string& regra,
              const Linhas& linhas, const std::string& corte) {
    // The initialisation always comes first, even when the header is empty. For example,
    // Recibo("</zera>", {}, "==", {"a"}, "</corte_total>") gives six lines: "</zera>", "==", "a",
    // "==", "" and "</corte_total>". The empty line before the cut is part of every expected
    // receipt.
    Linhas r{inicializar};
    r.insert(r.end(), cabecalho.begin(), cabecalho.end());
    r.push_back(regra);
    r.insert(r.end(), linhas.begin(), linhas.end());
    r.push_back(regra);
    r.push_back("");
    r.push_back(corte);
    return r;
}

// Compares each composed receipt line by line. Centred lines give any odd spare column to the
// left. For example, "Comércio de" has 11 characters in 20 columns, leaving 9 spare, so it gets 5
// spaces before and 4 after. "MERCADO MODELO" has 14 in 24 expanded columns, so it gets 5 and 5.
TEST(MontarComprovante, WholeReceiptsInTagAndProfileMode) {
    // The terminal line depends on the machine's name, so it is built at run time. It is neither
    // centred nor cut, as the 0-column case shows.
    const std::string terminal = "Terminal.:" + station::NomeComputador();
    const Linhas linhas{"<e>COMPROVANTE DE PESAGEM</e>", "linha do chamador"};
    // nome labels a failing case, ajustes are applied before composing, and cabecalho is passed to
    // MontarComprovante to ask for the shop header.
    struct Caso {
        const char* nome;
        std::vector<Ajuste> ajustes;
        bool cabecalho;
        Linhas esperado;
    } casos[] = {
        {"full header, 20 columns",
         {},
         true,
         Recibo("</zera>",
                {"<e>   MERCADO MODELO   </e>", "   Mercado Modelo   ", "     Comércio de    ", "   Alimentos Ltda   ",
                 " Rua das Flores, 100", "     - 01001-000    ", "       Centro       ", "    São Paulo SP    ",
                 "CNPJ.:12.345.678/000", "        1-95        ", "I.E. 110.042.490.114", " Fone:(11) 3333-4444",
                 "Email:contato@mercad", "   omodelo.com.br   ", terminal},
                std::string(20, '='), linhas, "</corte_total>")},
        {"short header",
         {{"path", "Nao_Fiscal_Modo_economico", true}},
         true,
         Recibo("</zera>", {"   MERCADO MODELO   ", "   Mercado Modelo   ", "     Comércio de    ", "   Alimentos Ltda   "},
                std::string(20, '='), linhas, "</corte_total>")},
        {"no header", {}, false, Recibo("</zera>", {}, std::string(20, '='), linhas, "</corte_total>")},
        {"columns 0: rules and centred lines are empty, the terminal line is not cut",
         {{"path", "Nao_Fiscal_Qtde_Colunas", QVariant()}},
         true,
         Recibo("</zera>", {"", "", "", "", "", "", "", "", "", terminal}, "", linhas, "</corte_total>")},
        {"profile 1: 48 columns, 24 expanded",
         {{"path", "NFCE_modelo_impressora_ESC_POS", "7"}},
         true,
         Recibo("\x1B@",
                {"\x1B! " "     MERCADO MODELO     " "\x1B!\0"s, "    Mercado Modelo Comércio de Alimentos Ltda   ",
                 "         Rua das Flores, 100 - 01001-000        ", "                     Centro                     ",
                 "                  São Paulo SP                  ",
                 " CNPJ.:12.345.678/0001-95   I.E. 110.042.490.114",
                 "               Fone:(11) 3333-4444              ",
                 "       Email:contato@mercadomodelo.com.br       ", terminal},
                std::string(48, '='), linhas, "\x1DVB\0"s)},
        {"a profile key with no row: no commands, 40 columns, 20 expanded",
         {{"path", "NFCE_modelo_impressora_ESC_POS", "7"}, {"path", "nfce_impressora_padrao", 99}},
         true,
         Recibo("",
                {"   MERCADO MODELO   ", "  Mercado Modelo Comércio de Alimentos  ", "                  Ltda                  ",
                 "     Rua das Flores, 100 - 01001-000    ", "                 Centro                 ",
                 "              São Paulo SP              ", "        CNPJ.:12.345.678/0001-95        ",
                 "          I.E. 110.042.490.114          ", "           Fone:(11) 3333-4444          ",
                 "   Email:contato@mercadomodelo.com.br   ", terminal},
                std::string(40, '='), linhas, "")},
        {"profile without a width, short header",
         {{"path", "NFCE_modelo_impressora_ESC_POS", "7"}, {"iescpos", "largura", QVariant()},
          {"path", "Nao_Fiscal_Modo_economico", true}},
         true,
         Recibo("\x1B@", {"", ""}, "", linhas, "\x1DVB\0"s)},
    };
    // Each case gets a fresh station, so the changes of one case never reach the next. Within a
    // case the order counts: the last case chooses the profile, then clears its width, then asks
    // for the short header.
    for (const auto& c : casos) {
        Estacao estacao;
        for (const auto& a : c.ajustes) estacao.Alterar(a.tabela, a.campo, a.valor);
        // The caller's lines are the same for every case, so the differences come only from the
        // settings and the header flag.
        EXPECT_EQ(estacao.tdmperif.MontarComprovante(linhas, c.cabecalho), c.esperado) << c.nome;
    }
}

// Each case checks a slice of the header starting at index linha. Index 1 is the trade name and
// index 9 is the demonstration shop's CNPJ line. The case names test a text that just fits the
// line against one that is a single character wider.
TEST(MontarComprovante, HeaderLinesAtTheirLimits) {
    struct Caso {
        const char* nome;
        std::vector<Ajuste> ajustes;
        size_t linha;  // 0 is the initialisation
        Linhas esperado;
    } casos[] = {
        // ESC/POS at 20 columns prints 10 in expanded font.
        {"trade name exactly as wide as the expanded font",
         {{"path", "NFCE_modelo_impressora_ESC_POS", "4"}, {"sistema", "fantasia", "ABCDEFGHIJ"}},
         1,
         {"<e>ABCDEFGHIJ</e>"}},
        {"trade name one character wider",
         {{"path", "NFCE_modelo_impressora_ESC_POS", "4"}, {"sistema", "fantasia", "ABCDEFGHIJK"}},
         1,
         {"     ABCDEFGHIJK    "}},
        {"trade name longer than the line",
         {{"sistema", "fantasia", "ABCDEFGHIJKLMNOPQRSTU"}},
         1,
         {"ABCDEFGHIJKLMNOPQRST", std::string(10, ' ') + "U" + std::string(9, ' ')}},
        {"empty trade name at 0 columns", {{"path", "Nao_Fiscal_Qtde_Colunas", 0}, {"sistema", "fantasia", ""}}, 1,
         {"<e></e>"}},
        // The demonstration shop at 20 columns: the company name on lines 2 to 4, the address on 5 and 6,
        // its CNPJ on 9 and 10 (one word wider than the line), the I.E. on 11.
        {"CNPJ and I.E. exactly as wide as the line",
         {{"sistema", "cnpj", "12345"}, {"sistema", "ie", "2"}},
         9,
         {"CNPJ.:12345   I.E. 2", " Fone:(11) 3333-4444"}},
        {"CNPJ and I.E. one character wider",
         {{"sistema", "cnpj", "123456"}, {"sistema", "ie", "2"}},
         9,
         {"    CNPJ.:123456    ", "       I.E. 2       ", " Fone:(11) 3333-4444"}},
        {"phone and e-mail exactly as wide as the line",
         {{"sistema", "telefone", "123"}, {"sistema", "email", "a@b.c"}},
         12,
         {"Fone:123 Email:a@b.c", "Terminal.:" + station::NomeComputador()}},
        {"phone and e-mail one character wider",
         {{"sistema", "telefone", "1234"}, {"sistema", "email", "a@b.c"}},
         12,
         {"      Fone:1234     ", "     Email:a@b.c    "}},
    };
    // For example, the 21-letter trade name at 20 columns fills one line with its first 20
    // letters. The leftover "U" is centred on the next line with 10 spaces before and 9 after.
    for (const auto& c : casos) {
        Estacao estacao;
        for (const auto& a : c.ajustes) estacao.Alterar(a.tabela, a.campo, a.valor);
        const Linhas saida = estacao.tdmperif.MontarComprovante({}, true);
        // This assertion stops the slice below from reading past the end of a receipt that came
        // out shorter than the case expects.
        ASSERT_GE(saida.size(), c.linha + c.esperado.size()) << c.nome;
        EXPECT_EQ(Linhas(saida.begin() + static_cast<std::ptrdiff_t>(c.linha),
                         saida.begin() + static_cast<std::ptrdiff_t>(c.linha + c.esperado.size())),
                  c.esperado)
            << c.nome;
    }
}

// Checks how EnderecoCompleto joins street, number, complement and postcode. Blank or trailing
// spaces are dropped, so "Sala 2    " prints as "Sala 2" and an all-space number loses its ", ". A
// missing postcode also loses the " - ". The district and the city never enter this line.
TEST(MontarComprovante, TheAddressLineIsStreetNumberComplementAndPostcode) {
    // The demonstration shop: Rua das Flores, 100, Centro, São Paulo, SP, 01001-000.
    struct Caso {
        std::vector<Ajuste> ajustes;
        const char* endereco;
    } casos[] = {
        {{}, "Rua das Flores, 100 - 01001-000"},
        {{{"sistema", "complemento", QStringLiteral("Sala 2    ")}}, "Rua das Flores, 100, Sala 2 - 01001-000"},
        {{{"sistema", "nro", QStringLiteral("          ")}}, "Rua das Flores - 01001-000"},
        {{{"sistema", "cep", QString()}}, "Rua das Flores, 100"},
        // The district and the city have lines of their own.
        {{{"sistema", "bairro", QStringLiteral("Jardim Europa")}, {"sistema", "cidade", QStringLiteral("Campinas")}},
         "Rua das Flores, 100 - 01001-000"},
        {{{"sistema", "endereco", QVariant()}, {"sistema", "nro", QVariant()}}, "01001-000"},
        {{{"sistema", "endereco", QVariant()}, {"sistema", "nro", QVariant()}, {"sistema", "cep", QVariant()}}, ""},
        // cut to the field's 80 characters, counted as characters, not bytes (below)
        {{{"sistema", "endereco", QString(60, QChar(u'ç'))}, {"sistema", "complemento", QStringLiteral("Sala 2")}},
         nullptr},
    };
    // The expected text for the cut case is built here, because the table holds only a const
    // char*. The 60 'ç' plus ", 100, Sala 2 - 0100" make exactly 80 characters. In UTF-8 that is
    // 140 bytes, so a cut counted in bytes would end much earlier.
    std::string longo;
    for (int i = 0; i < 60; ++i) longo += "ç";
    longo += ", 100, Sala 2 - 0100";
    // Only the case left null takes the built string. The pointer stays valid because longo lives
    // to the end of the test.
    for (auto& c : casos)
        if (!c.endereco) c.endereco = longo.c_str();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.endereco);
        Estacao e;
        // The table is opened before the changes are written and handed to EnderecoCompleto. The
        // expected values show the changes must still be seen through it.
        e.tdm.tblsistema.Open();
        for (const auto& a : c.ajustes) e.Alterar(a.tabela, a.campo, a.valor);
        EXPECT_EQ(station::EnderecoCompleto(e.tdm.tblsistema), c.endereco);
    }

    // On the full header the address, the district and the city each print once, whole.
    Estacao e;
    // At 48 columns the address fits on one line. The slice from index 3 is then the address, the
    // district and the city, after the initialisation, the trade name and the company name.
    e.Alterar("path", "Nao_Fiscal_Qtde_Colunas", 48);
    const Linhas saida = e.tdmperif.MontarComprovante({}, true);
    ASSERT_GT(saida.size(), 5u);
    EXPECT_EQ(Linhas(saida.begin() + 3, saida.begin() + 6),
              (Linhas{"         Rua das Flores, 100 - 01001-000        ",
                      "                     Centro                     ",
                      "                  São Paulo SP                  "}));
    // Joining all the lines lets find and rfind agree only when each text occurs once. The slice
    // above has already shown that both texts are present.
    std::string todas;
    for (const std::string& linha : saida) todas += linha + "\n";
    for (const char* parte : {"Centro", "São Paulo"})
        EXPECT_EQ(todas.find(parte), todas.rfind(parte)) << parte << " printed twice";
}

// The whole receipt a weighing starts and the header put in front of it, on 58 mm paper (32
// columns), at 40 and on 80 mm paper (48), for a shop whose name, address, I.E. and e-mail are long.
// Nothing is cut: the e-mail with its label, one word wider than the paper, goes on over two lines.
TEST(MontarComprovante, TextsWiderThanThePaperGoOnMoreLines) {
    // A shop whose name, address, I.E. and e-mail are too wide for one line at 32, 40 and 48
    // columns. The same changes are applied in every case.
    const std::vector<Ajuste> loja{
        {"sistema", "fantasia", QStringLiteral("Supermercado e Açougue Modelo da Vila Mariana")},
        {"sistema", "ie", QStringLiteral("110.042.490.114-5678")},
        {"sistema", "endereco", QStringLiteral("Avenida Brigadeiro Faria Lima")},
        {"sistema", "nro", QStringLiteral("1234")},
        {"sistema", "complemento", QStringLiteral("Conj. 52")},
        {"sistema", "cep", QStringLiteral("01451-000")},
        {"sistema", "bairro", QStringLiteral("Jardim Paulistano")},
        {"sistema", "email", QStringLiteral("atendimento.loja01@supermercadosaojoao.com.br")},
    };
    const std::string terminal = "Terminal.:" + station::NomeComputador();
    // Shared by the 32-column ESC/POS case and the profile case, because the profile's width of 32
    // is what counts. The e-mail is split by characters: "Email:atendimento.loja01@superme" fills
    // 32 columns and the rest is centred.
    const Linhas cabecalho32{
        "Supermercado e Açougue Modelo da", "          Vila Mariana          ",
        "   Mercado Modelo Comércio de   ", "         Alimentos Ltda         ",
        " Avenida Brigadeiro Faria Lima, ", "   1234, Conj. 52 - 01451-000   ",
        "        Jardim Paulistano       ", "          São Paulo SP          ",
        "    CNPJ.:12.345.678/0001-95    ", "    I.E. 110.042.490.114-5678   ",
        "       Fone:(11) 3333-4444      ", "Email:atendimento.loja01@superme",
        "       rcadosaojoao.com.br      ", terminal};
    // modelo is written to NFCE_modelo_impressora_ESC_POS and colunas to Nao_Fiscal_Qtde_Colunas.
    // The esperado receipts show the expanded width is half the columns.
    struct Caso {
        const char* nome;
        std::string modelo;
        int colunas;
        Linhas esperado;
    } casos[] = {
        {"ESC/POS, 32 columns, 16 expanded", "4", 32,
         Recibo("</zera>", cabecalho32, std::string(32, '='),
                {"<e> COMPROVANTE DE </e>", "<e>     PESAGEM    </e>", std::string(32, '-')}, "</corte_total>")},
        // The profile's width counts, not the setting's.
        {"profile of 32 columns, 16 expanded", "7", 48,
         Recibo("\x1B@", cabecalho32, std::string(32, '='),
                {"\x1B! " " COMPROVANTE DE " "\x1B!\0"s, "\x1B! " "     PESAGEM    " "\x1B!\0"s, std::string(32, '-')},
                "\x1DVB\0"s)},
        {"ESC/POS, 40 columns, 20 expanded", "4", 40,
         Recibo("</zera>",
                {"  Supermercado e Açougue Modelo da Vila ", "                 Mariana                ",
                 "  Mercado Modelo Comércio de Alimentos  ", "                  Ltda                  ",
                 "  Avenida Brigadeiro Faria Lima, 1234,  ", "          Conj. 52 - 01451-000          ",
                 "            Jardim Paulistano           ", "              São Paulo SP              ",
                 "        CNPJ.:12.345.678/0001-95        ", "        I.E. 110.042.490.114-5678       ",
                 "           Fone:(11) 3333-4444          ", "Email:atendimento.loja01@supermercadosao",
                 "               joao.com.br              ", terminal},
                std::string(40, '='),
                {"<e>   COMPROVANTE DE   </e>", "<e>       PESAGEM      </e>", std::string(40, '-')},
                "</corte_total>")},
        {"ESC/POS, 48 columns, 24 expanded", "4", 48,
         Recibo("</zera>",
                {"  Supermercado e Açougue Modelo da Vila Mariana ",
                 "    Mercado Modelo Comércio de Alimentos Ltda   ",
                 " Avenida Brigadeiro Faria Lima, 1234, Conj. 52 -",
                 "                    01451-000                   ",
                 "                Jardim Paulistano               ",
                 "                  São Paulo SP                  ",
                 "            CNPJ.:12.345.678/0001-95            ",
                 "            I.E. 110.042.490.114-5678           ",
                 "               Fone:(11) 3333-4444              ",
                 "Email:atendimento.loja01@supermercadosaojoao.com",
                 "                       .br                      ", terminal},
                std::string(48, '='), {"<e> COMPROVANTE DE PESAGEM </e>", std::string(48, '-')}, "</corte_total>")},
    };
    // The profile width is set to 32 in every case. Only the profile case ("7") uses it, which is
    // why that case prints 32 columns while its column setting is 48.
    for (const auto& c : casos) {
        Estacao estacao;
        estacao.Alterar("path", "NFCE_modelo_impressora_ESC_POS", QString::fromStdString(c.modelo));
        estacao.Alterar("path", "Nao_Fiscal_Qtde_Colunas", c.colunas);
        estacao.Alterar("iescpos", "largura", 32);
        for (const auto& a : loja) estacao.Alterar(a.tabela, a.campo, a.valor);
        // The weighing receipt's opening lines come from IniciarComprovante. At 16 expanded
        // columns, "COMPROVANTE DE PESAGEM" (22 characters) breaks at a word. "PESAGEM" then takes
        // 9 spare columns as 5 before and 4 after.
        const auto iniciado = station::IniciarComprovante();
        EXPECT_EQ(estacao.tdmperif.MontarComprovante(iniciado.linhas, true), c.esperado) << c.nome;
    }
}

// With no profile width, the full header cannot be laid out and composing throws EConvertError.
// The short header with the same settings composes with empty centred lines, as in the first
// test's last case.
TEST(MontarComprovante, AProfileWithoutWidthCannotComposeTheFullHeader) {
    Estacao estacao;
    estacao.Alterar("path", "NFCE_modelo_impressora_ESC_POS", "7");
    estacao.Alterar("iescpos", "largura", QVariant());
    EXPECT_THROW(estacao.tdmperif.MontarComprovante({}, true), station::EConvertError);
}

// Composing a second receipt after changing the trade name must show the new name. The shop is
// therefore not kept from the first receipt. "SUPERMERCADO" has 12 characters in 20 columns, so it
// gets 4 spaces on each side.
TEST(MontarComprovante, TheShopIsReadAgainForEachReceipt) {
    Estacao estacao;
    estacao.Alterar("path", "Nao_Fiscal_Modo_economico", true);
    EXPECT_EQ(estacao.tdmperif.MontarComprovante({}, true)[1], "   MERCADO MODELO   ");
    estacao.Alterar("sistema", "fantasia", "SUPERMERCADO");
    EXPECT_EQ(estacao.tdmperif.MontarComprovante({}, true)[1], "    SUPERMERCADO    ");
}

// ---- what reaches cupom.txt ------------------------------------------------------------------------

TEST(ImprimirComprovante, TagModeRendersThePlainTextModelInCodePage850) {
    // The plain-text model drops the tags and keeps only their text, and the barcode prints as its
    // digits. The initialisation prints as an empty first line. Accented letters become single
    // code-page-850 bytes, and the "\r\n" inside a line becomes line breaks. The " \n \n" before
    // the final "\n" are the feed lines ahead of the cut.
    Estacao estacao;
    estacao.Alterar("path", "Nao_Fiscal_Modo_economico", true);
    stationtest::VigiaModais vigia;
    estacao.tdmperif.ImprimirComprovante({"<e>COMPROVANTE DE PESAGEM</e>", std::string(20, '-'),
                                       "<ean13>200012301600</ean13>", "<e>Valor KG: R$29,9 </e>",
                                       "Volte sempre!\r\nSão Paulo\r\n"},
                                      true);
    EXPECT_EQ(estacao.Cupom(),
              "\n"
              "   MERCADO MODELO   \n"
              "   Mercado Modelo   \n"
              "     Com\x82rcio de    \n"
              "   Alimentos Ltda   \n"
              "====================\n"
              "COMPROVANTE DE PESAGEM\n"
              "--------------------\n"
              "200012301600\n"
              "Valor KG: R$29,9 \n"
              "Volte sempre!\nS\xC6o Paulo\n\n"
              "====================\n"
              "\n"
              " \n \n\n");
    // No queue is configured: the receipt stays in the file and the operator is told.
    ASSERT_EQ(vigia.Vistas().size(), 1u);
    // After the receipt is sent, the printer object and the iescpos table are both closed again.
    // Nothing stays open for the next receipt.
    EXPECT_EQ(vigia.Vistas()[0].Texto, kNaoEncontrada);
    EXPECT_FALSE(estacao.tdmperif.impressora_esc_pos.Ativo());
    EXPECT_FALSE(estacao.tdm.tbliescpos.Active());
}

// On 80 mm paper the demonstration shop's receipt fits: its bytes stay those the station has always
// printed, in tag mode and with the 48-column profile.
TEST(ImprimirComprovante, AReceiptThatFitsThePaperKeepsItsBytes) {
    // The header and body bytes are the same for both models. The adjacent literals are split
    // where a hex escape would otherwise swallow the digits that follow. The trailing s makes the
    // whole literal a std::string, so its embedded NUL bytes are kept.
    const std::string cabecalho =
        "\x1B!      MERCADO MODELO     \x1B!\0\n"
        "    Mercado Modelo Com\x82rcio de Alimentos Ltda   \n"
        "         Rua das Flores, 100 - 01001-000        \n"
        "                     Centro                     \n"
        "                  S\xC6o Paulo SP                  \n"
        " CNPJ.:12.345.678/0001-95   I.E. 110.042.490.114\n"
        "               Fone:(11) 3333-4444              \n"
        "       Email:contato@mercadomodelo.com.br       \n"
        "Terminal.:"s + station::NomeComputador() + "\n"
        "================================================\n"
        "\x1B!  COMPROVANTE DE PESAGEM \x1B!\0\n"
        "------------------------------------------------\n"
        "\x1Dw\x02\x1Dh2\x1DH\0\x1DkC\x0C" "200012301600\n"
        "Valor KG: R$29,9\n"
        "================================================\n"
        "\n"s;
    // The two models differ only in the bytes written before the first header line (inicio) and
    // after the last empty line (fim). The fim bytes carry the feed and the cut.
    struct Caso {
        const char* modelo;
        std::string inicio;
        std::string fim;
    } casos[] = {
        {"4", "\x1B@\x1B\x32\x1Bt\x02\n", " \n \n\x1DV\0\n"s},
        {"7", "\x1B\x32\x1Bt\x02\x1B@\n", "\x1DVB\0\n"s},
    };
    for (const auto& c : casos) {
        // The model and the columns go in through the construction options, not through Alterar.
        // The station is then created with them from the start.
        station::TOpcoesDemo o = stationtest::OpcoesTexto();
        o.ModeloImpressora = c.modelo;
        o.Colunas = 48;
        Estacao estacao(o);
        stationtest::VigiaModais vigia;
        auto recibo = station::IniciarComprovante();
        recibo.linhas.push_back("<ean13>200012301600</ean13>");
        recibo.linhas.push_back("Valor KG: R$29,9");
        estacao.tdmperif.ImprimirComprovante(recibo.linhas, true);
        EXPECT_EQ(estacao.Cupom(), c.inicio + cabecalho + c.fim) << "model " << c.modelo;
    }
}

// The profile width of 8 makes each rule eight '='. The barcode command keeps its terminating NUL
// in the file. Passing false leaves out the shop header, so the rule follows the initialisation
// directly. The one modal seen is the no-queue message.
TEST(ImprimirComprovante, ProfileModeSendsTheProfilesBytesAndTheBarcodesNul) {
    Estacao estacao;
    estacao.Alterar("path", "NFCE_modelo_impressora_ESC_POS", "7");
    estacao.Alterar("iescpos", "largura", 8);
    station::Tdmperif& p = estacao.tdmperif;
    stationtest::VigiaModais vigia;
    p.ImprimirComprovante({p.ComandoCodigoBarras("2000123016009"),
                           p.ComandoAtivaExpandido() + "2000123016009" + p.ComandoDesativaExpandido(), "Açúcar"},
                          false);
    // The model's own initialisation (line spacing, code page 850) goes in front of the first bytes.
    EXPECT_EQ(estacao.Cupom(),
              "\x1B\x32\x1B\x74\x02"
              "\x1B@\n"
              "========\n"
              "\x1Dk\x02" "2000123016009\0\n"
              "\x1B! 2000123016009\x1B!\0\n"
              "A\x87\xA3""car\n"
              "========\n"
              "\n"
              "\x1DVB\0\n"s);
    EXPECT_EQ(vigia.Vistas().size(), 1u);
}

// A receipt that fails halfway is not left open in front of the next one.
TEST(ImprimirComprovante, AFailedReceiptDoesNotReachTheNextOne) {
    // The missing image makes the first receipt throw. The printer must then be closed and no job
    // sent. The second receipt's file holds only "SEGUNDO": the initialisation line, rule, text,
    // rule, empty line, the two feed lines and the cut, with nothing left from "PRIMEIRO".
    Estacao estacao;
    stationtest::VigiaModais vigia;
    EXPECT_THROW(estacao.tdmperif.ImprimirComprovante({"PRIMEIRO", "<bmp>/nao/existe/logo.bmp</bmp>"}, false),
                 perif::EPosPrinterException);
    EXPECT_FALSE(estacao.tdmperif.impressora_esc_pos.Ativo());
    EXPECT_TRUE(vigia.Vistas().empty()) << "no job is sent for a failed receipt";

    estacao.tdmperif.ImprimirComprovante({"SEGUNDO"}, false);
    EXPECT_EQ(estacao.Cupom(), "\n====================\nSEGUNDO\n====================\n\n \n \n\n");
}

// A receipt that cannot be written (a full disk) is reported when its bytes reach the file, and
// is not spooled.
TEST(ImprimirComprovante, AReceiptThatCannotBeWrittenIsReportedAndNotSpooled) {
    // The file-size limit lasts only for the inner block, so the second receipt is written
    // normally. Raised returns the thrown EPerifDevice, or nothing if none was thrown. The error
    // type must be input/output.
    Estacao estacao;
    stationtest::VigiaModais vigia;
    {
        testsupport::FileSizeLimit discoCheio(0);
        auto e = testsupport::Raised<perif::EPerifDevice>(
            [&] { estacao.tdmperif.ImprimirComprovante({"PRIMEIRO"}, false); });
        ASSERT_TRUE(e) << "the failed write was lost";
        EXPECT_EQ(e->Tipo(), perif::TPerifDeviceErro::EntradaSaida);
    }
    EXPECT_FALSE(estacao.tdmperif.impressora_esc_pos.Ativo());
    EXPECT_TRUE(vigia.Vistas().empty()) << "no job is sent for a failed receipt";

    estacao.tdmperif.ImprimirComprovante({"SEGUNDO"}, false);
    EXPECT_EQ(estacao.Cupom(), "\n====================\nSEGUNDO\n====================\n\n \n \n\n");
}

// The lines whose text came from the suite's server print with their file images refused, and the
// printer's log says so; the station's own lines print theirs. The refusal ends with the receipt.
TEST(ImprimirComprovante, FileImagesOfTheServersLinesAreRefused) {
    // doServidor lists the indices of lines whose text came from the server. Those lines print
    // without their image and log one refusal each. Counting the raster command in the file gives
    // the number of images printed, so the printed and refused images always add up to 2.
    Estacao estacao;
    estacao.Alterar("path", "NFCE_modelo_impressora_ESC_POS", "4");  // ESC/POS, which prints images
    const auto logo = estacao.trabalho / "logo.bmp";
    testsupport::WriteFile(logo, printertest::Bmp(4, 1, 24, {}, {0x000000, 0x7F7F7F, 0x808080, 0xFFFFFF}));
    const std::string imagem = "<bmp>" + logo.string() + "</bmp>";
    // Its raster command: 4 x 1 dots, C0.
    const std::string raster = "\x1D(L\x0B\x00" "0p0\x01\x01" "1\x04\x00\x01\x00\xC0\x1D(L\x02\x00" "02"s;
    const std::string recusa = "ImprimirImagemArquivo( " + logo.string() + " ) recusado";
    perif::TPerifPosPrinter& impressora = estacao.tdmperif.impressora_esc_pos;
    std::vector<std::string> log;
    // The handler collects every log message. The log is cleared at the start of each case, so
    // each count covers one receipt only.
    impressora.OnGravarLog = [&log](const std::string& e, bool&) { log.push_back(e); };
    stationtest::VigiaModais vigia;

    struct Caso {
        std::vector<size_t> doServidor;
        size_t impressas;
    } casos[] = {{{}, 2}, {{1}, 1}, {{0, 1}, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.doServidor));
        log.clear();
        estacao.tdmperif.ImprimirComprovante({imagem, imagem}, false, c.doServidor);
        const std::string cupom = estacao.Cupom();
        size_t impressas = 0;
        for (size_t p = cupom.find(raster); p != std::string::npos; p = cupom.find(raster, p + 1)) ++impressas;
        EXPECT_EQ(impressas, c.impressas);
        EXPECT_EQ(std::count(log.begin(), log.end(), recusa), static_cast<std::ptrdiff_t>(2 - c.impressas));
        // The refusal is switched off again once each receipt ends, whatever lines it refused.
        EXPECT_FALSE(impressora.RecusarImagemArquivo());
    }

    // Also when the receipt fails on a later line.
    EXPECT_THROW(estacao.tdmperif.ImprimirComprovante({imagem, "<bmp>/nao/existe.bmp</bmp>"}, false, {0}),
                 perif::EPosPrinterException);
    EXPECT_FALSE(impressora.RecusarImagemArquivo());
}

}  // namespace
