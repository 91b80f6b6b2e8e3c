// Page mode: the region written as tag text by the component, and a page printed with it.
#include <gtest/gtest.h>

#include <string>

#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using printertest::H;
using perif::TPerifConfigModoPagina;

struct CasoRegiao {
    int Esquerda, Topo, Altura, Largura;
    perif::TPerifPosDirecao Direcao;
    uint8_t EspacoEntreLinhas;  // the component's general spacing
    std::string Texto;
};

class PageMode : public printertest::ImpressoraArquivo {};

// ConfigurarRegiaoModoPagina only builds tag text: the port gets no bytes and the stored region is
// left unchanged. The direction becomes a number in the text: 1 for top to bottom and 3 for bottom
// to top. Negative, zero and large sizes are written unchecked.
TEST_F(PageMode, RegionAsTagTextSendsNothing) {
    const CasoRegiao casos[] = {
        {10, 20, 300, 500, perif::dirTopoParaBaixo, 0,
         "<mp_direcao>1</mp_direcao><mp_esquerda>10</mp_esquerda><mp_topo>20</mp_topo><mp_altura>300</mp_altura>"
         "<mp_largura>500</mp_largura><mp_espaco>0</mp_espaco></mp_configurar>"},
        // The spacing is the component's own, not the region's setting (7 below).
        {-5, 0, 0, 70000, perif::dirBaixoParaTopo, 30,
         "<mp_direcao>3</mp_direcao><mp_esquerda>-5</mp_esquerda><mp_topo>0</mp_topo><mp_altura>0</mp_altura>"
         "<mp_largura>70000</mp_largura><mp_espaco>30</mp_espaco></mp_configurar>"},
    };
    pp.SetModelo(perif::ppEscPosEpson);
    pp.Ativar();
    // The region's own spacing is set to 7 so that it differs from every case's spacing. The text
    // still carries the case's value, and 7 survives to the end.
    pp.ConfigModoPagina().EspacoEntreLinhas = 7;
    for (const CasoRegiao& c : casos) {
        pp.EspacoEntreLinhas = c.EspacoEntreLinhas;
        EXPECT_EQ(pp.ConfigurarRegiaoModoPagina(c.Esquerda, c.Topo, c.Altura, c.Largura, c.Direcao), c.Texto);
    }
    // Conteudo flushes the file port before reading, so an empty result means nothing was ever
    // sent.
    EXPECT_EQ(Conteudo(), "");
    const TPerifConfigModoPagina& mp = pp.ConfigModoPagina();
    // Largura still 0 shows the region in the text was never stored.
    EXPECT_EQ(mp.Largura, 0);
    EXPECT_EQ(mp.EspacoEntreLinhas, 7);
}

struct CasoPagina {
    perif::TPerifPosPrinterModelo Modelo;
    uint8_t EspacoEntreLinhas;
    std::string Bytes;
};

// The tag text goes back through ImprimirLinha, which parses it into ConfigModoPagina. The numbers
// go out low byte first: 10 is 0A 00, 20 is 14 00, 500 is F4 01, 300 is 2C 01, 15 is 0F 00 and 40
// is 28 00. Spacing 30 goes out as 1B 33 1E, while 0 gives the default 1B 32.
TEST_F(PageMode, PagePrintedWithTheRegionText) {
    const CasoPagina casos[] = {
        // Initialisation, page mode on, direction 03 (top to bottom), spacing, region 10,20 500x300, position
        // 15,40, the text, print and leave page mode, line feed.
        {perif::ppEscPosEpson, 0,
         "1B 32 1B 74 02 1B 4C 1B 54 03 1B 32 1B 57 0A 00 14 00 F4 01 2C 01 1B 24 0F 00 1D 24 28 00 "
         "54 65 78 74 6F 1B 0C 1B 53 0A"},
        {perif::ppEscPosEpson, 30,
         "1B 33 1E 1B 74 02 1B 4C 1B 54 03 1B 33 1E 1B 57 0A 00 14 00 F4 01 2C 01 1B 24 0F 00 1D 24 28 00 "
         "54 65 78 74 6F 1B 0C 1B 53 0A"},
        // Without page mode only the text prints.
        {perif::ppEscBematech, 0, "1D F9 20 00 1B 32 1B 74 02 54 65 78 74 6F 0A"},
    };
    for (const CasoPagina& c : casos) {
        SCOPED_TRACE(perif::NomeModelo(c.Modelo) + " " + std::to_string(c.EspacoEntreLinhas));
        pp.SetModelo(c.Modelo);
        pp.EspacoEntreLinhas = c.EspacoEntreLinhas;
        // Each case starts from a default region, so the values checked below can only come from
        // the parsed tags.
        pp.ConfigModoPagina() = TPerifConfigModoPagina{};
        pp.Ativar();
        pp.ImprimirLinha("<mp>" + pp.ConfigurarRegiaoModoPagina(10, 20, 300, 500, perif::dirTopoParaBaixo) +
                         "<mp_pos>15,40</mp_pos>Texto</mp>");
        pp.Desativar();
        EXPECT_EQ(H(Conteudo()), c.Bytes);

        // The Bematech case passes these checks too: the region tags are stored even when the
        // model prints no page mode.
        const TPerifConfigModoPagina& mp = pp.ConfigModoPagina();
        EXPECT_EQ(mp.Direcao, perif::dirTopoParaBaixo);
        EXPECT_EQ(mp.Esquerda, 10);
        EXPECT_EQ(mp.Topo, 20);
        EXPECT_EQ(mp.Altura, 300);
        EXPECT_EQ(mp.Largura, 500);
        EXPECT_EQ(mp.EspacoEntreLinhas, c.EspacoEntreLinhas);
        // The closing </mp> has left page mode by the time Desativar runs.
        EXPECT_FALSE(pp.ModoPagina());
    }
}

}  // namespace
