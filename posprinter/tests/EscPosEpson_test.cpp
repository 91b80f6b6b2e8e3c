// The ESC/POS generator: its command table, the bytes of every command, through the tag language and
// called directly, and the input it refuses.
#include "posprinter/PerifEscPosEpson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posprinter/PerifImagem.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using printertest::B;
using printertest::CasoCmd;
using printertest::CasoErro;
using printertest::CasoTag;
using printertest::H;
using printertest::Rep;
using perif::ByteString;
using perif::TPerifPosPrinter;

// A fresh ESC/POS component for each case, so that no setting leaks from one case into the next.
struct EscPos : printertest::Gerador {
    // Hands the ESC/POS model to the helper base; the tests below reach the generator through
    // e.g() and the component itself through e.pp.
    EscPos() : Gerador(perif::ppEscPosEpson) {}
};

// Compares every entry of the generator's command table with the shared ESC/POS table, then the
// model name and the unsupported tags that the tag cases below rely on.
TEST(EscPosEpsonTable, EveryCommandOfTheTable) {
    EscPos e;
    printertest::ConferirTabela(e.g().Cmd(), printertest::TabelaEscPos());

    EXPECT_EQ(e.g().ModeloStr(), "EscPosEpson");
    // The braced vector is wrapped in parentheses so that the macro does not split its arguments
    // at the commas inside the braces.
    EXPECT_EQ(e.g().TagsNaoSuportadas().Linhas(), (std::vector<std::string>{"<msi>", "<i>", "</i>"}));
}

// Each case holds the tag text, the expected bytes in hex and, optionally, a setup applied to the
// component before decoding.
std::vector<CasoTag> CasosTags() {
    // Worked examples from the expectations: <e><n> gives 1B 21 28, the expanded bit 0x20 plus the
    // bold bit 0x08. The code 128 length byte counts the two-byte {B subset prefix, so ABC gives
    // 05. Code 128C packs digit pairs after a lone leading digit, so 12345 becomes 01 17 2D. The
    // QR store length counts its three function bytes 31 50 30, so ABC gives 06. A 10-dot-wide
    // column image is sent as 16 columns (10 00), the width rounded up to a multiple of 8.
    return {
        // Fonts: each switch of the ESC ! attributes restates all of them, reverse included.
        {"<e>", "1B 21 20"},
        {"<e>x</e>", "1B 21 20 78 1B 21 00"},
        {"<e><n>", "1B 21 20 1B 21 28"},
        {"<c>", "1B 21 01"},
        {"<a>", "1B 21 10"},
        {"<s>", "1B 21 80"},
        {"<in><s>", "1D 42 01 1B 21 80 1D 42 01"},
        {"<in></in>", "1D 42 01 1D 42 00"},
        {"</fb></fa>", "1B 4D 01 1B 4D 00"},
        {"</fn>", "1B 21 00"},
        {"<i>x</i>", "78"},  // no italic on this model
        {"</ce></ad></ae>", "1B 61 01 1B 61 02 1B 61 00"},
        // Barcodes with the default settings: width 2, height 50, no text.
        {"<ean13>789012345678</ean13>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C 37 38 39 30 31 32 33 34 35 36 37 38"},
        {"<ean8>1234567</ean8>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 44 07 31 32 33 34 35 36 37"},
        {"<upca>01234567890</upca>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 41 0B 30 31 32 33 34 35 36 37 38 39 30"},
        {"<upce>123456</upce>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 42 06 31 32 33 34 35 36"},
        {"<code39>AB-1</code39>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 45 04 41 42 2D 31"},
        {"<inter>1234</inter>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 46 04 31 32 33 34"},
        {"<codabar>A12B</codabar>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 47 04 41 31 32 42"},
        {"<code93>X1</code93>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 48 02 58 31"},
        {"<code128>ABC</code128>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 42 41 42 43"},
        {"<code128b>AB</code128b>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 7B 42 41 42"},
        {"<code128a>AB</code128a>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 7B 41 41 42"},
        {"<code128c>12345</code128c>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 43 01 17 2D"},
        {"<barra_largura>3</barra_largura><barra_altura>80</barra_altura><barra_mostrar>1</barra_mostrar>"
         "<ean8>1234567</ean8>",
         "1D 77 03 1D 68 50 1D 48 02 1D 6B 44 07 31 32 33 34 35 36 37"},
        {"<msi>123</msi>", "31 32 33"},  // unsupported: printed as text
        {"<std>123</std>", "31 32 33"},
        {"<code11>123</code11>", "31 32 33"},
        // QR codes.
        {"<qrcode>ABC</qrcode>",
         "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
         "1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
        {"<qrcode_tipo>1</qrcode_tipo><qrcode_largura>16</qrcode_largura><qrcode_error>3</qrcode_error>"
         "<qrcode>A</qrcode>",
         "1D 28 6B 04 00 31 41 31 00 1D 28 6B 03 00 31 43 10 1D 28 6B 03 00 31 45 33 "
         "1D 28 6B 04 00 31 50 30 41 1D 28 6B 03 00 31 51 30"},
        // Cuts, buzzer, drawer, reset.
        {"</corte_total>", "1D 56 00"},
        {"</corte_parcial>", "1D 56 01"},
        {"</corte_total>", "20 0A 20 0A 1D 56 00", [](TPerifPosPrinter& pp) { pp.SetLinhasEntreCupons(2); }},
        {"</beep>", "1B 28 41 05 00 61 64 01 32 32"},
        {"</abre_gaveta>", "1B 70 00 32 C8"},
        {"<abre_gaveta>2</abre_gaveta>", "1B 70 01 32 C8"},
        {"</zera>", "1B 40 1B 32 1B 74 02"},
        {"</reset>", "1B 40"},
        {"</lf>", "20 0A"},
        // Page mode.
        {"<mp>", "1B 4C"},
        {"</mp_imprimir>", "1B 0C"},
        {"</mp>", "1B 0C 1B 53"},
        {"<mp_direcao>1</mp_direcao><mp_esquerda>10</mp_esquerda><mp_topo>20</mp_topo><mp_altura>300</mp_altura>"
         "<mp_largura>500</mp_largura><mp_espaco>0</mp_espaco></mp_configurar>",
         "1B 54 03 1B 32 1B 57 0A 00 14 00 F4 01 2C 01"},
        {"<mp_pos>15,40</mp_pos>", "1B 24 0F 00 1D 24 28 00"},
        // Logos and images: the default key codes (two blanks) name a GS ( L graphic.
        {"</logo>", "1D 28 4C 06 00 30 45 20 20 01 01"},
        {"<logo_kc1>49</logo_kc1><logo_kc2>0</logo_kc2><logo_fatorx>2</logo_fatorx></logo>", "1C 70 01 01"},
        {"<bmp>1111111100\n1000000001</bmp>",
         "1D 28 4C 0E 00 30 70 30 01 01 31 0A 00 02 00 FF 00 80 40 1D 28 4C 02 00 30 32"},
        // In legacy logo mode images go in column mode: one stripe of 3 bytes per column, then LF.
        {"<logo_kc2>0</logo_kc2><bmp>1100000000\n0100000000</bmp>",
         "1B 33 10 1B 2A 21 10 00 80 00 00 C0 00 00 " + Rep("00 00 00", 14) + " 0A 1B 32"},
    };
}

// Runs each row of CasosTags as its own test, named by NomeDoTeste.
class EscPosEpsonTags : public ::testing::TestWithParam<CasoTag> {};
TEST_P(EscPosEpsonTags, BecomeEscPosCommands) { printertest::Conferir(perif::ppEscPosEpson, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rows, EscPosEpsonTags, ::testing::ValuesIn(CasosTags()), printertest::NomeDoTeste<CasoTag>);

// 10 dots need 2 bytes per row, so 25 rows take 50 bytes (2 + 44 + 4). Dot 9 is bit 0x40 of a
// row's second byte. The 25th row is one more than a 24-dot stripe, so a column print needs a
// second stripe.
ByteString Raster25Linhas() {
    // 10 dots wide: dot 0 in row 0, dot 9 in row 23, dots 0 and 1 in row 24.
    return B("80 00 " + Rep("00 00", 22) + " 00 40 C0 00");
}

// Each case holds a name, an action on the component and its generator, and the expected bytes in
// hex.
std::vector<CasoCmd> CasosOperacoes() {
    using perif::TPoint;
    // Reaches the generator through the component. The static_cast is only valid because these
    // cases run with the ppEscPosEpson model.
    auto gerador = [](TPerifPosPrinter& pp) -> perif::TPerifEscPosEpson& {
        return static_cast<perif::TPerifEscPosEpson&>(pp.PosPrinter());
    };
    // The clamping shown below: width 7 becomes 04, and width and height -1 and -5 both become 01.
    // Height 0 keeps the default 50 (32), and the boolean that shows the text gives 1D 48 02. The
    // default initialisation gives 1B 32 and then 1B 74 02, the same bytes as code page 850.
    return {
        {"code page 437", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pc437); }, "1B 74 00"},
        {"code page 850", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pc850); }, "1B 74 02"},
        {"code page 852", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pc852); }, "1B 74 12"},
        {"code page 860", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pc860); }, "1B 74 03"},
        {"code page 1252", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pc1252); }, "1B 74 10"},
        {"code page none", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pcNone); }, ""},
        {"code page UTF-8", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pcUTF8); }, ""},
        {"initialisation", [](auto&, auto& g) { return g.ComandoInicializa(); }, "1B 32 1B 74 02"},
        {"initialisation, spacing 30 and UTF-8",
         [](TPerifPosPrinter& pp, auto& g) {
             // Spacing 30 is sent as 1B 33 1E instead of the default 1B 32. With UTF-8 no code
             // page command follows, as in the code page UTF-8 row.
             pp.EspacoEntreLinhas = 30;
             pp.PaginaDeCodigo = perif::pcUTF8;
             return g.ComandoInicializa();
         },
         "1B 33 1E"},
        {"line feeds", [](auto&, auto& g) { return g.ComandoPuloLinhas(2); }, "20 0A 20 0A"},
        {"normal font", [](auto&, auto& g) { return g.ComandoFonte(perif::ftNormal, true); }, ""},
        {"drawer 0", [](auto&, auto& g) { return g.ComandoGaveta(0); }, "1B 70 00 32 C8"},
        {"drawer 1", [](auto&, auto& g) { return g.ComandoGaveta(1); }, "1B 70 00 32 C8"},
        {"drawer 2", [](auto&, auto& g) { return g.ComandoGaveta(2); }, "1B 70 01 32 C8"},
        {"drawer times",
         [](TPerifPosPrinter& pp, auto& g) {
             // The times take the place of the default 32 C8 (50 and 200): 10 gives 0A and 20
             // gives 14. Drawers 0 and 1 both select pin 00; only drawer 2 gives 01.
             pp.ConfigGaveta().TempoON = 10;
             pp.ConfigGaveta().TempoOFF = 20;
             return g.ComandoGaveta(1);
         },
         "1B 70 00 0A 14"},
        // Barcode settings are clamped, 0 meaning the defaults.
        {"bar width 7", [](auto&, auto&) { return perif::ComandoCodBarrasEscPos("<ean8>", "1", false, 0, 7); },
         "1D 77 04 1D 68 32 1D 48 00 1D 6B 44 01 31"},
        {"negative bar width and height",
         [](auto&, auto&) { return perif::ComandoCodBarrasEscPos("<ean8>", "1", true, -5, -1); },
         "1D 77 01 1D 68 01 1D 48 02 1D 6B 44 01 31"},
        {"bar height 300",
         [](TPerifPosPrinter& pp, auto& g) {
             // 300 does not fit the height byte and is clamped to FF (255).
             pp.ConfigBarras().Altura = 300;
             return g.ComandoCodBarras("<ean8>", "1");
         },
         "1D 77 02 1D 68 FF 1D 48 00 1D 6B 44 01 31"},
        {"code 128 with a subset of its own", [](auto&, auto& g) { return g.ComandoCodBarras("<code128>", "{A12"); },
         "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 7B 41 31 32"},
        {"code 128C keeps only digits", [](auto&, auto& g) { return g.ComandoCodBarras("<code128c>", "1a2b"); },
         "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 7B 43 0C"},
        {"unknown barcode tag", [](auto&, auto& g) { return g.ComandoCodBarras("<xyz>", "12"); }, "31 32"},
        {"without subsets: code 128C digits as characters",
         [](auto&, auto&) { return perif::ComandoCodBarrasEscPosSemSubtipo("<code128c>", "123", false, 0, 0); },
         "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 31 32 33"},
        {"without subsets: the data's own selection removed, height 7B kept",
         [](auto&, auto&) { return perif::ComandoCodBarrasEscPosSemSubtipo("<code128>", "{A12", false, 123, 0); },
         "1D 77 02 1D 68 7B 1D 48 00 1D 6B 49 02 31 32"},
        {"without subsets: code 128A",
         [](auto&, auto&) { return perif::ComandoCodBarrasEscPosSemSubtipo("<code128a>", "AB", false, 0, 0); },
         "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 02 41 42"},
        {"without subsets: EAN-13 untouched",
         [](auto&, auto&) { return perif::ComandoCodBarrasEscPosSemSubtipo("<ean13>", "{B12", false, 0, 0); },
         "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 04 7B 42 31 32"},
        {"page mode direction left to right, spacing 30",
         [](TPerifPosPrinter& pp, auto& g) {
             // The page-mode configuration has a spacing of its own: 30 gives 1B 33 1E. The region
             // fields at their zero values give eight 00 bytes.
             pp.ConfigModoPagina().EspacoEntreLinhas = 30;
             return g.ComandoConfiguraModoPagina();
         },
         "1B 54 00 1B 33 1E 1B 57 00 00 00 00 00 00 00 00"},
        {"page mode direction bottom to top",
         [](TPerifPosPrinter& pp, auto& g) {
             // Direction codes per the expectations: left to right 00, bottom to top 01, right to
             // left 02.
             pp.ConfigModoPagina().Direcao = perif::dirBaixoParaTopo;
             return g.ComandoConfiguraModoPagina();
         },
         "1B 54 01 1B 32 1B 57 00 00 00 00 00 00 00 00"},
        {"page mode direction right to left",
         [](TPerifPosPrinter& pp, auto& g) {
             pp.ConfigModoPagina().Direcao = perif::dirDireitaParaEsquerda;
             return g.ComandoConfiguraModoPagina();
         },
         "1B 54 02 1B 32 1B 57 00 00 00 00 00 00 00 00"},
        {"page mode position",
         [](auto&, auto& g) {
             // Both coordinates go low byte first: 300 becomes 2C 01 after ESC $, and 2 becomes 02
             // 00 after GS $.
             return g.ComandoPosicionaModoPagina(TPoint{300, 2});
         },
         "1B 24 2C 01 1D 24 02 00"},
        // Cheque station.
        {"load cheque reading CMC-7", [](auto&, auto& g) { return g.ComandoCarregaCheque(true, 5); },
         "1B 3D 01 1B 66 00 00 1B 4A 00 1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01 "
         "1D 28 47 02 00 30 04 1D 28 47 02 00 54 01"},
        {"load cheque", [](auto&, auto& g) { return g.ComandoCarregaCheque(false, 5); },
         "1B 3D 01 1B 66 00 32 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01"},
        {"read CMC-7", [](auto&, auto& g) { return g.ComandoLerCMC7(3); },
         "1B 3D 01 1B 66 00 1E 1B 4A 00 1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01"},
        {"eject cheque", [](auto&, auto& g) { return g.ComandoEjetarCheque(); }, "10 05 03 18 1B 53 1C 61 32 0C"},
        // Logos named by two key codes.
        {"logo print",
         [](TPerifPosPrinter& pp, auto& g) {
             // The two key codes appear as the bytes 41 31 in the GS ( L print command. Without
             // them the defaults give 20 20.
             pp.ConfigLogo().KeyCode1 = 0x41;
             pp.ConfigLogo().KeyCode2 = 0x31;
             return g.ComandoLogo();
         },
         "1D 28 4C 06 00 30 45 41 31 01 01"},
        {"logo print with factors",
         [](TPerifPosPrinter& pp, auto& g) {
             // FatorX and FatorY become the last two bytes, 02 03, in place of the default 01 01.
             pp.ConfigLogo().FatorX = 2;
             pp.ConfigLogo().FatorY = 3;
             return g.ComandoLogo();
         },
         "1D 28 4C 06 00 30 45 20 20 02 03"},
        {"logo erase",
         [](TPerifPosPrinter& pp, auto& g) {
             // Erase uses function 42 with a four-byte parameter block (04 00) naming the same key
             // codes.
             pp.ConfigLogo().KeyCode1 = 0x41;
             pp.ConfigLogo().KeyCode2 = 0x31;
             return g.ComandoApagarLogo();
         },
         "1D 28 4C 04 00 30 42 41 31"},
        {"logo store",
         [](TPerifPosPrinter& pp, auto& g) {
             // Length 0F 00 is 15: 11 header bytes (30 43 30 41 31 01 0A 00 02 00 31) plus the 4
             // data bytes that a 10x2 image needs at 2 bytes per row.
             pp.ConfigLogo().KeyCode1 = 0x41;
             pp.ConfigLogo().KeyCode2 = 0x31;
             return g.ComandoGravarLogoRasterStr(B("FF 00 80 40"), 10, 2);
         },
         "1D 28 4C 0F 00 30 43 30 41 31 01 0A 00 02 00 31 FF 00 80 40"},
        // Legacy logo mode (KeyCode2 0): FS p and FS q at the position KeyCode1 names.
        {"legacy logo print, character 1, both factors",
         [](TPerifPosPrinter& pp, auto& g) {
             // KeyCode2 0 selects legacy mode, and character 0x31 maps to position 1. Across these
             // rows, FatorX 2 adds 1 and FatorY 2 adds 2 to the mode byte, so both give 03.
             pp.ConfigLogo() = {.FatorX = 2, .FatorY = 2, .IgnorarLogo = false, .KeyCode1 = 0x31, .KeyCode2 = 0};
             return g.ComandoLogo();
         },
         "1C 70 01 03"},
        {"legacy logo print, value 1",
         [](TPerifPosPrinter& pp, auto& g) {
             // A raw 1 maps to position 1 just like the character 0x31. With only FatorY 2 the
             // mode byte is 02.
             pp.ConfigLogo() = {.FatorX = 1, .FatorY = 2, .IgnorarLogo = false, .KeyCode1 = 1, .KeyCode2 = 0};
             return g.ComandoLogo();
         },
         "1C 70 01 02"},
        {"legacy logo erase",
         [](TPerifPosPrinter& pp, auto& g) {
             // The expected bytes are an FS q store of one blank image, both size bytes 1, with
             // its 8 zero data bytes.
             pp.ConfigLogo().KeyCode1 = 0x31;
             pp.ConfigLogo().KeyCode2 = 0;
             return g.ComandoApagarLogo();
         },
         "1C 71 01 01 00 01 00 " + Rep("00", 8)},
        {"legacy logo store of 10 by 9 dots",
         [](TPerifPosPrinter& pp, auto& g) {
             // Width 10 and height 9 round up to two 8-dot units each (02 00 02 00), so 2x2x8 = 32
             // bytes follow, 2 bytes per column. Column 0 has the top row and dot 0 of row 8,
             // giving 80 80. Columns 1 to 8 have the top row only (80 00). Column 9 is 80 80
             // again, and columns 10 to 15 are padding.
             pp.ConfigLogo().KeyCode1 = 0x31;
             pp.ConfigLogo().KeyCode2 = 0;
             // The top row full, dots 0 and 9 in row 8.
             return g.ComandoGravarLogoRasterStr(B("FF C0 " + Rep("00 00", 7) + " 80 40"), 10, 9);
         },
         "1C 71 01 02 00 02 00 80 80 " + Rep("80 00", 8) + " 80 80 " + Rep("00 00", 6)},
        // Images: GS ( L raster, or ESC * columns in legacy logo mode.
        {"raster image", [](auto&, auto& g) { return g.ComandoImprimirImagemRasterStr(B("FF 00 80 40"), 10, 2); },
         "1D 28 4C 0E 00 30 70 30 01 01 31 0A 00 02 00 FF 00 80 40 1D 28 4C 02 00 30 32"},
        {"column image of 25 rows: two stripes",
         [gerador](TPerifPosPrinter& pp, auto&) {
             // In the first 24-dot stripe, column 0 holds row 0 (80 00 00) and column 9 holds row
             // 23 (00 00 01). In the second stripe, row 24 is the stripe's first row, in columns 0
             // and 1. Each stripe ends with 0A. Spacing is set to 16 (1B 33 10) before the stripes
             // and reset to 1B 32 after them.
             pp.ConfigLogo().KeyCode2 = 0;
             return gerador(pp).ComandoImprimirImagemRasterStr(Raster25Linhas(), 10, 25);
         },
         "1B 33 10 1B 2A 21 10 00 80 00 00 " + Rep("00 00 00", 8) + " 00 00 01 " + Rep("00 00 00", 6) +
             " 0A 1B 2A 21 10 00 80 00 00 80 00 00 " + Rep("00 00 00", 14) + " 0A 1B 32"},
        {"column image restores the component's spacing",
         [](TPerifPosPrinter& pp, auto&) {
             // The closing spacing command follows the component's spacing, here 30 (1B 33 1E).
             // Width 1 is padded to 8 columns, and with false as the last argument no 0A follows
             // the stripe.
             pp.EspacoEntreLinhas = 30;
             return perif::ComandoImprimirImagemColumnStr(pp, B("80"), 1, 1, false);
         },
         "1B 33 10 1B 2A 21 08 00 80 00 00 " + Rep("00 00 00", 7) + " 1B 33 1E"},
    };
}

// Runs each row of CasosOperacoes as its own test, named by NomeDoTeste.
class EscPosEpsonOperations : public ::testing::TestWithParam<CasoCmd> {};
TEST_P(EscPosEpsonOperations, GiveTheirBytes) { printertest::Conferir(perif::ppEscPosEpson, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rows, EscPosEpsonOperations, ::testing::ValuesIn(CasosOperacoes()),
                         printertest::NomeDoTeste<CasoCmd>);

// 65525 rows of one byte each, plus 10 header bytes, fill a parameter block of 65535 (FF FF). One
// row more makes 65536, which needs the four-byte length 00 00 01 00 of GS 8 L.
TEST(EscPosEpsonBytes, LargeImagesAreFramedWithGs8L) {
    EscPos e;
    // A parameter block of 65535 bytes still fits GS ( L; one more byte needs the 32-bit length.
    const ByteString cabe = e.g().ComandoImprimirImagemRasterStr(ByteString(65525, '\x55'), 8, 65525);
    EXPECT_EQ(H(cabe.substr(0, 16)), "1D 28 4C FF FF 30 70 30 01 01 31 08 00 F5 FF 55");
    EXPECT_EQ(H(cabe.substr(cabe.size() - 7)), "1D 28 4C 02 00 30 32");
    // 5 bytes of command and 16-bit length, the 65535-byte block, then the 7-byte print command 1D
    // 28 4C 02 00 30 32.
    EXPECT_EQ(cabe.size(), 5u + 65535u + 7u);

    const ByteString grande = e.g().ComandoImprimirImagemRasterStr(ByteString(65526, '\x55'), 8, 65526);
    EXPECT_EQ(H(grande.substr(0, 18)), "1D 38 4C 00 00 01 00 30 70 30 01 01 31 08 00 F6 FF 55");
    EXPECT_EQ(grande.size(), 7u + 65536u + 7u);
}

// Lengths and sizes the commands cannot hold are refused instead of wrapping into bytes that the
// printer would read as commands.
std::vector<CasoErro> CasosRecusados() {
    // Each case holds a name, an action expected to throw, and the exact message of the exception.
    return {
        {"code 128 of 256 bytes with its prefix",
         [](auto&, auto& g) { g.ComandoCodBarras("<code128>", ByteString(254, 'A')); },
         "Código de barras <code128> com 256 bytes excede o limite de 255 bytes"},
        {"EAN-13 of 256 digits", [](auto&, auto& g) { g.ComandoCodBarras("<ean13>", ByteString(256, '1')); },
         "Código de barras <ean13> com 256 bytes excede o limite de 255 bytes"},
        {"QR code of 65533 bytes", [](auto&, auto& g) { g.ComandoQrCode(ByteString(65533, 'A')); },
         "QRCode com 65533 bytes excede o limite de 65532 bytes"},
        {"raster image 65536 dots wide",
         [](TPerifPosPrinter&, auto& g) { g.ComandoImprimirImagemRasterStr("", 65536, 0); },
         "Largura da imagem 65536 fora do limite de 0 a 65535"},
        {"raster image of negative height", [](auto&, auto& g) { g.ComandoImprimirImagemRasterStr("", 8, -1); },
         "Altura da imagem -1 fora do limite de 0 a 65535"},
        {"logo 70000 dots wide", [](auto&, auto& g) { g.ComandoGravarLogoRasterStr("", 70000, 1); },
         "Largura do logo 70000 fora do limite de 0 a 65535"},
        // The size in the command is what the printer reads, whatever bytes follow.
        {"raster image shorter than its size", [](auto&, auto& g) { g.ComandoImprimirImagemRasterStr("\xFF", 10, 2); },
         "Imagem de 10x2 pontos precisa de 4 bytes, recebidos 1"},
        {"raster logo longer than its size", [](auto&, auto& g) { g.ComandoGravarLogoRasterStr("\xFF\xFF", 8, 1); },
         "Imagem de 8x1 pontos precisa de 1 bytes, recebidos 2"},
        {"column image of 65529 dots: 65536 columns",
         [](TPerifPosPrinter& pp, auto&) { perif::ComandoImprimirImagemColumnStr(pp, "", 65529, 1, true); },
         "Largura da imagem em pontos 65536 fora do limite de 0 a 65535"},
        {"legacy logo too wide for FS q", [](auto&, auto&) { perif::ComandoGravarLogoColumnStr("", 524281, 1, 1); },
         "Largura do logo 524281 fora do limite de 0 a 524280"},
        {"legacy logo of negative height", [](auto&, auto&) { perif::ComandoGravarLogoColumnStr("", 8, -8, 1); },
         "Altura do logo -8 fora do limite de 0 a 524280"},
        // Page-mode positions and region.
        {"page-mode position beyond 16 bits",
         [](TPerifPosPrinter& pp, auto&) { pp.DecodificarTexto("<mp_pos>70000,-5</mp_pos>"); },
         "Posição X do modo página 70000 fora do limite de 0 a 65535"},
        {"negative page-mode position", [](auto&, auto& g) { g.ComandoPosicionaModoPagina(perif::TPoint{1, -5}); },
         "Posição Y do modo página -5 fora do limite de 0 a 65535"},
        {"page-mode region wider than 16 bits",
         [](TPerifPosPrinter& pp, auto&) {
             // Goes through the tag language: the width is taken from the tag and refused when
             // </mp_configurar> builds the command.
             pp.DecodificarTexto("<mp_largura>65536</mp_largura></mp_configurar>");
         },
         "Largura do modo página 65536 fora do limite de 0 a 65535"},
        {"page-mode region left of 0",
         [](TPerifPosPrinter& pp, auto& g) {
             // Each region field is checked on its own, as the separate rows for left, top and
             // height show.
             pp.ConfigModoPagina().Esquerda = -1;
             g.ComandoConfiguraModoPagina();
         },
         "Esquerda do modo página -1 fora do limite de 0 a 65535"},
        {"page-mode region top beyond 16 bits",
         [](TPerifPosPrinter& pp, auto& g) {
             pp.ConfigModoPagina().Topo = 65536;
             g.ComandoConfiguraModoPagina();
         },
         "Topo do modo página 65536 fora do limite de 0 a 65535"},
        {"page-mode region height beyond 16 bits",
         [](TPerifPosPrinter& pp, auto& g) {
             // The largest int is refused too, not wrapped into two bytes.
             pp.ConfigModoPagina().Altura = 2147483647;
             g.ComandoConfiguraModoPagina();
         },
         "Altura do modo página 2147483647 fora do limite de 0 a 65535"},
        // Key codes.
        {"KeyCode1 below the range",
         [](TPerifPosPrinter& pp, auto& g) {
             // Key codes must lie between 32 and 126, so 31 is refused even before any legacy mode
             // check.
             pp.ConfigLogo().KeyCode1 = 31;
             g.ComandoLogo();
         },
         "KeyCode1 deve estar entre 32 a 126"},
        {"both key codes out of range: KeyCode1 first",
         [](TPerifPosPrinter& pp, auto& g) {
             // With both key codes out of range, the message names KeyCode1, so it is checked
             // first.
             pp.ConfigLogo().KeyCode1 = 127;
             pp.ConfigLogo().KeyCode2 = 127;
             g.ComandoApagarLogo();
         },
         "KeyCode1 deve estar entre 32 a 126"},
        {"KeyCode2 above the range on store",
         [](TPerifPosPrinter& pp, auto& g) {
             // The check also runs when storing a logo, with KeyCode1 left at its default.
             pp.ConfigLogo().KeyCode2 = 127;
             g.ComandoGravarLogoRasterStr("", 8, 1);
         },
         "KeyCode2 deve estar entre 32 a 126"},
        {"legacy logo erase at position 2",
         [](TPerifPosPrinter& pp, auto& g) {
             // A raw 2 maps to position 2, which the legacy store and erase refuse.
             pp.ConfigLogo().KeyCode1 = 2;
             pp.ConfigLogo().KeyCode2 = 0;
             g.ComandoApagarLogo();
         },
         "PerifPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\""},
        {"legacy logo store at the character 2",
         [](TPerifPosPrinter& pp, auto& g) {
             // Character 0x32 maps to position 2 as well and is refused before any data is built.
             pp.ConfigLogo().KeyCode1 = 0x32;
             pp.ConfigLogo().KeyCode2 = 0;
             g.ComandoGravarLogoRasterStr(B("FF"), 8, 1);
         },
         "PerifPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\""},
    };
}

// Runs each row of CasosRecusados as its own test, named by NomeDoTeste.
class EscPosEpsonRefused : public ::testing::TestWithParam<CasoErro> {};
TEST_P(EscPosEpsonRefused, Input) { printertest::Conferir(perif::ppEscPosEpson, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rows, EscPosEpsonRefused, ::testing::ValuesIn(CasosRecusados()),
                         printertest::NomeDoTeste<CasoErro>);

// Each value here sits exactly at a limit that the refused cases pass by one.
TEST(EscPosEpsonErrors, LimitsThemselvesPass) {
    EscPos e;
    // 253 characters plus the {B prefix make 255. Bytes 0 to 8 are the three 3-byte settings
    // commands, so the length byte FF is at offset 12.
    const ByteString barras = e.g().ComandoCodBarras("<code128>", ByteString(253, 'A'));
    EXPECT_EQ(H(barras.substr(9, 6)), "1D 6B 49 FF 7B 42");
    // 65532 plus the 3 bytes 31 50 30 make FF FF. Offset 25 skips the three setup commands of 9, 8
    // and 8 bytes.
    const ByteString qr = e.g().ComandoQrCode(ByteString(65532, 'A'));
    EXPECT_EQ(H(qr.substr(25, 8)), "1D 28 6B FF FF 31 50 30");
    // Width 65535 needs 8192 bytes per row. The second call, 8 x 65535, takes the GS 8 L framing.
    EXPECT_NO_THROW(e.g().ComandoImprimirImagemRasterStr(ByteString(8192, '\xFF'), 65535, 1));
    EXPECT_NO_THROW(e.g().ComandoImprimirImagemRasterStr(ByteString(65535, '\xFF'), 8, 65535));
    EXPECT_EQ(H(e.g().ComandoPosicionaModoPagina(perif::TPoint{65535, 0})), "1B 24 FF FF 1D 24 00 00");
}

// A zero width is refused with EPerifImage, not EPosPrinterException, and with the message of the
// RasterStrToAscII routine.
TEST(EscPosEpsonErrors, ColumnImageNeedsAWidth) {
    EscPos e;
    printertest::EsperarErro<perif::EPerifImage>(
        [&] { perif::ComandoImprimirImagemColumnStr(e.pp, B("FF"), 0, 1, true); },
        "RasterStrToAscII: AWidth é obrigatório");
}

// Writes through a file port: a line first, then a barcode too long for its length byte. The file
// must hold only the first line, so the refused line sends no part of itself.
TEST(EscPosEpsonErrors, AnOverlongBarcodeSendsNothing) {
    printertest::ComponenteEmArquivo c;
    c.pp.SetModelo(perif::ppEscPosEpson);
    c.pp.Ativar();
    c.pp.ImprimirLinha("antes");
    const std::string antes = c.Conteudo();
    EXPECT_THROW(c.pp.ImprimirLinha("<code128>" + std::string(300, 'A') + "</code128>"), perif::EPosPrinterException);
    c.pp.Desativar();
    EXPECT_EQ(c.Conteudo(), antes);
}

// KeyCodeParaPosicao maps the characters 0x30 to 0x39 to 0 to 9 and returns every other value as
// it stands, including the raw 0 and 1.
TEST(EscPosEpsonKeyCodes, PositionsAndRange) {
    const std::vector<std::pair<uint8_t, uint8_t>> posicoes = {
        {0x30, 0}, {0x31, 1}, {0x39, 9}, {1, 1}, {0, 0}, {0x2F, 0x2F}, {0x3A, 0x3A}, {0x41, 0x41},
    };
    // The key code is printed as an int because a uint8_t would be streamed as a character.
    for (auto [keyCode, posicao] : posicoes) EXPECT_EQ(perif::KeyCodeParaPosicao(keyCode), posicao) << int(keyCode);

    EXPECT_NO_THROW(perif::VerificarFaixaKeyCode(32, "KeyCode1"));
    EXPECT_NO_THROW(perif::VerificarFaixaKeyCode(126, "KeyCode1"));
    // 31 and 127 lie just outside the accepted range of 32 to 126, and a negative value is refused
    // too.
    for (int foraDaFaixa : {31, 127, -1}) {
        EXPECT_THROW(perif::VerificarFaixaKeyCode(foraDaFaixa, "KeyCode2"), perif::EPosPrinterException) << foraDaFaixa;
    }
}

}  // namespace
