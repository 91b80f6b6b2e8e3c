// The EpsonP2 generator: its command table and unsupported tags, what the tag language gives on it,
// and a station receipt on a file port.
#include "posprinter/PerifEscEpsonP2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using printertest::H;
using perif::TPerifPosPrinter;

TEST(EpsonP2Table, CommandTableAndUnsupportedTags) {
    const std::vector<std::pair<std::string, std::string>> tabela = {
        {"Beep", ""},
        {"AlinhadoCentro", ""},
        {"AlinhadoDireita", ""},
        {"AlinhadoEsquerda", ""},
        {"CorteParcial", ""},
        {"DesligaAlturaDupla", ""},
        {"DesligaInvertido", ""},
        {"DesligaModoPagina", ""},
        {"EspacoEntreLinhasPadrao", "1B 32"},
        {"ImprimePagina", ""},
        {"LigaAlturaDupla", ""},
        {"LigaInvertido", ""},
        {"FonteNormal", "0F"},
        {"LigaCondensado", "0F"},
        {"CorteTotal", ""},
        {"EspacoEntreLinhas", "1B 30"},
        {"LigaExpandido", "1B 57 31"},
        {"DesligaCondensado", "12"},
        {"DesligaExpandido", "1B 57 30"},
        {"DesligaItalico", "1B 35"},
        {"DesligaNegrito", "1B 48"},
        {"DesligaSublinhado", "1B 2D 00"},
        {"FonteA", "12"},
        {"FonteB", "0F"},
        {"LigaItalico", "1B 34"},
        {"LigaModoPagina", ""},
        {"LigaNegrito", "1B 47"},
        {"LigaSublinhado", "1B 2D 01"},
        {"PuloDeLinha", "0A"},
        {"PuloDePagina", "0C"},
        {"Zera", "1B 40 0F"},
    };
    TPerifPosPrinter pp;
    pp.SetModelo(perif::ppEscEpsonP2);
    const perif::TPerifPosPrinterClass& g = pp.PosPrinter();
    EXPECT_EQ(g.ModeloStr(), "EscEpsonP2");
    printertest::ConferirTabela(g.Cmd(), tabela);

    const std::vector<std::string> naoSuportadas = {
        "<ean8>", "<ean13>", "<std>", "<inter>", "<code11>", "<code39>", "<code93>", "<code128>",
        "<upca>", "<upce>", "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>", "<qrcode>",
        "<ad>", "<ae>", "<ce>",
        "<in>", "</in>", "</corte_parcial>", "</corte_total>", "<logo_imprimir>", "</abre_gaveta>",
        "<abre_gaveta>", "</beep>", "<mp>",
    };
    EXPECT_EQ(g.TagsNaoSuportadas().Linhas(), naoSuportadas);
    EXPECT_EQ(pp.ColunasFonteCondensada(), 64);
    EXPECT_EQ(pp.ColunasFonteExpandida(), 24);
}

TEST(EpsonP2Bytes, TagsOnAPrinterWithFontsAndSpacingOnly) {
    const auto cupons = [](TPerifPosPrinter& pp) { pp.SetLinhasEntreCupons(2); };
    const std::vector<printertest::CasoTag> casos = {
        // Fonts through the table's fields.
        {"<e>x</e>", "1B 57 31 78 1B 57 30"},
        {"<n></n>", "1B 47 1B 48"},
        {"<s></s>", "1B 2D 01 1B 2D 00"},
        {"<i></i>", "1B 34 1B 35"},
        {"<c></c>", "0F 12"},
        {"</fb></fa>", "0F 12"},
        {"</fn>", "0F"},
        {"<a>x</a>", "78"},  // no double height: empty commands
        // Reset and initialisation: spacing only, no code page command.
        {"</zera>", "1B 40 0F 1B 32"},
        {"</zera>", "1B 40 0F 1B 30 14", [](TPerifPosPrinter& pp) { pp.EspacoEntreLinhas = 20; }},
        {"</reset>", "1B 40 0F"},
        // Blocks it cannot print show their content as it stands, uncleaned and unpadded.
        {"<ean13>7890-12</ean13>", "37 38 39 30 2D 31 32"},
        {"<code128c>12</code128c>", "31 32"},
        {"<qrcode>ab</qrcode>", "61 62"},
        {"<ce>ab</ce><ad>c</ad><ae>d</ae>", "61 62 63 64"},
        {"<abre_gaveta>2</abre_gaveta>", "32"},
        {"<logo_imprimir>0</logo_imprimir>", "30"},
        // Simple tags it cannot serve vanish, cut feeds included.
        {"</corte_total></corte_parcial></beep></abre_gaveta><in></in><mp>", "", cupons},
        // "</corte>" is not listed: the feeds come, the cut command is empty.
        {"</corte>", "20 0A 20 0A", cupons},
        {"</ce></ad></ae></logo></mp></mp_imprimir>", ""},
    };
    printertest::Conferir(perif::ppEscEpsonP2, casos);
}
}  // namespace
