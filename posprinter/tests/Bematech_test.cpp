// The Bematech and Elgin generators: their command table, the bytes of their commands through tags and
// called directly, the input they refuse, a station receipt on a file port, and the status and
// information reads against a printer scripted on a pseudo-terminal.
#include "posprinter/PerifEscBematech.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PerifDevice.h"
#include "posprinter/PerifImagem.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using namespace std::string_literals;
using printertest::B;
using printertest::CasoCmdModelo;
using printertest::CasoErroModelo;
using printertest::CasoTagModelo;
using printertest::Gerador;
using printertest::H;
using printertest::KeyCodes;
using printertest::Nomes;
using printertest::Qr;
using printertest::Rep;
using perif::ByteString;
using perif::TPerifPosPrinter;
using perif::TPerifPosPrinterStatus;

// Both models are checked against one table, so an Elgin command that differs from the Bematech
// one fails under the "EscElgin" trace. An empty string marks a command the model leaves blank:
// reverse print and page mode.
TEST(BematechTable, BothModelsShareTheBematechTable) {
    const std::vector<std::pair<std::string, std::string>> tabela = {
        {"Beep", "1B 28 41 04 00 01 02 01 00"},
        {"AlinhadoCentro", "1B 61 01"},
        {"AlinhadoDireita", "1B 61 02"},
        {"AlinhadoEsquerda", "1B 61 00"},
        {"CorteParcial", "1B 6D"},
        {"DesligaAlturaDupla", "1B 64 00"},
        {"DesligaInvertido", ""},
        {"DesligaModoPagina", ""},
        {"EspacoEntreLinhasPadrao", "1B 32"},
        {"ImprimePagina", ""},
        {"LigaAlturaDupla", "1B 64 01"},
        {"LigaInvertido", ""},
        {"FonteNormal", "1B 21 00 1B 48 1B 35"},
        {"LigaCondensado", "1B 0F"},
        {"CorteTotal", "1B 77"},
        {"EspacoEntreLinhas", "1B 33"},
        {"LigaExpandido", "1B 57 01"},
        {"DesligaCondensado", "1B 48"},
        {"DesligaExpandido", "1B 57 00"},
        {"DesligaItalico", "1B 35"},
        {"DesligaNegrito", "1B 46"},
        {"DesligaSublinhado", "1B 2D 00"},
        {"FonteA", "1B 48"},
        {"FonteB", "1B 0F"},
        {"LigaItalico", "1B 34"},
        {"LigaModoPagina", ""},
        {"LigaNegrito", "1B 45"},
        {"LigaSublinhado", "1B 2D 01"},
        {"PuloDeLinha", "0A"},
        {"PuloDePagina", "0C"},
        {"Zera", "1B 40"},
    };
    // Each pair is a model and the name ModeloStr must report: ppEscVox reports "EscElgin".
    for (auto [modelo, nome] :
         {std::pair{perif::ppEscBematech, "EscBematech"}, std::pair{perif::ppEscVox, "EscElgin"}}) {
        SCOPED_TRACE(nome);
        Gerador e(modelo);
        EXPECT_EQ(e.g().ModeloStr(), nome);
        // The cast succeeds only if the Elgin generator is a TPerifEscBematech or a class derived
        // from it.
        EXPECT_NE(dynamic_cast<perif::TPerifEscBematech*>(&e.g()), nullptr);
        printertest::ConferirTabela(e.g().Cmd(), tabela);
        // The whole vector is compared, so the three unsupported tags must be registered in
        // exactly this order.
        EXPECT_EQ(e.g().TagsNaoSuportadas().Linhas(), (std::vector<std::string>{"<msi>", "<code128c>", "<mp>"}));
        // The base's column ratios: 48 normal columns are 64 condensed and 24 expanded.
        EXPECT_EQ(e.pp.ColunasFonteCondensada(), 64);
        EXPECT_EQ(e.pp.ColunasFonteExpandida(), 24);
    }
}

// For "<bmp>", rows 10 dots wide come out as 16 columns (10 00), because the width is rounded up
// to a multiple of 8. Each column takes three bytes for a 24-dot stripe, which is why 14 empty
// columns follow the two set ones.
std::vector<CasoTagModelo> CasosTags() {
    using perif::ppEscBematech;
    using perif::ppEscVox;
    // Each row holds a model, the tag text, the expected bytes in hex and an optional setup run
    // before decoding. In the EAN-13 row, three setup commands come first, then 1D 6B 43, then 0C
    // for the 12 digits. Setting the bar height to 80 turns the 32 in "1D 68 32" into 50. In
    // "<code128a>{AAB", the "{A" prefix is dropped and the length byte is 02.
    return {
        // Each attribute has its own command: switching one never restates the others.
        {ppEscBematech, "<e>x</e>", "1B 57 01 78 1B 57 00"},
        {ppEscBematech, "<e><n></n>", "1B 57 01 1B 45 1B 46"},
        {ppEscBematech, "<a></a>", "1B 64 01 1B 64 00"},
        {ppEscBematech, "<s></s>", "1B 2D 01 1B 2D 00"},
        {ppEscBematech, "<c></c>", "1B 0F 1B 48"},
        {ppEscBematech, "<i>x</i>", "1B 34 78 1B 35"},
        {ppEscBematech, "<in>x</in>", "78"},  // no reverse print: empty commands
        {ppEscBematech, "</fb></fa>", "1B 0F 1B 48"},
        {ppEscBematech, "</fn>", "1B 21 00 1B 48 1B 35"},
        {ppEscBematech, "</ce></ad></ae>", "1B 61 01 1B 61 02 1B 61 00"},
        // Reset and initialisation: the model's prefix, default spacing, code page 850.
        {ppEscBematech, "</zera>", "1B 40 1D F9 20 00 1B 32 1B 74 02"},
        {ppEscVox, "</zera>", "1B 40 1D F9 20 00 1B 32 1B 74 02"},
        {ppEscBematech, "</reset>", "1B 40"},
        // Cuts, buzzer, drawer.
        {ppEscBematech, "</corte_total>", "1B 77"},
        {ppEscBematech, "</corte_parcial>", "1B 6D"},
        {ppEscBematech, "</corte_total>", "20 0A 20 0A 1B 77",
         [](TPerifPosPrinter& pp) { pp.SetLinhasEntreCupons(2); }},
        {ppEscBematech, "</corte>", "1B 6D", [](TPerifPosPrinter& pp) { pp.SetTipoCorte(perif::ctParcial); }},
        {ppEscBematech, "</beep>", "1B 28 41 04 00 01 02 01 00"},
        {ppEscBematech, "</abre_gaveta>", "1B 76 C8"},
        {ppEscBematech, "<abre_gaveta>2</abre_gaveta>", "1B 80 C8"},
        {ppEscVox, "</abre_gaveta>", "1B 76 6E C8"},
        {ppEscVox, "<abre_gaveta>2</abre_gaveta>", "1B 76 6E C8"},
        // Barcodes: ESC/POS symbologies, code 128 without subset selection.
        {ppEscBematech, "<ean13>789012345678</ean13>",
         "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C 37 38 39 30 31 32 33 34 35 36 37 38"},
        {ppEscVox, "<ean8>1234567</ean8>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 44 07 31 32 33 34 35 36 37"},
        {ppEscBematech, "<code128>AB</code128>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 02 41 42"},
        {ppEscBematech, "<code128a>{AAB</code128a>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 02 41 42"},
        {ppEscBematech,
         "<barra_largura>3</barra_largura><barra_altura>80</barra_altura><barra_mostrar>1</barra_mostrar>"
         "<upce>123456</upce>",
         "1D 77 03 1D 68 50 1D 48 02 1D 6B 42 06 31 32 33 34 35 36"},
        // Unsupported blocks print their content as it stands, uncleaned; "<mp>" vanishes.
        {ppEscBematech, "<code128c>1a2</code128c>", "31 61 32"},
        {ppEscBematech, "<msi>123</msi>", "31 32 33"},
        {ppEscBematech, "<std>123</std>", "31 32 33"},  // no symbology for it
        {ppEscBematech, "<mp>x</mp_imprimir></mp></mp_configurar><mp_pos>1,2</mp_pos>", "78"},
        // QR codes.
        {ppEscBematech, "<qrcode>abc</qrcode>", "1D 6B 51 00 08 00 01 03 00 61 62 63"},
        {ppEscVox, "<qrcode>abc</qrcode>", "1D 6F 00 04 00 02 1D 6B 0B 4C 41 2C 61 62 63 00"},
        // Stored logo and images (always in column mode, LF after each stripe).
        {ppEscBematech, "</logo>", "1C 70 01 00"},
        {ppEscBematech, "<logo_kc1>1</logo_kc1><logo_kc2>0</logo_kc2><logo_fatory>2</logo_fatory></logo>",
         "1C 70 01 02"},
        {ppEscBematech, "<bmp>1000000000\n0100000000</bmp>",
         "1B 33 10 1B 2A 21 10 00 80 00 00 40 00 00 " + Rep("00 00 00", 14) + " 0A 1B 32"},
    };
}

class BematechTags : public ::testing::TestWithParam<CasoTagModelo> {};
TEST_P(BematechTags, BecomeBematechCommands) { printertest::Conferir(GetParam()); }
// NomeDoTeste is passed as gtest's name generator, so each row runs as its own named test.
INSTANTIATE_TEST_SUITE_P(Rows, BematechTags, ::testing::ValuesIn(CasosTags()), printertest::NomeDoTeste<CasoTagModelo>);

// The factors default to 1, so rows that only spell a logo number leave both factors at 1.
void Logo(TPerifPosPrinter& pp, uint8_t kc1, uint8_t kc2, uint8_t fatorX = 1, uint8_t fatorY = 1) {
    KeyCodes(pp, kc1, kc2);
    pp.ConfigLogo().FatorX = fatorX;
    pp.ConfigLogo().FatorY = fatorY;
}

// Each row holds a model, a case name, the call made on the generator after any setup, and the
// expected hex. The drawer time byte is C8 (200) by default. The one-dot image still prints 8
// columns (08 00): 80 00 00 followed by seven empty columns.
std::vector<CasoCmdModelo> CasosOperacoes() {
    using namespace perif;
    return {
        {ppEscBematech, "code page 437", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pc437); }, "1B 74 03"},
        {ppEscBematech, "code page 850", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pc850); }, "1B 74 02"},
        {ppEscBematech, "code page 860", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pc860); }, "1B 74 04"},
        {ppEscBematech, "code page UTF-8", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pcUTF8); }, "1B 74 08"},
        {ppEscBematech, "code page 852", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pc852); }, ""},
        {ppEscBematech, "code page 1252", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pc1252); }, ""},
        {ppEscBematech, "code page none", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pcNone); }, ""},
        {ppEscBematech, "initialisation", [](auto&, auto& g) { return g.ComandoInicializa(); },
         "1D F9 20 00 1B 32 1B 74 02"},
        {ppEscBematech, "initialisation with code page 1252",
         [](TPerifPosPrinter& pp, auto& g) {
             // Page 1252 has no command here, so the initialisation stops after the spacing
             // command and selects no page.
             pp.PaginaDeCodigo = pc1252;
             return g.ComandoInicializa();
         },
         "1D F9 20 00 1B 32"},
        {ppEscVox, "initialisation, spacing 30, code page 437",
         [](TPerifPosPrinter& pp, auto& g) {
             // The spacing of 30 is sent as 1E in "1B 33 1E", and page 437 as "1B 74 03", the same
             // bytes as the code-page 437 row.
             pp.EspacoEntreLinhas = 30;
             pp.PaginaDeCodigo = pc437;
             return g.ComandoInicializa();
         },
         "1D F9 20 00 1B 33 1E 1B 74 03"},
        // Drawer: one time, the longer of the two.
        {ppEscBematech, "drawer 0", [](auto&, auto& g) { return g.ComandoGaveta(0); }, "1B 76 C8"},
        {ppEscBematech, "drawer 1", [](auto&, auto& g) { return g.ComandoGaveta(1); }, "1B 76 C8"},
        {ppEscBematech, "drawer 2", [](auto&, auto& g) { return g.ComandoGaveta(2); }, "1B 80 C8"},
        {ppEscBematech, "drawer 3", [](auto&, auto& g) { return g.ComandoGaveta(3); }, "1B 80 C8"},
        {ppEscBematech, "drawer with the longer on time",
         [](TPerifPosPrinter& pp, auto& g) {
             // With ON at 250 and OFF at 10, the longer time, 250, is sent as FA.
             pp.ConfigGaveta().TempoON = 250;
             pp.ConfigGaveta().TempoOFF = 10;
             return g.ComandoGaveta(1);
         },
         "1B 76 FA"},
        {ppEscVox, "drawer 0", [](auto&, auto& g) { return g.ComandoGaveta(0); }, "1B 76 6E C8"},
        {ppEscVox, "drawer 2 with the longer on time",
         [](TPerifPosPrinter& pp, auto& g) {
             // The Elgin drawer command is "1B 76 6E" for drawers 0 and 2 alike; only the time
             // byte changes, to FA.
             pp.ConfigGaveta().TempoON = 250;
             return g.ComandoGaveta(2);
         },
         "1B 76 6E FA"},
        // QR codes: Bematech takes level and twice the module, not the model.
        {ppEscBematech, "QR level 3, module 16, model 1",
         [](TPerifPosPrinter& pp, auto& g) {
             // The level goes out as 03, and the module of 16 goes out as 20 hex, which is 32,
             // twice the module. The model does not appear. The data length follows as 01 00, low
             // byte first, as in "03 00" for "abc".
             Qr(pp, 1, 16, 3);
             return g.ComandoQrCode("A");
         },
         "1D 6B 51 03 20 00 01 01 00 41"},
        {ppEscVox, "QR level 1, model 1",
         [](TPerifPosPrinter& pp, auto& g) {
             // The Elgin command sends the module unchanged (04) and the model as the byte after
             // "1D 6F 00 04 00". It also ends the data with 00.
             Qr(pp, 1, 4, 1);
             return g.ComandoQrCode("A");
         },
         "1D 6F 00 04 00 01 1D 6B 0B 4D 41 2C 41 00"},
        {ppEscVox, "QR level 2, module 16",
         [](TPerifPosPrinter& pp, auto& g) {
             // A module of 16 is sent undoubled as 10 hex, where Bematech sends 20 for the same
             // module.
             Qr(pp, 2, 16, 2);
             return g.ComandoQrCode("A");
         },
         "1D 6F 00 10 00 02 1D 6B 0B 51 41 2C 41 00"},
        {ppEscVox, "QR level 3",
         [](TPerifPosPrinter& pp, auto& g) {
             // Compared with the default Elgin row, only the level byte after "0B" changes, from
             // 4C to 48.
             Qr(pp, 2, 4, 3);
             return g.ComandoQrCode("A");
         },
         "1D 6F 00 04 00 02 1D 6B 0B 48 41 2C 41 00"},
        // Stored logo: the number spelt by the key codes, or KeyCode1 itself in legacy mode.
        {ppEscBematech, "logo, character 1 in legacy mode, factor X",
         [](TPerifPosPrinter& pp, auto& g) {
             // A KeyCode2 of 0 selects legacy mode. Here the character '1' gives logo 01, while
             // the letter 'A' further down goes out as its own byte, 41.
             Logo(pp, '1', 0, 2, 1);
             return g.ComandoLogo();
         },
         "1C 70 01 01"},
        {ppEscBematech, "logo, value 7 in legacy mode, factor Y",
         [](TPerifPosPrinter& pp, auto& g) {
             Logo(pp, 7, 0, 1, 2);
             return g.ComandoLogo();
         },
         "1C 70 07 02"},
        {ppEscBematech, "logo, letter A in legacy mode, both factors",
         [](TPerifPosPrinter& pp, auto& g) {
             Logo(pp, 'A', 0, 4, 3);
             return g.ComandoLogo();
         },
         "1C 70 41 03"},
        {ppEscBematech, "logo 12",
         [](TPerifPosPrinter& pp, auto& g) {
             // Two digit characters spell 12, which is sent as 0C. Both factors stay at 1, and the
             // last byte is 00.
             Logo(pp, '1', '2');
             return g.ComandoLogo();
         },
         "1C 70 0C 00"},
        {ppEscBematech, "logo blank and 5",
         [](TPerifPosPrinter& pp, auto& g) {
             // A leading blank is skipped, so " 5" spells 5.
             Logo(pp, ' ', '5');
             return g.ComandoLogo();
         },
         "1C 70 05 00"},
        {ppEscVox, "logo 5 and blank: no number, logo 1",
         [](TPerifPosPrinter& pp, auto& g) {
             // A trailing blank spells no number, and logo 1 is sent.
             Logo(pp, '5', ' ');
             return g.ComandoLogo();
         },
         "1C 70 01 00"},
        {ppEscBematech, "logo with key codes out of any range: no check",
         [](TPerifPosPrinter& pp, auto& g) {
             // KeyCode2 is 1, not 0, so legacy mode is off. No number is spelt and logo 1 is used;
             // a KeyCode1 of 200 raises no error.
             Logo(pp, 200, 1);
             return g.ComandoLogo();
         },
         "1C 70 01 00"},
        // Logos stored and erased in legacy mode at position 1.
        {ppEscBematech, "logo store of 10 by 9 dots",
         [](TPerifPosPrinter& pp, auto& g) {
             // The width of 10 dots and the height of 9 rows both become 02 00, two 8-dot units
             // each. The data runs column by column, two bytes per column. Columns 0 and 9 hold
             // rows 0 and 8 (80 80), columns 1 to 8 hold only row 0 (80 00), and six empty columns
             // pad the total to 16.
             KeyCodes(pp, 1, 0);
             // The top row full, dots 0 and 9 in row 8.
             return g.ComandoGravarLogoRasterStr(B("FF C0 " + Rep("00 00", 7) + " 80 40"), 10, 9);
         },
         "1C 71 01 02 00 02 00 80 80 " + Rep("80 00", 8) + " 80 80 " + Rep("00 00", 6)},
        {ppEscVox, "logo erase",
         [](TPerifPosPrinter& pp, auto& g) {
             // The erase is a 1-by-1 store of blank data: 01 00 01 00 followed by eight zero
             // bytes.
             KeyCodes(pp, 1, 0);
             return g.ComandoApagarLogo();
         },
         "1C 71 01 01 00 01 00 " + Rep("00", 8)},
        // Images: column mode whatever the key codes hold, LF after each stripe, spacing restored.
        {ppEscBematech, "image of one dot",
         [](auto&, auto& g) { return g.ComandoImprimirImagemRasterStr(B("80"), 1, 1); },
         "1B 33 10 1B 2A 21 08 00 80 00 00 " + Rep("00 00 00", 7) + " 0A 1B 32"},
        {ppEscBematech, "image of 25 rows: two stripes, spacing 30 restored",
         [](TPerifPosPrinter& pp, auto& g) {
             // The 25 rows need two 24-row stripes. Row 24 becomes the top bit of the second
             // stripe, so both stripes begin 80 00 00. The spacing of 30 shows up only in the
             // closing "1B 33 1E", which replaces the default "1B 32".
             pp.EspacoEntreLinhas = 30;
             // 8 dots wide: dot 0 in rows 0 and 24.
             return g.ComandoImprimirImagemRasterStr(B("80 " + Rep("00", 23) + " 80"), 8, 25);
         },
         "1B 33 10 1B 2A 21 08 00 80 00 00 " + Rep("00 00 00", 7) + " 0A 1B 2A 21 08 00 80 00 00 " +
             Rep("00 00 00", 7) + " 0A 1B 33 1E"},
        // What the model leaves to the plain generator.
        {ppEscBematech, "normal font", [](auto&, auto& g) { return g.ComandoFonte(ftNormal, true); }, ""},
        {ppEscBematech, "reverse on", [](auto&, auto& g) { return g.ComandoFonte(ftInvertido, true); }, ""},
        {ppEscBematech, "page region", [](auto&, auto& g) { return g.ComandoConfiguraModoPagina(); }, ""},
        {ppEscBematech, "page position",
         [](auto&, auto& g) { return g.ComandoPosicionaModoPagina(TPoint{10, 20}); }, ""},
        {ppEscBematech, "line feeds", [](auto&, auto& g) { return g.ComandoPuloLinhas(2); }, "20 0A 20 0A"},
    };
}

class BematechOperations : public ::testing::TestWithParam<CasoCmdModelo> {};
TEST_P(BematechOperations, GiveTheirBytes) { printertest::Conferir(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rows, BematechOperations, ::testing::ValuesIn(CasosOperacoes()),
                         printertest::NomeDoTeste<CasoCmdModelo>);

// Input the commands cannot hold is refused instead of being sent as bytes the printer would misread.
std::vector<CasoErroModelo> CasosRecusados() {
    using namespace perif;
    // Every refused logo store or erase below must raise this message, on both models.
    const std::string chaves = "Bematech apenas aceitas KeyCode1=1, KeyCode2=0";
    return {
        {ppEscBematech, "logo store with the default key codes",
         [](auto&, auto& g) { g.ComandoGravarLogoRasterStr(B("FF"), 8, 1); }, chaves},
        {ppEscBematech, "logo erase with the default key codes", [](auto&, auto& g) { g.ComandoApagarLogo(); },
         chaves},
        {ppEscBematech, "logo store with the characters 1 and 0",
         [](TPerifPosPrinter& pp, auto& g) {
             // The characters '1' and '0' are the bytes 31 and 30, not the values 1 and 0, so they
             // fail the check.
             KeyCodes(pp, '1', '0');
             g.ComandoGravarLogoRasterStr(B("FF"), 8, 1);
         },
         chaves},
        {ppEscBematech, "logo erase with KeyCode2 not 0",
         [](TPerifPosPrinter& pp, auto& g) {
             // A KeyCode2 of 32, a blank, is not 0, so even an erase is refused.
             KeyCodes(pp, 1, 32);
             g.ComandoApagarLogo();
         },
         chaves},
        {ppEscVox, "Elgin logo store: the same check and message",
         [](TPerifPosPrinter& pp, auto& g) {
             // The Elgin generator applies the same check and raises the same text: a KeyCode1 of
             // 2 is refused.
             KeyCodes(pp, 2, 0);
             g.ComandoGravarLogoRasterStr(B("FF"), 8, 1);
         },
         chaves},
        {ppEscBematech, "logo number spelt negative",
         [](TPerifPosPrinter& pp, auto& g) {
             // "-5" spells a number below 0, so ComandoLogo raises instead of sending a byte.
             KeyCodes(pp, '-', '5');
             g.ComandoLogo();
         },
         "Número do logo -5 fora do limite de 0 a 255"},
        {ppEscBematech, "QR code of 65536 bytes", [](auto&, auto& g) { g.ComandoQrCode(ByteString(65536, 'A')); },
         "QRCode com 65536 bytes excede o limite de 65535 bytes"},
        {ppEscVox, "Elgin QR code holding a NUL", [](auto&, auto& g) { g.ComandoQrCode("ab\0cd"s); },
         "QRCode não pode conter o byte 00 nesta impressora: ele encerra os dados"},
        {ppEscBematech, "code 128 of 256 bytes",
         [](auto&, auto& g) { g.ComandoCodBarras("<code128b>", ByteString(256, 'A')); },
         "Código de barras <code128b> com 256 bytes excede o limite de 255 bytes"},
        {ppEscVox, "EAN-13 of 256 digits",
         [](auto&, auto& g) { g.ComandoCodBarras("<ean13>", ByteString(256, '1')); },
         "Código de barras <ean13> com 256 bytes excede o limite de 255 bytes"},
        {ppEscBematech, "image of 65529 dots: 65536 columns",
         [](auto&, auto& g) { g.ComandoImprimirImagemRasterStr("", 65529, 1); },
         "Largura da imagem em pontos 65536 fora do limite de 0 a 65535"},
        {ppEscBematech, "logo too wide for FS q",
         [](TPerifPosPrinter& pp, auto& g) {
             // The limit of 524280 is 65535 × 8, the most dots a 16-bit count of 8-dot units can
             // hold; 524281 is one dot over.
             KeyCodes(pp, 1, 0);
             g.ComandoGravarLogoRasterStr("", 524281, 1);
         },
         "Largura do logo 524281 fora do limite de 0 a 524280"},
    };
}

class BematechRefused : public ::testing::TestWithParam<CasoErroModelo> {};
TEST_P(BematechRefused, Input) { printertest::Conferir(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rows, BematechRefused, ::testing::ValuesIn(CasosRecusados()),
                         printertest::NomeDoTeste<CasoErroModelo>);

// Each limit from the refused rows passes when met exactly.
TEST(BematechErrors, LimitsThemselvesPass) {
    Gerador e(perif::ppEscBematech);
    // Without subsets no prefix counts: 255 data bytes fit.
    const ByteString barras = e.g().ComandoCodBarras("<code128>", ByteString(255, 'A'));
    EXPECT_EQ(H(barras.substr(9, 5)), "1D 6B 49 FF 41");
    // The length is FF FF for 65535 bytes, and the whole command is the 9-byte header plus the
    // data.
    const ByteString qr = e.g().ComandoQrCode(ByteString(65535, 'A'));
    EXPECT_EQ(H(qr.substr(0, 10)), "1D 6B 51 00 08 00 01 FF FF 41");
    EXPECT_EQ(qr.size(), 9u + 65535u);

    Gerador elgin(perif::ppEscVox);
    KeyCodes(elgin.pp, '-', '0');  // "-0" is the number 0
    EXPECT_EQ(H(elgin.g().ComandoLogo()), "1C 70 00 00");
}

TEST(BematechErrors, ImageNeedsAWidth) {
    Gerador e(perif::ppEscBematech);
    // A zero width is refused even though data is given.
    printertest::EsperarErro<perif::EPerifImage>([&] { e.g().ComandoImprimirImagemRasterStr(B("FF"), 0, 1); },
                                                 "RasterStrToAscII: AWidth é obrigatório");
}

// The station's own road: a receipt rendered onto a file port, as the spooler receives it. The reset
// line carries the initialisation, so no second one is put in front of it.
// ---- reads against a printer scripted on a pseudo-terminal ----

const std::string kStatus = B("1D F8 31");
// These are the queries the scripted printer answers. The model, serial and firmware queries
// differ only in the byte after "1D F9 27". kEnq is the Elgin status query.
const std::string kModelo = B("1D F9 27 00");
const std::string kSerial = B("1D F9 27 01");
const std::string kFirmware = B("1D F9 27 03");
const std::string kEnq = B("05");

using S = TPerifPosPrinterStatus;

class BematechReads : public printertest::ImpressoraNaPty {
protected:
    // The status reply's third byte is the argument, and the cutter line reads it. With 00 or FB
    // the line is Guilhotina=1, and with 04 it is 0, so bit 2 set means no cutter.
    void Identidade(uint8_t terceiroByteStatus) {
        impressora.Responder(kModelo, "MP-4200 TH"s);
        impressora.Responder(kSerial, "4200TH0123"s);
        impressora.Responder(kFirmware, "1.2"s);
        impressora.Responder(kStatus, "\x00\x90"s + static_cast<char>(terceiroByteStatus) + "\x00\x00"s);
    }
};

// In the first byte, bit 2 or bit 4 means printing and bit 3 means off line. The normal second
// byte is 90: bit 1 is low paper, bit 2 or bit 5 is no paper, bit 6 is error, bit 4 cleared is
// drawer open and bit 7 cleared is cover open. For example, "1C 7E" sets bits 2 to 4, clears bit 7
// and sets bits 1, 2, 5 and 6, giving six states.
TEST_F(BematechReads, BematechStatusBits) {
    using namespace perif;
    struct Caso {
        std::string Resposta;  // the five status bytes
        S Esperado;
    };
    // 90 in the second byte: drawer and cover closed, paper present.
    const std::vector<Caso> casos = {
        {B("00 90 00 00 00"), S{}},
        {B("04 90 00 00 00"), S{stImprimindo}},
        {B("10 90 00 00 00"), S{stImprimindo}},
        {B("08 90 00 00 00"), S{stOffLine}},
        {B("E3 90 FF FF FF"), S{}},  // the other bits and the last three bytes mean nothing here
        {B("00 92 00 00 00"), S{stPoucoPapel}},
        {B("00 94 00 00 00"), S{stSemPapel}},
        {B("00 B0 00 00 00"), S{stSemPapel}},
        {B("00 D0 00 00 00"), S{stErro}},
        {B("00 80 00 00 00"), S{stGavetaAberta}},
        {B("00 10 00 00 00"), S{stTampaAberta}},
        {B("00 09 00 00 00"), S{stGavetaAberta, stTampaAberta}},
        {B("1C 7E 00 00 00"), S{stImprimindo, stOffLine, stPoucoPapel, stSemPapel, stErro, stTampaAberta}},
    };
    pp.SetModelo(ppEscBematech);
    for (const Caso& c : casos) {
        impressora.Responder(kStatus, c.Resposta);
        EXPECT_EQ(Nomes(pp.LerStatusImpressora(1)), Nomes(c.Esperado)) << H(c.Resposta);
    }
    // Each case sends exactly one status query and nothing else.
    EXPECT_EQ(impressora.Consultas(), std::vector<std::string>(casos.size(), kStatus));
    EXPECT_TRUE(impressora.Outros().empty()) << H(impressora.Outros());
    // The test never activated the port, and the reads leave it inactive.
    EXPECT_FALSE(pp.Ativo());
}

// Elgin's single status byte: bit 0 cleared means off line and bit 3 cleared means cover open.
// Bits 1, 2 and 4 mean no paper, drawer open and low paper, and bits 5 to 7 are ignored. For
// example, 16 has bits 1, 2 and 4 set and bits 0 and 3 clear, so it gives all five states.
TEST_F(BematechReads, ElginStatusBits) {
    using namespace perif;
    struct Caso {
        uint8_t Byte;
        S Esperado;
    };
    // 09: on line, cover closed.
    const std::vector<Caso> casos = {
        {0x09, S{}},
        {0x00, S{stOffLine, stTampaAberta}},
        {0x01, S{stTampaAberta}},
        {0x08, S{stOffLine}},
        {0x0B, S{stSemPapel}},
        {0x0D, S{stGavetaAberta}},
        {0x19, S{stPoucoPapel}},
        {0xE9, S{}},
        {0x16, S{stOffLine, stSemPapel, stGavetaAberta, stTampaAberta, stPoucoPapel}},
    };
    pp.SetModelo(ppEscVox);
    for (const Caso& c : casos) {
        impressora.Responder(kEnq, std::string(1, static_cast<char>(c.Byte)));
        EXPECT_EQ(Nomes(pp.LerStatusImpressora(1)), Nomes(c.Esperado)) << int(c.Byte);
    }
    EXPECT_EQ(impressora.Consultas(), std::vector<std::string>(casos.size(), kEnq));
    EXPECT_TRUE(impressora.Outros().empty()) << H(impressora.Outros());
}

TEST_F(BematechReads, ShortReplyIsAReadErrorAddedToWhatTheCallerPassed) {
    using namespace perif;
    pp.SetModelo(ppEscBematech);
    // One byte arrives where the status query expects five.
    impressora.Responder(kStatus, B("00"));
    // The port is activated by hand around the direct LerStatus call on PosPrinter().
    pp.Ativar();
    S status{stSlip};
    pp.PosPrinter().LerStatus(status);
    EXPECT_EQ(Nomes(status), Nomes(S{stErroLeitura, stSlip}));
    pp.Desativar();
}

TEST_F(BematechReads, PrinterThatStopsAnsweringNeverRaisesFromAStatusRead) {
    using namespace perif;
    for (auto [modelo, consulta] : {std::pair{ppEscBematech, kStatus}, std::pair{ppEscVox, kEnq}}) {
        SCOPED_TRACE(NomeModelo(modelo));
        pp.SetModelo(modelo);
        impressora.Calar(consulta);
        // Retried on the read error, up to the attempts asked for.
        const size_t antes = impressora.Consultas().size();
        // A silent printer yields stErroLeitura and no exception. Asking for 2 attempts sends the
        // query twice, hence antes + 2.
        EXPECT_EQ(Nomes(pp.LerStatusImpressora(2)), Nomes(S{stErroLeitura}));
        EXPECT_EQ(impressora.Consultas().size(), antes + 2);
        EXPECT_FALSE(pp.Ativo());

        // A printer that answers again is read normally.
        impressora.Responder(kStatus, B("00 90 00 00 00"));
        // Both replies are scripted on each pass; each model sends only its own query, and each
        // reply is that model's idle value from the tables above.
        impressora.Responder(kEnq, B("09"));
        EXPECT_EQ(Nomes(pp.LerStatusImpressora(2)), Nomes(S{}));
    }
}

// Both models read their identity in the same order: model, serial, firmware, then status for the
// cutter bit.
TEST_F(BematechReads, IdentityAndCapabilities) {
    for (auto modelo : {perif::ppEscBematech, perif::ppEscVox}) {
        SCOPED_TRACE(perif::NomeModelo(modelo));
        pp.SetModelo(modelo);
        Identidade(0x00);
        // No maker line: the printer is not asked for one.
        EXPECT_EQ(pp.LerInfoImpressora(),
                  "Modelo=MP-4200 TH\r\nSerial=4200TH0123\r\nFirmware=1.2\r\nGuilhotina=1\r\n");
        EXPECT_FALSE(pp.Ativo());
        const auto consultas = impressora.Consultas();
        // If fewer than four queries were made, the test stops here, before end() - 4 could point
        // before begin().
        ASSERT_GE(consultas.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(consultas.end() - 4, consultas.end()),
                  (std::vector<std::string>{kModelo, kSerial, kFirmware, kStatus}));
    }
    // The cutter is reported as 1, from the status's third byte; cheque, MICR and authentication
    // are all 0.
    EXPECT_EQ(pp.TemGuilhotina(), 1);
    EXPECT_EQ(pp.TemCheque(), 0);
    EXPECT_EQ(pp.TemMICR(), 0);
    EXPECT_EQ(pp.TemAutenticacao(), 0);
    EXPECT_TRUE(impressora.Outros().empty()) << H(impressora.Outros());
}

TEST_F(BematechReads, CutterBitAndPaddedReplies) {
    pp.SetModelo(perif::ppEscBematech);
    Identidade(0xFB);  // every bit but 2: the cutter is there
    // Responder after Identidade replaces the model and firmware answers. Trailing NULs and
    // surrounding blanks are stripped from the stored values.
    impressora.Responder(kModelo, "MP-100S\0\0\0"s);
    impressora.Responder(kFirmware, " 7 "s);
    pp.LerInfoImpressora();
    const perif::TPerifStringList& info = pp.PosPrinter().Info();
    EXPECT_EQ(info.Values("Modelo"), "MP-100S");
    EXPECT_EQ(info.Values("Firmware"), "7");
    EXPECT_EQ(info.Values("Guilhotina"), "1");

    // With 04 (bit 2 set), the line becomes Guilhotina=0, and TemGuilhotina follows the latest
    // read.
    Identidade(0x04);
    pp.LerInfoImpressora();
    EXPECT_EQ(pp.PosPrinter().Info().Values("Guilhotina"), "0");
    EXPECT_EQ(pp.TemGuilhotina(), 0);
}

TEST_F(BematechReads, IdentityReadThatTimesOutRaises) {
    pp.SetModelo(perif::ppEscBematech);
    Identidade(0x00);
    impressora.Calar(kFirmware);
    // The silent firmware query raises EPerifDevice after the model and serial lines are already
    // stored.
    EXPECT_THROW(pp.LerInfoImpressora(), perif::EPerifDevice);
    // The lines read before the silence stay in the list; nothing more was asked.
    EXPECT_EQ(pp.PosPrinter().Info().Text(), "Modelo=MP-4200 TH\r\nSerial=4200TH0123\r\n");
    // The firmware is asked once and the status is never asked.
    EXPECT_EQ(impressora.Consultas(), (std::vector<std::string>{kModelo, kSerial, kFirmware}));
    EXPECT_FALSE(pp.Ativo());

    // The serial number, read without a length, still waits no longer than the time-out.
    impressora.Calar(kSerial);
    // Once the serial is silenced too, only the model line remains after the failure.
    EXPECT_THROW(pp.LerInfoImpressora(), perif::EPerifDevice);
    EXPECT_EQ(pp.PosPrinter().Info().Text(), "Modelo=MP-4200 TH\r\n");

    // A capability stays unread after a failure, so the next call asks again.
    EXPECT_THROW(pp.TemGuilhotina(), perif::EPerifDevice);
    // After the answers are scripted again, the capability that failed just before now reads 1.
    Identidade(0x00);
    EXPECT_EQ(pp.TemGuilhotina(), 1);
}

}  // namespace
