// The station's own road for every model it can choose: receipt lines rendered onto a file port
// (Ativar, one ImprimirLinha a line, Desativar), as the spooler receives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using printertest::H;
using printertest::Rep;

struct CasoCupom {
    const char* Nome;
    perif::TPerifPosPrinterModelo Modelo;
    std::vector<std::string> Linhas;
    std::string Bytes;
    int Colunas = 48;
};

void PrintTo(const CasoCupom& c, std::ostream* os) { *os << c.Nome; }
std::string Nome(const ::testing::TestParamInfo<CasoCupom>& caso) { return caso.param.Nome; }

class StationReceipt : public ::testing::TestWithParam<CasoCupom> {};

TEST_P(StationReceipt, RenderedOntoAFilePort) {
    const CasoCupom& c = GetParam();
    printertest::ComponenteEmArquivo arquivo;
    arquivo.pp.SetModelo(c.Modelo);
    arquivo.pp.SetLinhasEntreCupons(2);
    arquivo.pp.ColunasFonteNormal = c.Colunas;
    EXPECT_EQ(H(arquivo.Renderizar(c.Linhas)), c.Bytes);
}

// Daruma's parameter command (parameter 31 set to "1") leads every initialisation.
const std::string kDarumaParametro = "1B C6 " + Rep("58", 30) + " 31 " + Rep("58", 9);

INSTANTIATE_TEST_SUITE_P(
    Models, StationReceipt,
    ::testing::Values(
        CasoCupom{"EscPosEpson",
                  perif::ppEscPosEpson,
                  {"Peso", "<e>PESAGEM</e>", "<ean13>789012345678</ean13>", "</corte_total>"},
                  // initialisation in front of the first line: default spacing, code page 850
                  "1B 32 1B 74 02 50 65 73 6F 0A "
                  "1B 21 20 50 45 53 41 47 45 4D 1B 21 00 0A "
                  "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C 37 38 39 30 31 32 33 34 35 36 37 38 0A "
                  "20 0A 20 0A 1D 56 00 0A"},
        CasoCupom{"EscBematech",
                  perif::ppEscBematech,
                  {"</zera>", "<e>PESAGEM</e>", "<ean13>789012345678</ean13>", "</corte_total>"},
                  "1B 40 1D F9 20 00 1B 32 1B 74 02 0A "
                  "1B 57 01 50 45 53 41 47 45 4D 1B 57 00 0A "
                  "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C 37 38 39 30 31 32 33 34 35 36 37 38 0A "
                  "20 0A 20 0A 1B 77 0A"},
        CasoCupom{"EscElgin",
                  perif::ppEscVox,
                  {"</zera>", "<e>PESAGEM</e>", "<ean13>789012345678</ean13>", "</corte_total>"},
                  "1B 40 1D F9 20 00 1B 32 1B 74 02 0A "
                  "1B 57 01 50 45 53 41 47 45 4D 1B 57 00 0A "
                  "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C 37 38 39 30 31 32 33 34 35 36 37 38 0A "
                  "20 0A 20 0A 1B 77 0A"},
        // The reset line carries the initialisation; the barcode prints as its digits and the cut
        // gives nothing.
        CasoCupom{"EscEpsonP2",
                  perif::ppEscEpsonP2,
                  {"</zera>", "<e>PESO</e>", "<ean13>789012345678</ean13>", "</corte_total>"},
                  "1B 40 0F 1B 32 0A "
                  "1B 57 31 50 45 53 4F 1B 57 30 0A "
                  "37 38 39 30 31 32 33 34 35 36 37 38 0A "
                  "0A"},
        // The parameter command leads every initialisation, also the one after a reset.
        CasoCupom{"EscDaruma",
                  perif::ppEscDaruma,
                  {"Peso", "<e>PESAGEM</e>", "<ean13>789012345678</ean13>", "</corte_total>", "</zera>x"},
                  kDarumaParametro +
                      " 1B 32 50 65 73 6F 0A "
                      "1B 57 01 50 45 53 41 47 45 4D 1B 57 00 0A "
                      "1B 62 01 02 32 00 37 38 39 30 31 32 33 34 35 36 37 38 00 0A "
                      "20 0A 20 0A 1B 6D 0A "
                      "1B 40 " +
                      kDarumaParametro + " 1B 32 78 0A",
                  40}),
    Nome);

}  // namespace
