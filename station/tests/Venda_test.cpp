/*
 * Checks the sale's functions one at a time. CalcularPreco turns a price per kilogram, a weight
 * and an optional fixed price into a rounded total, cents, hundredths of a kilogram and a cap
 * flag. MontarCodigoBalanca fills a scale mask with a product code and those numbers and ends it
 * with an EAN-13 check digit. AcrescentarLinhasVenda appends the receipt's lines. Most tests run a
 * table of cases in a loop, naming the failing case with SCOPED_TRACE or a streamed mask.
 */
#include "station/Venda.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "station/Banco.h"

namespace {

using station::CalcularPreco;
using station::MontarCodigoBalanca;

// Rounding keeps the digit before an exact half when it is even and raises it when it is odd. For
// example, 0.25 × 0.5 = 0.125 becomes 0.12, and 0.535 kg becomes 54 hundredths.
TEST(SalePrice, PricesAndCapsByTheAbntRule) {
    struct Caso {
        const char* nome;
        double vendaKg;
        double peso;
        std::optional<double> vendaFixo;
        double total;
        int64_t centavos;
        int64_t centesimos;
        // The quantity is the raw weight, not the rounded one. Only a capped sale replaces it with
        // 1.00.
        double quantidade;
        bool limitado;
    } casos[] = {
        // 15.9965 rounds to 16.00; 0.535 kg to 0.54 (the kept digit 3 is odd)
        {"0.535 kg at 29.90", 29.90, 0.535, std::nullopt, 16.00, 1600, 54, 0.535, false},
        // 0.125 kg to 0.12 (the kept digit 2 is even)
        {"0.125 kg at 10.00", 10.00, 0.125, std::nullopt, 1.25, 125, 12, 0.125, false},
        {"a half cent goes to the even cent", 0.25, 0.5, std::nullopt, 0.12, 12, 50, 0.5, false},
        {"the second reading as reported", 10.00, 0.2514, std::nullopt, 2.51, 251, 25, 0.2514, false},
        {"fixed price below the weighed total caps it", 30.00, 1.5, 39.90, 39.90, 3990, 100, 1.00, true},
        {"fixed price above the weighed total", 40.00, 0.5, 39.90, 20.00, 2000, 50, 0.5, false},
        {"fixed price equal to the weighed total caps it", 79.80, 0.5, 39.90, 39.90, 3990, 100, 1.00, true},
        {"a fixed price is rounded too", 30.00, 2.0, 39.905, 39.90, 3990, 100, 1.00, true},
    };
    // For the capped case, 30.00 × 1.5 = 45.00 is above 39.90. The total becomes 39.90, which is
    // 3990 cents, and the weight fields become 100 hundredths and 1.00, with limitado set.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const station::TPrecoVenda p = CalcularPreco(c.vendaKg, c.peso, c.vendaFixo);
        EXPECT_DOUBLE_EQ(p.total, c.total);
        EXPECT_EQ(p.centavos, c.centavos);
        EXPECT_EQ(p.centesimos, c.centesimos);
        EXPECT_DOUBLE_EQ(p.quantidade, c.quantidade);
        EXPECT_EQ(p.limitado, c.limitado);
    }
}

// In these cases, each C takes a digit of the code, each T a digit of the cents, each P a digit of
// the hundredths and the first capital D the check digit. Other characters are copied. For
// example, "2CCCCCCTTTTTD" with 123 and 1600 gives 2 + 000123 + 01600 + check digit 9.
TEST(ScaleBarcode, BuildsTheBarcodeFromTheMask) {
    struct Caso {
        const char* mascara;
        int64_t codigo;
        int64_t centavos;
        int64_t centesimos;
        const char* esperado;
    } casos[] = {
        {"2CCCCCCTTTTTD", 123, 1600, 54, "2000123016009"},
        {"2CCCCC0PPPPPD", 123, 1600, 54, "2001230000547"},
        {"2CCCCCCTTTTTDX", 123, 1600, 54, "2000123016009"},  // the character after D is skipped
        {"2CCCCCCTTTTTDXYZ", 123, 1600, 54, "2000123016009"},  // nothing after the last D belongs to it
        {"2CCCCCCTTTTT", 123, 1600, 54, ""},                 // no D, no barcode
        {"2CCCCCCTTTTTd", 123, 1600, 54, ""},                // only a capital D is the check digit
        {"2CCCCCCTTTTTD", 1234567, 1600, 54, "2234567016008"},  // leading digits that do not fit are dropped
        {"2CCCCCCTTTTTD", 456, 3990, 100, "2000456039904"},
        {"", 123, 1600, 54, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MontarCodigoBalanca(c.mascara, c.codigo, c.centavos, c.centesimos), c.esperado) << c.mascara;
}

// A character that is not C, T, P or D is copied into the barcode. Any such character other than a
// digit, or too few characters before D, makes the check digit throw EConvertError.
TEST(ScaleBarcode, CheckDigitNeedsTwelveDigitsBeforeIt) {
    struct Caso {
        const char* mascara;
        const char* mensagem;
    } casos[] = {
        {"2CCCCD", "'''' is not a valid integer value"},
        {"c2CCCCCTTTTTD", "''c'' is not a valid integer value"},  // a lower-case letter is copied
        {"2CCCCCC-TTTTTD", "''-'' is not a valid integer value"},
    };
    for (const auto& c : casos) {
        try {
            MontarCodigoBalanca(c.mascara, 123, 1600, 54);
            ADD_FAILURE() << c.mascara << " built a barcode";
        } catch (const station::EConvertError& e) {
            EXPECT_STREQ(e.what(), c.mensagem) << c.mascara;
        }
    }
}

// ZerosEsquerda keeps the rightmost digits when the number is too long, pads with zeros when it is
// too short, and gives an empty string for a width of zero or below.
TEST(ScaleBarcode, Helpers) {
    EXPECT_EQ(station::ZerosEsquerda(1234, 3), "234");
    EXPECT_EQ(station::ZerosEsquerda(5, 4), "0005");
    EXPECT_EQ(station::ZerosEsquerda(5, 0), "");
    EXPECT_EQ(station::ZerosEsquerda(5, -2), "");

    // Only the first twelve characters count. Fewer than twelve, or a character that is not a
    // digit among them, throws EConvertError.
    EXPECT_EQ(station::DigitoEAN13("400638133393"), "1");
    EXPECT_EQ(station::DigitoEAN13("000000000000"), "0");
    EXPECT_EQ(station::DigitoEAN13("2000123016009"), "9");  // only the first 12 count
    EXPECT_THROW(station::DigitoEAN13("20001230160"), station::EConvertError);
    EXPECT_THROW(station::DigitoEAN13("20001230160A"), station::EConvertError);
}

TEST(SaleLines, AmountsAndReceiptLines) {
    // The decimal comma is used, and trailing zeros of the cents are dropped.
    EXPECT_EQ(station::ValorMonetario(16.00), "16");
    EXPECT_EQ(station::ValorMonetario(29.90), "29,9");
    EXPECT_EQ(station::ValorMonetario(15.99), "15,99");
    EXPECT_EQ(station::ValorMonetario(1234.5), "1234,5");  // no thousands separator

    std::vector<std::string> linhas{"<e>  COMPROVANTE DE PESAGEM  </e>", "----------"};
    const station::TComandosVenda tags{"<ean13>200012301600</ean13>", "<e>", "</e>"};
    // The returned vector lists the positions of the server's text lines. A text that is not
    // marked as the server's gives an empty list.
    EXPECT_EQ(station::AcrescentarLinhasVenda(linhas, tags, "2000123016009", 29.90, 16.00, 10, {"Volte sempre\r\n"}),
              std::vector<size_t>{})
        << "a text from a file is the station's own";
    const std::vector<std::string> esperado{
        "<e>  COMPROVANTE DE PESAGEM  </e>",
        "----------",
        "<ean13>200012301600</ean13>",
        "<e>2000123016009</e>",
        "----------",
        "<e>Valor KG: R$29,9 </e>",
        "<e>Valor Total: R$16 </e>",
        "----------",
        "Volte sempre\r\n",
    };
    EXPECT_EQ(linhas, esperado);

    // An empty extra text is still one item, and an empty barcode an expanded line with nothing in it.
    std::vector<std::string> vazio;
    // A width of 0 makes each separator line empty, which is why vazio[2] is "". The empty extra
    // text still takes the seventh line.
    station::AcrescentarLinhasVenda(vazio, {"<ean13></ean13>", "<e>", "</e>"}, "", 10, 5, 0, {});
    ASSERT_EQ(vazio.size(), 7u);
    EXPECT_EQ(vazio[1], "<e></e>");
    EXPECT_EQ(vazio[2], "");
    EXPECT_EQ(vazio[6], "");

    // The server's text is named by its place among all the receipt's lines, even when empty.
    std::vector<std::string> servidor{"T1", "T2"};
    // Index 8 is the seventh appended line, after the two lines the vector already had.
    EXPECT_EQ(station::AcrescentarLinhasVenda(servidor, tags, "2000123016009", 29.90, 16.00, 10, {"", true}),
              std::vector<size_t>{8});
    EXPECT_EQ(servidor.size(), 9u);
}

}  // namespace
