// The printer tag table: tagged text to exact bytes, state updates, settings blocks, barcode data.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using perif::TPerifPosPrinter;
using printertest::ImpressoraArquivo;

// Fixture for the tag tests. UsarMarcador makes commands come out as readable bracketed tokens
// such as [N+], and every expected string below relies on that. Fixing the widths here makes the
// padding in the cases predictable.
class Tags : public ImpressoraArquivo {
protected:
    void SetUp() override {
        UsarMarcador();
        // With 10 columns, centring "abcd" leaves 6 blanks, split 3 before and 3 after, which
        // gives "   abcd   ".
        pp.ColunasFonteNormal = 10;  // condensed 13, expanded 5 with the base ratios
        // Two lines between receipts is why each cut case below expects two " \n" feeds before the
        // cut token.
        pp.SetLinhasEntreCupons(2);
    }
};

// Each case pairs one input line with the exact bytes it must produce, plus an optional adjustment
// of the component made just before rendering.
TEST_F(Tags, TaggedTextToBytes) {
    struct Caso {
        std::string linha;
        std::string bytes;
        // The adjustment is applied after the loop restores the defaults, so a setting changed for
        // one case never reaches the next.
        std::function<void(TPerifPosPrinter&)> ajuste;
    };
    // 300 digits is far past the 10-column line, so this shows barcode data is exempt from the
    // width limit.
    const std::string digitos300(300, '7');
    // Worked values. Centring 9 characters in 10 columns puts the single spare blank after the
    // text, so an odd fill leans right. Text longer than 10 is cut to 10. EAN-13 keeps 12 digits,
    // dropping the 13th. "12-34 5" keeps only its digits, and 12345 is padded with zeros to 12.
    // Interleaved "12345" gets one leading zero to reach an even length.
    const Caso casos[] = {
        {"<n>abc</n>", "[N+]abc[N-]\n", nullptr},
        {"<E>x</e> <A>y</A>", "[E+]x[E-] [A+]y[A-]\n", nullptr},
        {"<s><c><in>z</in></c></s>", "[S+][C+][IN+]z[IN-][C-][S-]\n", nullptr},
        {"</fb>b</fa></fn>", "[FB]b[FA][FN]\n", nullptr},
        {"</ae></ce></ad>", "[ESQ][CEN][DIR]\n", nullptr},
        // Alignment blocks fill with blanks and send no command.
        {"<ce>abcd</ce>", "   abcd   \n", nullptr},
        {"<ce>abcdefghi</ce>", "abcdefghi \n", nullptr},
        {"<ce>abcdefghijkl</ce>", "abcdefghij\n", nullptr},
        {"<ae>ab</ae>", "ab        \n", nullptr},
        {"<ad>ab</ad>", "        ab\n", nullptr},
        {"<ad>abcdefghijkl</ad>", "abcdefghij\n", nullptr},
        // Command bytes inside a block count as characters.
        {"<ce><n>a</n></ce>", "[N+]a[N-] \n", nullptr},
        // Expanded around the block: filled to 5 columns; expanded inside: already off when filled.
        {"<e><ce>ab</ce></e>", "[E+] ab  [E-]\n", nullptr},
        {"<ce><e>a</e></ce>", "[E+]a[E-] \n", nullptr},
        {"</linha_simples>", "----------\n", nullptr},
        {"</linha_dupla>", "==========\n", nullptr},
        {"<c></linha_simples></c>", "[C+]-------------[C-]\n", nullptr},
        {"</pular_linhas>", " \n \n\n", nullptr},
        {"</corte_total>", " \n \n[CT]\n", nullptr},
        {"</corte_parcial>", " \n \n[CP]\n", nullptr},
        {"</corte>", " \n \n[CT]\n", nullptr},
        {"</corte>", " \n \n[CP]\n", [](TPerifPosPrinter& p) { p.SetTipoCorte(perif::ctParcial); }},
        {"</corte>", " \n \n\n", [](TPerifPosPrinter& p) { p.SetCortaPapel(false); }},
        {"</corte_total>", "[CT]\n", [](TPerifPosPrinter& p) { p.SetLinhasEntreCupons(0); }},
        {"</abre_gaveta>", "[GAV 1]\n", nullptr},
        {"<abre_gaveta>2</abre_gaveta>", "[GAV 2]\n", nullptr},
        {"<abre_gaveta></abre_gaveta>", "[GAV 1]\n", nullptr},
        {"<abre_gaveta>dois</abre_gaveta>", "[GAV 1]\n", nullptr},
        {"</beep></lf>", "[BEEP] \n\n", nullptr},
        {"a</cr>b", "a\rb\n", nullptr},
        {"</logo>", "[LOGO]\n", nullptr},
        {"</logo>", "\n", [](TPerifPosPrinter& p) { p.ConfigLogo().IgnorarLogo = true; }},
        {"<logo_imprimir>0</logo_imprimir></logo>", "\n", nullptr},
        {"<mp></mp_configurar></mp_imprimir></mp>", "[MP+][CFGMP][IMPP][IMPP][MP-]\n", nullptr},
        {"<mp_pos>15,40</mp_pos><mp_pos>15</mp_pos><mp_pos>,40</mp_pos><mp_pos>a,b</mp_pos>",
         "[POS 15,40][POS 15,0][POS 0,40][POS 0,0]\n", nullptr},
        {"<qrcode>abc</qrcode>", "[QR abc]\n", nullptr},
        {"<ean13>7891234567890</ean13>", "[BAR <ean13> 789123456789]\n", nullptr},
        {"<EAN13>12-34 5</EAN13>", "[BAR <ean13> 000000012345]\n", nullptr},
        {"<inter>12345</inter>", "[BAR <inter> 012345]\n", nullptr},
        {"<code39>Ab-1</code39>", "[BAR <code39> A-1]\n", nullptr},
        // Barcode data are never cut: a shortened code would scan as another value.
        {"<code128c>" + digitos300 + "</code128c>", "[BAR <code128c> " + digitos300 + "]\n", nullptr},
        // Unsupported by the generator: a simple tag vanishes, a barcode prints its data.
        {"<i>a</i>", "a\n", nullptr},
        {"<msi>12a3</msi>", "12a3\n", nullptr},
        {"<bmp>  </bmp>x", "x\n", nullptr},
        {"<bmp>1111111100\n1000000001</bmp>", "[IMG 10x2 FF008040]\n", nullptr},
        {"<Produto 1 KG>", "<produto 1 kg>\n", nullptr},
        {"<ignorar_tags><n>x</corte></ignorar_tags>", "<n>x</corte>\n", nullptr},
        {"<barra_altura>80</barra_altura>ok", "ok\n", nullptr},
    };
    // The cases share the fixture's printer, so each one first puts back the cut, feed and logo
    // settings that some adjustments change.
    for (const Caso& c : casos) {
        TPerifPosPrinter& p = pp;
        p.SetTipoCorte(perif::ctTotal);
        p.SetCortaPapel(true);
        p.SetLinhasEntreCupons(2);
        p.ConfigLogo().IgnorarLogo = false;
        // Runs after the defaults above, so the adjustment overrides them for this case only.
        if (c.ajuste) c.ajuste(p);
        // Streaming the input line into the message identifies which case failed.
        EXPECT_EQ(Renderizar({c.linha}), c.bytes) << c.linha;
    }
}

// The component's tag table may be changed after construction: a tag turned into a block or out of
// one prints so from the next line on.
TEST_F(Tags, TagTableChangesCountFromTheNextLine) {
    // This is a reference into the live table. Edits made through it affect the component's next
    // rendered line, with no rebuild step.
    perif::TPerifTags& tags = pp.TagProcessor().Tags();
    // "ab" in 10 columns leaves 8 blanks, split 4 and 4.
    EXPECT_EQ(Renderizar({"<ce>ab</ce>"}), "    ab    \n");
    tags.AcharTag("<ce>")->SetEhBloco(false);  // no simple translation: it vanishes
    // The closing </ce> still has a simple translation, so it sends the centre command after the
    // text.
    EXPECT_EQ(Renderizar({"<ce>ab</ce>"}), "ab[CEN]\n");
    tags.AcharTag("<e>")->SetEhBloco(true);  // no block translation: its content prints
    EXPECT_EQ(Renderizar({"<e>ab</e>"}), "ab\n");
}

// Checks the font set and alignment that the component tracks after a line of tags, independent of
// the bytes sent.
TEST_F(Tags, FontAndAlignmentState) {
    using perif::TPerifPosFonte;
    struct Caso {
        std::string linha;
        TPerifPosFonte fonte;
        perif::TPerifPosTipoAlinhamento alinhamento;
    };
    // Case three expects </zera> to keep FonteB and the centre alignment while dropping bold and
    // the <a> mode. Case five expects </fn> to clear both FonteB and <s>.
    const Caso casos[] = {
        {"<n><e><c>", {perif::ftNormal, perif::ftNegrito, perif::ftExpandido, perif::ftCondensado}, perif::alEsquerda},
        {"<n></n>", {perif::ftNormal}, perif::alEsquerda},
        {"</fb><n><a></ce></zera>", {perif::ftNormal, perif::ftFonteB}, perif::alCentro},
        {"</fb><n></ad></reset>", {perif::ftNormal, perif::ftFonteB}, perif::alDireita},
        {"</fb><s></fn>", {perif::ftNormal}, perif::alEsquerda},
        {"<in></fa>", {perif::ftNormal, perif::ftInvertido}, perif::alEsquerda},
        {"<ce>x</ce>", {perif::ftNormal}, perif::alEsquerda},  // the block sends no alignment
        {"<i>", {perif::ftNormal}, perif::alEsquerda},         // unsupported: no state change
    };
    for (const Caso& c : casos) {
        pp.Ativar();
        // Puts the font back to normal and the alignment to the left before every case, so each
        // expectation depends only on its own line.
        pp.ImprimirLinha("</fn></ae>");
        pp.ImprimirLinha(c.linha);
        EXPECT_EQ(pp.FonteStatus(), c.fonte) << c.linha;
        EXPECT_EQ(pp.Alinhamento(), c.alinhamento) << c.linha;
        // Each case ends the activation, so the next one starts from a new Ativar.
        pp.Desativar();
    }
}

TEST_F(Tags, StateIsRecordedEvenWithoutCommandBytes) {
    // The plain text model is chosen so the tags send no command bytes. The test then shows the
    // state is tracked anyway.
    pp.SetModelo(perif::ppTexto);
    Renderizar({"<i><mp>"});
    EXPECT_TRUE(pp.FonteStatus().Contem(perif::ftItalico));
    EXPECT_TRUE(pp.ModoPagina());
    // Closing page mode clears the flag without any command being sent.
    Renderizar({"</mp>"});
    EXPECT_FALSE(pp.ModoPagina());
}

TEST_F(Tags, ColumnsFollowTheFont) {
    pp.Ativar();
    // Normal font, so this is the fixture's ColunasFonteNormal.
    EXPECT_EQ(pp.Colunas(), 10);
    pp.ImprimirLinha("<e>");
    EXPECT_EQ(pp.Colunas(), 5);
    pp.ImprimirLinha("<c>");
    // Both condensed and expanded are on here.
    EXPECT_EQ(pp.Colunas(), 13);  // condensed wins over expanded
    EXPECT_EQ(pp.ColunasFonteCondensada(), 13);
    EXPECT_EQ(pp.ColunasFonteExpandida(), 5);
    pp.SetModelo(perif::ppTexto);
    // The plain text model reports the normal width even with condensed and expanded still set.
    EXPECT_EQ(pp.Colunas(), 10);
}

// Each settings block changes one configuration field and prints nothing.
TEST_F(Tags, SettingsBlocks) {
    struct Caso {
        std::string linha;
        std::function<int(TPerifPosPrinter&)> valor;
        int esperado;
    };
    // Each getter reads one field as an int, so all cases fit one Caso type.
    const auto qrTipo = [](TPerifPosPrinter& p) { return p.ConfigQRCode().Tipo(); };
    const auto qrLargura = [](TPerifPosPrinter& p) { return p.ConfigQRCode().LarguraModulo(); };
    const auto qrErro = [](TPerifPosPrinter& p) { return p.ConfigQRCode().ErrorLevel(); };
    const auto mostrar = [](TPerifPosPrinter& p) { return static_cast<int>(p.ConfigBarras().MostrarCodigo); };
    const auto largura = [](TPerifPosPrinter& p) { return p.ConfigBarras().LarguraLinha; };
    const auto altura = [](TPerifPosPrinter& p) { return p.ConfigBarras().Altura; };
    const auto kc1 = [](TPerifPosPrinter& p) { return static_cast<int>(p.ConfigLogo().KeyCode1); };
    const auto fatorY = [](TPerifPosPrinter& p) { return static_cast<int>(p.ConfigLogo().FatorY); };
    const auto ignorar = [](TPerifPosPrinter& p) { return static_cast<int>(p.ConfigLogo().IgnorarLogo); };
    const auto direcao = [](TPerifPosPrinter& p) { return static_cast<int>(p.ConfigModoPagina().Direcao); };
    const auto topo = [](TPerifPosPrinter& p) { return p.ConfigModoPagina().Topo; };
    const auto espaco = [](TPerifPosPrinter& p) { return static_cast<int>(p.ConfigModoPagina().EspacoEntreLinhas); };
    // The cases run in order on one printer, so an "unchanged" case keeps the value set by the
    // case before it. Worked values: QR type is held to 1..2 (5→2, 0→1). Module width is held to
    // 1..16 (40→16, 0→1). "$0A" and "0x3" parse as hexadecimal. Logo key code 300 gives 44 and
    // spacing 257 gives 1, both the value minus 256. A leading blank parses, a trailing one does
    // not.
    const Caso casos[] = {
        {"<qrcode_tipo>5</qrcode_tipo>", qrTipo, 2},
        {"<qrcode_tipo>0</qrcode_tipo>", qrTipo, 1},
        {"<qrcode_tipo>x</qrcode_tipo>", qrTipo, 1},  // not a number: unchanged
        {"<qrcode_largura>40</qrcode_largura>", qrLargura, 16},
        {"<qrcode_largura>0</qrcode_largura>", qrLargura, 1},
        {"<qrcode_largura>$0A</qrcode_largura>", qrLargura, 10},
        {"<qrcode_error>-1</qrcode_error>", qrErro, 0},
        {"<qrcode_error>0x3</qrcode_error>", qrErro, 3},
        {"<barra_mostrar>1</barra_mostrar>", mostrar, 1},
        {"<barra_mostrar>SIM</barra_mostrar>", mostrar, 1},  // neither number nor True/False
        {"<barra_mostrar>fAlSe</barra_mostrar>", mostrar, 0},
        {"<barra_mostrar>True</barra_mostrar>", mostrar, 1},
        {"<barra_largura>9</barra_largura>", largura, 9},  // not limited here
        {"<barra_altura> 300</barra_altura>", altura, 300},
        {"<barra_altura>77 </barra_altura>", altura, 300},  // trailing blank: not a number
        {"<logo_kc1>300</logo_kc1>", kc1, 44},
        {"<logo_fatory>2</logo_fatory>", fatorY, 2},
        {"<logo_imprimir>0</logo_imprimir>", ignorar, 1},
        {"<logo_imprimir>talvez</logo_imprimir>", ignorar, 1},
        {"<logo_imprimir>1</logo_imprimir>", ignorar, 0},
        {"<mp_direcao>2</mp_direcao>", direcao, 2},
        {"<mp_direcao>x</mp_direcao>", direcao, 0},  // default 0, not the current value
        {"<mp_topo>20</mp_topo>", topo, 20},
        {"<mp_topo>x</mp_topo>", topo, 20},
        {"<mp_espaco>257</mp_espaco>", espaco, 1},
    };
    // One activation serves every case, which is what lets the values carry from case to case.
    pp.Ativar();
    for (const Caso& c : casos) {
        pp.ImprimirLinha(c.linha);
        EXPECT_EQ(c.valor(pp), c.esperado) << c.linha;
    }
    pp.Desativar();
    // Each settings line leaves only its own line end, so the file holds exactly one "\n" per
    // case.
    EXPECT_EQ(Conteudo(), std::string(std::size(casos), '\n'));  // settings print nothing
}

// Checks the data cleaning each barcode type applies before printing.
TEST(AjustarCodBarras, DataCleanedPerSymbology) {
    struct Caso {
        std::string tag;
        std::string dados;
        std::string esperado;
    };
    // UPC-A pads or cuts to 11 digits and EAN-8 to 7. UPC-E keeps its digits without padding.
    // Interleaved pads only odd lengths. Code 39 drops lowercase letters rather than raising them.
    // Codabar keeps "a" and "A" but drops "e" and "E". code128 and code128a pass every byte
    // unchanged.
    const Caso casos[] = {
        {"<upca>", "12-34", "00000001234"},
        {"<upca>", "1234567890123", "12345678901"},
        {"<upce>", "0a12 3", "0123"},
        {"<ean13>", "7 891 234 567 890", "789123456789"},
        {"<ean8>", "123", "0000123"},
        {"<ean8>", "12345678", "1234567"},
        {"<inter>", "123", "0123"},
        {"<inter>", "1234", "1234"},
        {"<std>", "1.2", "12"},
        {"<code11>", "1-2", "12"},
        {"<msi>", "x1", "1"},
        {"<code128c>", "12ab34", "1234"},
        {"<code39>", "abc ABC $%*+-./09", " ABC $%*+-./09"},
        {"<code93>", "a\xE7\x01Z", "a\x01Z"},
        {"<codabar>", "aeA:E$9", "aA:$9"},
        {"<code128>", "a\xE7{B", "a\xE7{B"},
        {"<code128a>", "abc", "abc"},
    };
    // A printer that was never activated is enough, since AjustarCodBarras sends nothing.
    TPerifPosPrinter pp;
    for (const Caso& c : casos) EXPECT_EQ(pp.AjustarCodBarras(c.dados, c.tag), c.esperado) << c.tag << c.dados;
}

TEST_F(Tags, TranslationLog) {
    // From here on, the component's log lines are collected in log_.
    CapturarLog();
    // Expected per line: <n> logs a simple translation. The content of the ignore block logs
    // nothing. The height block logs an empty result. The unsupported <i> logs nothing.
    Renderizar({"<n>a", "<ignorar_tags>x</ignorar_tags><barra_altura>5</barra_altura>", "<i>"});
    std::vector<std::string> traducoes;
    for (const auto& l : log_) {
        // rfind at position 0 is a prefix test, so both TraduzirTag and TraduzirTagBloco entries
        // are kept.
        if (l.rfind("TraduzirTag", 0) == 0) traducoes.push_back(l);
    }
    EXPECT_EQ(traducoes, (std::vector<std::string>{"TraduzirTag(<n>) -> [N+]",
                                                   "TraduzirTagBloco(<barra_altura>, 5) -> "}));
}

}  // namespace
