// The ESC/POS variants: what each changes in the command table, the unsupported tags and the
// commands, and what each refuses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "posprinter/PerifEscPosEpson.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"

namespace {

using printertest::B;
using printertest::CasoCmdModelo;
using printertest::CasoErroModelo;
using printertest::CasoTagModelo;
using printertest::H;
using printertest::KeyCodes;
using printertest::Qr;
using printertest::Rep;
using perif::ByteString;
using perif::TPerifPosPrinter;
using perif::TPerifPosPrinterModelo;

// One case of the table test: the model to select, the name its ModeloStr must report, the ESC/POS
// table fields it overrides (an empty string meaning the variant sends no bytes for that command)
// and the tag lines it must report as unsupported.
struct CasoModelo {
    TPerifPosPrinterModelo Modelo;
    std::string ModeloStr;
    std::map<std::string, std::string> Mudancas;  // table fields that differ from ESC/POS
    // Compared whole with TagsNaoSuportadas().Linhas(), so both the entries and their order must
    // match.
    std::vector<std::string> TagsNaoSuportadas;
};

// Page-mode tags reported as unsupported by the variants that empty LigaModoPagina,
// DesligaModoPagina and ImprimePagina (ZJiang and CustomPos); <mp_pos> is not among them and still
// yields bytes on both, as the tag test shows.
const std::vector<std::string> kTagsMp = {"<mp>",          "</mp>",           "</mp_imprimir>", "<mp_direcao>",
                                          "<mp_esquerda>", "<mp_topo>",       "<mp_largura>",   "<mp_altura>",
                                          "<mp_espaco>",   "</mp_configurar>"};

// Takes the first list by value, appends the second and returns the copy, variant tags first:
// Juntar({"<msi>", "<i>", "</i>"}, kTagsMp) gives 13 entries.
std::vector<std::string> Juntar(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each model's expected table is the ESC/POS table with its listed changes applied, so a model
// with an empty Mudancas, as Epson, Datecs and Sunmi here, must match ESC/POS field for field.
TEST(EscPosVariantTables, EachModelStatesOnlyItsChanges) {
    const std::vector<CasoModelo> casos = {
        {perif::ppEscPosEpson, "EscPosEpson", {}, {"<msi>", "<i>", "</i>"}},
        {perif::ppEscGPrinter, "EscGPrinter", {{"Beep", "1B 42 01 03"}}, {"<msi>", "<i>", "</i>"}},
        {perif::ppEscZJiang,
         "EscZJiang",
         {{"CorteTotal", "1D 56 01"},
          {"Beep", "1B 42 01 03"},
          {"LigaModoPagina", ""},
          {"DesligaModoPagina", ""},
          {"ImprimePagina", ""}},
         Juntar({"<msi>", "<i>", "</i>"}, kTagsMp)},
        {perif::ppEscPosStar, "EscPosStar", {{"Beep", "1B 1D 07 01 02 05"}}, {"<msi>", "<i>", "</i>"}},
        {perif::ppCustomPos,
         "EscCustomPos",
         {{"CorteTotal", "1B 69"},
          {"CorteParcial", "1B 6D"},
          {"Beep", ""},
          {"ImprimePagina", ""},
          {"LigaModoPagina", ""},
          {"DesligaModoPagina", ""},
          {"LigaItalico", ""},
          {"DesligaItalico", ""},
          {"LigaCondensado", ""},
          {"DesligaCondensado", ""}},
         Juntar({"<msi>", "</beep>"}, kTagsMp)},
        {perif::ppEscDiebold,
         "EscDiebold",
         {{"DesligaExpandido", "1B 21 00"}, {"LigaItalico", "1B 34"}, {"DesligaItalico", "1B 35"}},
         {"<msi>", "<code128c>"}},
        {perif::ppEscDatecs, "EscDatecs", {}, {"<msi>", "<i>", "</i>"}},
        {perif::ppEscSunmi, "EscSunmi", {}, {"<msi>", "<i>", "</i>"}},
    };
    for (const CasoModelo& caso : casos) {
        TPerifPosPrinter pp;
        pp.SetModelo(caso.Modelo);
        SCOPED_TRACE(caso.ModeloStr);
        EXPECT_EQ(pp.PosPrinter().ModeloStr(), caso.ModeloStr);
        // Each variant must be a TPerifEscPosEpson or derive from it; the dynamic_cast yields null
        // otherwise.
        EXPECT_NE(dynamic_cast<perif::TPerifEscPosEpson*>(&pp.PosPrinter()), nullptr);
        // A fresh copy of the ESC/POS table for each model, so changes applied for one case never
        // carry into the next.
        auto tabela = printertest::TabelaEscPos();
        for (auto& [campo, bytes] : tabela) {
            // Only fields already in the ESC/POS table are visited, so a Mudancas key naming no
            // field changes nothing; for EscZJiang, CorteTotal becomes "1D 56 01" while every
            // unlisted field keeps its ESC/POS bytes.
            if (const auto mudou = caso.Mudancas.find(campo); mudou != caso.Mudancas.end()) bytes = mudou->second;
        }
        printertest::ConferirTabela(pp.PosPrinter().Cmd(), tabela);
        EXPECT_EQ(pp.TagsNaoSuportadas().Linhas(), caso.TagsNaoSuportadas);
        // The ESC/POS column ratios stay.
        EXPECT_EQ(pp.ColunasFonteExpandida(), 24);
    }
}

// Each case feeds markup to a printer of the given model and expects the hex bytes it produces; an
// empty expectation means the tag yields nothing, as </beep> on CustomPos, whose Beep field is
// emptied.
TEST(EscPosVariantBytes, TagsOnEachVariant) {
    using namespace perif;
    // Traced: on CustomPos, <i> sets 0x40 in ESC ! and <n> adds bold's 0x08, giving 1B 21 48; <c>
    // is bit 0, 1B 21 01. On Diebold, bold goes through ESC ! 08 and italic is sent again after it
    // as 1B 34. Page-mode tags unsupported on ZJiang and CustomPos print their text: "x" as 78,
    // "5" as 35.
    const std::vector<CasoTagModelo> casos = {
        {ppEscZJiang, "</corte_total>", "1D 56 01"},
        {ppCustomPos, "</corte_total>", "1B 69"},
        {ppCustomPos, "</corte_parcial>", "1B 6D"},
        {ppEscGPrinter, "</beep>", "1B 42 01 03"},
        {ppEscZJiang, "</beep>", "1B 42 01 03"},
        {ppEscPosStar, "</beep>", "1B 1D 07 01 02 05"},
        {ppCustomPos, "</beep>", ""},
        {ppEscZJiang, "<mp>x</mp>", "78"},
        {ppCustomPos, "<mp>x</mp_imprimir></mp>", "78"},
        {ppCustomPos, "<mp_largura>5</mp_largura></mp_configurar>", "35"},  // the block prints as text
        {ppEscZJiang, "<mp_pos>1,2</mp_pos>", "1B 24 01 00 1D 24 02 00"},
        {ppCustomPos, "<mp_pos>1,2</mp_pos>", "1B 24 01 00 1D 24 02 00"},
        // Italic inside ESC ! on CustomPos (bit 6), through ESC 4 / ESC 5 on Diebold.
        {ppCustomPos, "<i>", "1B 21 40"},
        {ppCustomPos, "<i></i>", "1B 21 40 1B 21 00"},
        {ppCustomPos, "<i><n>", "1B 21 40 1B 21 48"},
        {ppCustomPos, "<in><e>", "1D 42 01 1B 21 20 1D 42 01"},
        {ppCustomPos, "<c>", "1B 21 01"},
        {ppEscDiebold, "<i>", "1B 34"},
        {ppEscDiebold, "<i><n>", "1B 34 1B 21 08 1B 34"},
        {ppEscDiebold, "<i></i>", "1B 34 1B 35"},
        {ppEscDiebold, "<e></e>", "1B 21 20 1B 21 00"},
        // Diebold: code 128 without subsets; a code 128C block prints as text.
        {ppEscDiebold, "<code128>AB</code128>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 02 41 42"},
        {ppEscDiebold, "<code128a>AB</code128a>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 02 41 42"},
        {ppEscDiebold, "<code128c>123</code128c>", "31 32 33"},
        {ppEscDiebold, "<ean8>1234567</ean8>", "1D 77 02 1D 68 32 1D 48 00 1D 6B 44 07 31 32 33 34 35 36 37"},
        // Star puts FS . in front of the code page of the initialisation.
        {ppEscPosStar, "</zera>", "1B 40 1B 32 1C 2E 1B 74 02"},
        {ppEscPosStar, "</abre_gaveta>", "10 14 01 00 06"},
        // Datecs and Sunmi print as ESC/POS.
        {ppEscDatecs, "<e>x</e></corte_total>", "1B 21 20 78 1B 21 00 1D 56 00"},
        {ppEscSunmi, "<n><qrcode>A</qrcode>",
         "1B 21 08 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
         "1D 28 6B 04 00 31 50 30 41 1D 28 6B 03 00 31 51 30"},
    };
    printertest::Conferir(casos);
}

// Each lambda adjusts the printer pp through the test helpers, then calls a command builder of the
// model's generator g directly; the returned bytes are compared in hex.
TEST(EscPosVariantBytes, CommandsEachVariantReplaces) {
    using namespace perif;
    const std::vector<CasoCmdModelo> casos = {
        // ZJiang: QR codes through ESC Z, the level as a letter, the module at most 8.
        {ppEscZJiang, "QR level 2, module 16",
         [](auto& pp, auto& g) {
             // Qr takes model, module and level; ZJiang sends module 16 as 08, its cap, and level
             // 2 as 0x51, the letter Q.
             Qr(pp, 2, 16, 2);
             // The length 03 00, low byte first, counts only the three data bytes.
             return g.ComandoQrCode("ABC");
         },
         "1B 5A 00 51 08 03 00 41 42 43"},
        {ppEscZJiang, "QR level 0, model 1",
         [](auto& pp, auto& g) {
             // Model 1 is not encoded: the byte after ESC Z stays 00, as with model 2; level 0
             // becomes 0x4C (L) and module 4 passes unchanged.
             Qr(pp, 1, 4, 0);
             return g.ComandoQrCode("A");
         },
         "1B 5A 00 4C 04 01 00 41"},
        {ppEscZJiang, "QR level 1",
         [](auto& pp, auto& g) {
             // Level 1 becomes 0x4D (M); module 8, at the cap, stays 08.
             Qr(pp, 2, 8, 1);
             return g.ComandoQrCode("A");
         },
         "1B 5A 00 4D 08 01 00 41"},
        {ppEscZJiang, "QR level 3",
         [](auto& pp, auto& g) {
             // Level 3 becomes 0x48 (H); module 3 stays 03.
             Qr(pp, 2, 3, 3);
             return g.ComandoQrCode("A");
         },
         "1B 5A 00 48 03 01 00 41"},
        {ppEscZJiang, "legacy logo print",
         [](auto& pp, auto& g) {
             // Key codes 1 and 0 are the only pair ZJiang accepts for logos, per its refusal
             // message; with them the logo prints as FS p 01 00.
             KeyCodes(pp, 1, 0);
             return g.ComandoLogo();
         },
         "1C 70 01 00"},
        {ppEscZJiang, "legacy logo erase",
         [](auto& pp, auto& g) {
             // Erasing needs the same legacy key codes; with the defaults it is refused, as the
             // error test shows.
             KeyCodes(pp, 1, 0);
             return g.ComandoApagarLogo();
         },
         "1C 71 01 01 00 01 00 " + Rep("00", 8)},
        {ppEscZJiang, "page region still built", [](auto&, auto& g) { return g.ComandoConfiguraModoPagina(); },
         "1B 54 00 1B 32 1B 57 00 00 00 00 00 00 00 00"},
        // Star.
        {ppEscPosStar, "code page 850", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pc850); }, "1C 2E 1B 74 02"},
        {ppEscPosStar, "code page UTF-8", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pcUTF8); }, "1C 2E"},
        {ppEscPosStar, "code page none", [](auto&, auto& g) { return g.ComandoPaginaCodigo(pcNone); }, "1C 2E"},
        {ppEscPosStar, "drawer 1", [](auto&, auto& g) { return g.ComandoGaveta(1); }, "10 14 01 00 06"},
        {ppEscPosStar, "drawer 2", [](auto&, auto& g) { return g.ComandoGaveta(2); }, "10 14 01 01 06"},
        {ppEscPosStar, "drawer with TempoOFF 30",
         [](auto& pp, auto& g) {
             // Only the last byte differs from the drawer 1 case with defaults: 06 becomes 00.
             pp.ConfigGaveta().TempoOFF = 30;
             pp.ConfigGaveta().TempoON = 99;
             return g.ComandoGaveta(1);
         },
         "10 14 01 00 00"},
        {ppEscPosStar, "QR as ESC/POS", [](auto&, auto& g) { return g.ComandoQrCode("A"); },
         "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
         "1D 28 6B 04 00 31 50 30 41 1D 28 6B 03 00 31 51 30"},
        {ppEscPosStar, "image in column mode without feeds, key codes set",
         [](auto&, auto& g) { return g.ComandoImprimirImagemRasterStr(B("80"), 1, 1); },
         "1B 33 10 1B 2A 21 08 00 80 00 00 " + Rep("00 00 00", 7) + " 1B 32"},
        // CustomPos.
        {ppCustomPos, "QR with the defaults", [](auto&, auto& g) { return g.ComandoQrCode("ABC"); },
         "1D 28 6B 03 00 31 41 00 1D 28 6B 03 00 31 42 04 1D 28 6B 03 00 31 45 00 "
         "1D 28 6B 06 00 31 50 31 41 42 43 1D 28 6B 03 00 31 51 31"},
        {ppCustomPos, "QR model 1, module 1, level 3",
         [](auto& pp, auto& g) {
             // CustomPos sends model 1 as 01, module 1 as 02 and level 3 as the raw number 03,
             // where ESC/POS adds 0x30; the module goes under subfunction 42, not 43, and the data
             // block carries 31 where ESC/POS has 30.
             Qr(pp, 1, 1, 3);
             return g.ComandoQrCode("A");
         },
         "1D 28 6B 03 00 31 41 01 1D 28 6B 03 00 31 42 02 1D 28 6B 03 00 31 45 03 "
         "1D 28 6B 04 00 31 50 31 41 1D 28 6B 03 00 31 51 31"},
        {ppCustomPos, "no page region", [](auto&, auto& g) { return g.ComandoConfiguraModoPagina(); }, ""},
        {ppCustomPos, "image in column mode with feeds",
         [](auto&, auto& g) { return g.ComandoImprimirImagemRasterStr(B("80"), 1, 1); },
         "1B 33 10 1B 2A 21 08 00 80 00 00 " + Rep("00 00 00", 7) + " 0A 1B 32"},
        {ppCustomPos, "legacy logo print",
         [](auto& pp, auto& g) {
             // With the legacy key codes CustomPos prints a logo; with the defaults it refuses,
             // and storing a logo is refused even with these.
             KeyCodes(pp, 1, 0);
             return g.ComandoLogo();
         },
         "1C 70 01 00"},
        // Diebold.
        {ppEscDiebold, "QR centred",
         [](auto& pp, auto& g) {
             // After </ce> Diebold's QR opens with alignment 31 under subfunction 42, where the
             // left-aligned case sends 30; each block starts with ESC (1B) instead of GS (1D).
             pp.DecodificarTexto("</ce>");
             return g.ComandoQrCode("ABC");
         },
         "1B 28 6B 03 00 31 42 31 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 "
         "1B 28 6B 06 00 31 50 30 41 42 43 1B 28 6B 03 00 31 51 30"},
        {ppEscDiebold, "QR left, module 16, level 2",
         [](auto& pp, auto& g) {
             // Diebold sends module 16 uncapped, as 10, and level 2 as the digit 0x32.
             Qr(pp, 2, 16, 2);
             return g.ComandoQrCode("A");
         },
         "1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 10 1B 28 6B 03 00 31 45 32 "
         "1B 28 6B 04 00 31 50 30 41 1B 28 6B 03 00 31 51 30"},
        {ppEscDiebold, "logo with the default key codes", [](auto&, auto& g) { return g.ComandoLogo(); },
         "1D 30 39 00"},
        {ppEscDiebold, "logo 05",
         [](auto& pp, auto& g) {
             // The key codes are read as the decimal digits of the logo number: '0' and '5' give
             // 5.
             KeyCodes(pp, '0', '5');
             return g.ComandoLogo();
         },
         "1D 30 39 05"},
        {ppEscDiebold, "logo 12 capped at 9",
         [](auto& pp, auto& g) {
             // '1' and '2' read as 12, sent as 09 since the number is capped at 9.
             KeyCodes(pp, '1', '2');
             return g.ComandoLogo();
         },
         "1D 30 39 09"},
        {ppEscDiebold, "logo -5: its low byte",
         [](auto& pp, auto& g) {
             // '-' and '5' read as -5, sent as its low byte: 256 − 5 = 251 = 0xFB.
             KeyCodes(pp, '-', '5');
             return g.ComandoLogo();
         },
         "1D 30 39 FB"},
        {ppEscDiebold, "logo with key codes out of range: no check",
         [](auto& pp, auto& g) {
             // Codes 1 and 200 are no digit characters; Diebold still builds the command, with 00,
             // and throws nothing, unlike Star's range check.
             KeyCodes(pp, 1, 200);
             return g.ComandoLogo();
         },
         "1D 30 39 00"},
    };
    printertest::Conferir(casos);
}

TEST(EscPosVariantErrors, RefusedOperations) {
    using namespace perif;
    // ZJiang and CustomPos share the legacy key code rule; the messages differ only in the model
    // name.
    const std::string zjiang = "EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0";
    const std::string custom = "Custom apenas aceitas KeyCode1=1, KeyCode2=0";
    // QR limits follow from the two-byte length: ZJiang's length counts the data alone, so 65535
    // bytes fit; the GS ( k block of CustomPos and Diebold counts three more bytes in that field
    // ("ABC" gives 06 00), leaving 65532. Diebold's code 128 has a one-byte length, so 255.
    const std::vector<CasoErroModelo> casos = {
        {ppEscZJiang, "logo print with the default key codes", [](auto&, auto& g) { g.ComandoLogo(); }, zjiang},
        {ppEscZJiang, "logo store with key codes in range",
         [](auto& pp, auto& g) {
             // '1' and '0' are printable characters, but not the numbers 1 and 0 the legacy rule
             // asks for, so storing is refused.
             KeyCodes(pp, '1', '0');
             g.ComandoGravarLogoRasterStr(B("FF"), 8, 1);
         },
         zjiang},
        {ppEscZJiang, "logo erase", [](auto&, auto& g) { g.ComandoApagarLogo(); }, zjiang},
        {ppEscZJiang, "QR of 65536 bytes", [](auto&, auto& g) { g.ComandoQrCode(ByteString(65536, 'A')); },
         "QRCode com 65536 bytes excede o limite de 65535 bytes"},
        {ppCustomPos, "logo print with the default key codes", [](auto&, auto& g) { g.ComandoLogo(); }, custom},
        {ppCustomPos, "logo store, even in legacy mode",
         [](auto& pp, auto& g) {
             // Storing is refused on CustomPos with its own message, even with the key codes that
             // let it print a logo.
             KeyCodes(pp, 1, 0);
             g.ComandoGravarLogoRasterStr(B("FF"), 8, 1);
         },
         "Comando GravarLogoRasterStr ainda não suportado na CustomPos"},
        {ppCustomPos, "logo erase", [](auto&, auto& g) { g.ComandoApagarLogo(); },
         "Comando ApagarLogo ainda não suportado na CustomPos"},
        {ppCustomPos, "QR of 65533 bytes", [](auto&, auto& g) { g.ComandoQrCode(ByteString(65533, 'A')); },
         "QRCode com 65533 bytes excede o limite de 65532 bytes"},
        {ppEscDiebold, "QR of 65533 bytes", [](auto&, auto& g) { g.ComandoQrCode(ByteString(65533, 'A')); },
         "QRCode com 65533 bytes excede o limite de 65532 bytes"},
        {ppEscDiebold, "code 128 of 256 bytes",
         [](auto&, auto& g) { g.ComandoCodBarras("<code128>", ByteString(256, 'A')); },
         "Código de barras <code128> com 256 bytes excede o limite de 255 bytes"},
        {ppEscPosStar, "key codes out of range",
         [](auto& pp, auto& g) {
             // KeyCode1 20 lies below 32 while KeyCode2 32 is at the bottom of the range, so the
             // message names KeyCode1.
             KeyCodes(pp, 20, 32);
             g.ComandoLogo();
         },
         "KeyCode1 deve estar entre 32 a 126"},
    };
    printertest::Conferir(casos);
}

TEST(EscPosVariantErrors, DieboldCode128AtItsLimit) {
    // Without subsets no prefix counts: 255 data bytes fit.
    TPerifPosPrinter pp;
    pp.SetModelo(perif::ppEscDiebold);
    // 255 bytes is the most Diebold's code 128 takes; 256 is refused in the error test.
    const ByteString r = pp.PosPrinter().ComandoCodBarras("<code128>", ByteString(255, 'A'));
    // Bytes 0 to 8 are the setup commands 1D 77 02, 1D 68 32 and 1D 48 00, so offset 9 starts GS k
    // 49, then the length FF (255) and the first 'A'.
    EXPECT_EQ(H(r.substr(9, 5)), "1D 6B 49 FF 41");
}

}  // namespace
