// The printer data module against a working directory of SQLite tables: the printer set-up from the
// settings, the command family in tag mode and in profile mode, and the command notation.
#include "station/DmPerif.h"

#include <gtest/gtest.h>

#include <string>

#include "station/Banco.h"
#include "station/tests/EstacaoTeste.h"

using namespace std::string_literals;
using stationtest::Estacao;

namespace {

// Each run of digits becomes one character, ending at a '#' or at any other non-digit, and a '#'
// with no digits before it gives nothing, so "##27" yields only ESC. Letters are dropped, so "1B"
// is 1 alone. Codes keep their low 16 bits: 65601 = 65536 + 65 gives 'A', and 2147483647 gives
// 0xFFFF. A number past the largest int gives code 0.
TEST(DecodificarComando, DecimalCodesEndedByHash) {
    struct Caso {
        const char* notacao;
        // Compared byte for byte, so code 200 must come back as the two UTF-8 bytes of U+00C8.
        std::string texto;  // UTF-8
    } casos[] = {
        {"#27#64", "\x1B@"},
        {"27#64", "\x1B@"},
        {"27#109", "\x1Bm"},
        {"##27", "\x1B"},
        {"ab", ""},
        {"", ""},
        {"1B", "\x01"},                     // letters are skipped: no hexadecimal form
        {"#27 #64;", "\x1B@"},
        {"#29#86#66#0", "\x1DVB\0"s},       // code 0 is a character too
        {"0065", "A"},                      // leading zeros
        {"65601", "A"},                     // the low 16 bits
        {"200", "\u00C8"},                  // a code above 127 is that Unicode character
        {"2147483647", "\uFFFF"},
        {"2147483648", "\0"s},              // past the largest integer: 0
        {"99999999999999999999999", "\0"s},
    };
    // DecodificarComando is called without a data module instance; the streamed notation names the
    // failing case.
    for (const auto& c : casos) EXPECT_EQ(station::Tdmperif::DecodificarComando(c.notacao), c.texto) << c.notacao;
}

class ConfigurarImpressora : public ::testing::Test {
protected:
    Estacao estacao;
    // A reference into the station's own module, so each check reads the state the last
    // ConfigurarImpressora call left behind.
    perif::TPerifPosPrinter& impressora = estacao.tdmperif.impressora_esc_pos;
};

// The cases run in order on one printer, so 11 and -1 keep ppEscGPrinter from case 10. Any number
// outside 0–10 other than 99 leaves the model as it was, while 99 takes the model number from the
// settings.
TEST_F(ConfigurarImpressora, ModelNumbersMapToModels) {
    struct Caso {
        int numero;
        perif::TPerifPosPrinterModelo modelo;
    } casos[] = {
        {0, perif::ppEscBematech}, {1, perif::ppEscDaruma},  {2, perif::ppEscDiebold}, {3, perif::ppEscVox},
        {4, perif::ppEscPosEpson}, {5, perif::ppTexto},      {6, perif::ppEscEpsonP2}, {7, perif::ppCustomPos},
        {8, perif::ppEscPosStar},  {9, perif::ppEscZJiang},  {10, perif::ppEscGPrinter},
        {11, perif::ppEscGPrinter},  // outside the map: the model stays
        {-1, perif::ppEscGPrinter},
        {99, perif::ppTexto},        // the settings' number (5)
    };
    for (const auto& c : casos) {
        estacao.tdmperif.ConfigurarImpressora(c.numero);
        EXPECT_EQ(impressora.Modelo(), c.modelo) << c.numero;
    }
}

TEST_F(ConfigurarImpressora, SettingsGiveFileColumnsFeedAndCodePage) {
    // Alterar writes a field of the one row of table path, which ConfigurarImpressora reads on its
    // next call.
    estacao.Alterar("path", "Nao_Fiscal_Qtde_Colunas", 42);
    estacao.Alterar("path", "NFCE_avanco_impressora_ESC_POS", 7);
    estacao.tdmperif.ConfigurarImpressora(99);
    // With setting 99 the printer writes to the file cupom.txt, and the code page defaults to
    // pc850.
    EXPECT_EQ(impressora.Porta(), "cupom.txt");
    EXPECT_EQ(impressora.ColunasFonteNormal, 42);
    EXPECT_EQ(impressora.LinhasEntreCupons(), 7);
    EXPECT_EQ(impressora.PaginaDeCodigo, perif::pc850);

    // Empty settings count as 0.
    estacao.Alterar("path", "Nao_Fiscal_Qtde_Colunas", QVariant());
    estacao.Alterar("path", "NFCE_avanco_impressora_ESC_POS", QVariant());
    estacao.tdmperif.ConfigurarImpressora(99);
    EXPECT_EQ(impressora.ColunasFonteNormal, 0);
    EXPECT_EQ(impressora.LinhasEntreCupons(), 0);

    // Each case depends on the one before it: 7 is outside the map and keeps pc1252 from case 6,
    // and the null value then counts as 0 and gives pcNone.
    struct Pagina {
        QVariant codigo;
        perif::TPerifPosPaginaCodigo pagina;
    } paginas[] = {
        {0, perif::pcNone}, {1, perif::pc437}, {3, perif::pc852}, {4, perif::pc860},
        {5, perif::pcUTF8}, {6, perif::pc1252},
        {7, perif::pc1252},          // outside the map: the page stays
        {QVariant(), perif::pcNone},  // empty is 0
    };
    for (const auto& p : paginas) {
        estacao.Alterar("path", "IMPRESSORA_Nao_Fiscal_codigo", p.codigo);
        estacao.tdmperif.ConfigurarImpressora(99);
        EXPECT_EQ(impressora.PaginaDeCodigo, p.pagina) << p.codigo.toString().toStdString();
    }
}

// ConfigurarImpressora(99) reads the text field as an integer. A leading space and leading zeros
// still give 7, while empty or non-numeric text gives 0, which is ppEscBematech.
TEST_F(ConfigurarImpressora, ModelSettingIsReadAsANumber) {
    struct Caso {
        const char* texto;
        perif::TPerifPosPrinterModelo modelo;
    } casos[] = {
        {"7", perif::ppCustomPos},
        {" 7", perif::ppCustomPos},
        {"07", perif::ppCustomPos},
        {"4", perif::ppEscPosEpson},
        {"", perif::ppEscBematech},     // empty: 0
        {"Epson", perif::ppEscBematech},  // not a number: 0
    };
    for (const auto& c : casos) {
        estacao.Alterar("path", "NFCE_modelo_impressora_ESC_POS", c.texto);
        estacao.tdmperif.ConfigurarImpressora(99);
        EXPECT_EQ(impressora.Modelo(), c.modelo) << '"' << c.texto << '"';
    }
}

// The demonstration profile 1: initialisation #27#64, cut #29#86#66#0, barcode #29#107#2,
// expanded #27#33#32 and #27#33#0, 48 columns.
class FamiliaComandos : public ::testing::Test {
protected:
    // The five command strings and the two column counts, all produced with the same profile and
    // model.
    struct Saidas {
        std::string inicializar, guilhotina, barras, ativa, desativa;
        int normal, expandido;
    };
    // Empty profile and model make each method fall back to the settings: the default profile and
    // the model field of table path.
    Saidas Todos(const std::string& perfil = {}, const std::string& modelo = {}) {
        station::Tdmperif& p = estacao.tdmperif;
        return {p.ComandoInicializar(perfil, modelo),
                p.ComandoGuilhotina(perfil, modelo),
                p.ComandoCodigoBarras("2000123016009", perfil, modelo),
                p.ComandoAtivaExpandido(perfil, modelo),
                p.ComandoDesativaExpandido(perfil, modelo),
                p.ColunasNormal(perfil, modelo),
                p.ColunasExpandido(perfil, modelo)};
    }
    // Field-by-field comparison, so a failure shows which command differs, labelled with the case.
    void Esperar(const Saidas& s, const Saidas& e, const std::string& caso) {
        EXPECT_EQ(s.inicializar, e.inicializar) << caso;
        EXPECT_EQ(s.guilhotina, e.guilhotina) << caso;
        EXPECT_EQ(s.barras, e.barras) << caso;
        EXPECT_EQ(s.ativa, e.ativa) << caso;
        EXPECT_EQ(s.desativa, e.desativa) << caso;
        EXPECT_EQ(s.normal, e.normal) << caso;
        EXPECT_EQ(s.expandido, e.expandido) << caso;
    }

    Estacao estacao;
    // In tag mode the 13-digit barcode keeps only its first 12 characters, and both widths are 20.
    const Saidas tags{"</zera>", "</corte_total>", "<ean13>200012301600</ean13>", "<e>", "</e>", 20, 20};
    // The literal is split after \x02 so the hex escape does not absorb the following '2'. The s
    // suffix keeps the embedded NUL bytes, and the expanded width 24 is 48 / 2.
    const Saidas perfil1{"\x1B@", "\x1DVB\0"s, "\x1Dk\x02" "2000123016009\0"s, "\x1B! ", "\x1B!\0"s, 48, 24};
    // A profile key with no row gives empty commands and widths of 40 and 20.
    const Saidas semPerfil{"", "", "", "", "", 40, 20};
};

// Profile mode needs the model text to be exactly "7". So " 7", "07" and "7 " stay in tag mode,
// even though ConfigurarImpressora reads them as 7.
TEST_F(FamiliaComandos, TagModeUnlessTheModelTextIsExactly7) {
    estacao.tdmperif.ConfigurarImpressora(99);  // plain text, 20 columns: expanded is as wide
    for (const char* modelo : {"5", "07", " 7", "7 ", "4"}) {
        estacao.Alterar("path", "NFCE_modelo_impressora_ESC_POS", modelo);
        Esperar(Todos(), tags, std::string("setting ") + modelo);
    }
    // The last setting written is "4", which stays in tag mode.
    EXPECT_FALSE(estacao.tdm.tbliescpos.Active()) << "tag mode reads no profile";

    // A model argument overrides the setting, and with "7" the first profile lookup opens
    // tbliescpos.
    Esperar(Todos("", "4"), tags, "model argument 4");
    Esperar(Todos("1", "7"), perfil1, "model argument 7");
    EXPECT_TRUE(estacao.tdm.tbliescpos.Active()) << "the first profile lookup opens the table";
}

// With model "7" and no profile argument, the key comes from nfce_impressora_padrao, which is 1 in
// the demo tables. A missing row and a non-numeric key both give the semPerfil outputs.
TEST_F(FamiliaComandos, ProfileModeUsesTheProfileOfTheKey) {
    estacao.Alterar("path", "NFCE_modelo_impressora_ESC_POS", "7");
    Esperar(Todos(), perfil1, "default profile 1");
    Esperar(Todos("99"), semPerfil, "profile argument without a row");
    Esperar(Todos("abc"), semPerfil, "a key that is no number");
    estacao.Alterar("path", "nfce_impressora_padrao", 99);
    Esperar(Todos(), semPerfil, "default profile without a row");
    // An explicit profile argument wins over the changed default.
    Esperar(Todos("1"), perfil1, "profile argument 1");
}

// The expanded width is the profile's largura divided by 2 in integer arithmetic: 43 / 2 = 21, and
// -5 / 2 = -2.
TEST_F(FamiliaComandos, ProfileWidthAndItsConversions) {
    estacao.Alterar("path", "NFCE_modelo_impressora_ESC_POS", "7");
    station::Tdmperif& p = estacao.tdmperif;

    estacao.Alterar("iescpos", "largura", 42);
    EXPECT_EQ(p.ColunasNormal(), 42);
    EXPECT_EQ(p.ColunasExpandido(), 21);
    estacao.Alterar("iescpos", "largura", 43);
    EXPECT_EQ(p.ColunasExpandido(), 21);
    estacao.Alterar("iescpos", "largura", -5);
    EXPECT_EQ(p.ColunasExpandido(), -2) << "truncated toward zero";

    // A null largura reads as 0 for the normal width but makes the expanded width throw
    // EConvertError.
    estacao.Alterar("iescpos", "largura", QVariant());
    EXPECT_EQ(p.ColunasNormal(), 0);
    EXPECT_THROW(p.ColunasExpandido(), station::EConvertError);
}

// The demo model setting is not "7", so tag mode applies: longer codes are cut to 12 characters,
// while shorter and empty codes pass whole.
TEST_F(FamiliaComandos, TagModeBarcodeCarriesTwelveCharacters) {
    station::Tdmperif& p = estacao.tdmperif;
    EXPECT_EQ(p.ComandoCodigoBarras("2000123016009"), "<ean13>200012301600</ean13>");
    EXPECT_EQ(p.ComandoCodigoBarras("123"), "<ean13>123</ean13>");
    EXPECT_EQ(p.ComandoCodigoBarras(""), "<ean13></ean13>");
}

}  // namespace
