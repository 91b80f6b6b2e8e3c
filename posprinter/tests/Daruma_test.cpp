// The Daruma generator: its command table, the bytes of its commands, the parameter command in front
// of the initialisation on a file port, and its configuration, status and information reads against
// a printer scripted on a pseudo-terminal.
#include "posprinter/PerifEscDaruma.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/PerifDevice.h"
#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using namespace std::string_literals;
using printertest::B;
using printertest::CasoCmd;
using printertest::CasoTag;
using printertest::H;
using printertest::Rep;
using perif::ByteString;
using perif::TPerifPosPrinter;
using perif::TPerifPosPrinterClass;
using S = perif::TPerifPosPrinterStatus;

// The parameter command setting parameter 31 to "1" and to "0".
const std::string kParametro1 = "1B C6 " + Rep("58", 30) + " 31 " + Rep("58", 9);
// The two commands differ in a single byte, the one after ESC C6 and the 30 filler bytes. Either
// command is 2 + 30 + 1 + 9 = 42 bytes long.
const std::string kParametro0 = "1B C6 " + Rep("58", 30) + " 30 " + Rep("58", 9);

// A generator fixture built for ppEscDaruma; d.g() is the command generator and d.pp the printer
// whose settings it reads.
struct Daruma : printertest::Gerador {
    Daruma() : Gerador(perif::ppEscDaruma) {}
};

TEST(DarumaTable, CommandTableRatiosAndUnsupportedTags) {
    const std::vector<std::pair<std::string, std::string>> esperado = {
        {"Beep", "07"},
        {"AlinhadoCentro", "1B 6A 01"},
        {"AlinhadoDireita", "1B 6A 02"},
        {"AlinhadoEsquerda", "1B 6A 00"},
        {"CorteParcial", "1B 6D"},
        {"DesligaAlturaDupla", "1B 77 00"},
        {"DesligaInvertido", ""},
        {"DesligaModoPagina", ""},
        {"EspacoEntreLinhasPadrao", "1B 32"},
        {"ImprimePagina", ""},
        {"LigaAlturaDupla", "1B 77 01"},
        {"LigaInvertido", ""},
        {"FonteNormal", "1B 21 00 12"},
        {"LigaCondensado", "1B 0F"},
        {"CorteTotal", "1B 6D"},
        {"EspacoEntreLinhas", "1B 33"},
        {"LigaExpandido", "1B 57 01"},
        {"DesligaCondensado", "12"},
        {"DesligaExpandido", "1B 57 00"},
        {"DesligaItalico", "1B 34 00"},
        {"DesligaNegrito", "1B 46"},
        {"DesligaSublinhado", "1B 2D 00"},
        {"FonteA", "14"},
        {"FonteB", "1B 0F"},
        {"LigaItalico", "1B 34 01"},
        {"LigaModoPagina", ""},
        {"LigaNegrito", "1B 45"},
        {"LigaSublinhado", "1B 2D 01"},
        {"PuloDeLinha", "0A"},
        {"PuloDePagina", "0C"},
        {"Zera", "1B 40"},
    };
    Daruma d;
    // An empty expected string means the command sends no bytes on this model.
    printertest::ConferirTabela(d.g().Cmd(), esperado);

    EXPECT_EQ(d.g().ModeloStr(), "EscDaruma");
    EXPECT_EQ(d.g().TagsNaoSuportadas().Linhas(), (std::vector<std::string>{"<code128c>", "<mp>"}));
    // These ratios feed the column counts checked just below. With 48 normal columns, 48 / 0.8421
    // gives 57 condensed columns and 48 / 2.0 gives 24 expanded.
    EXPECT_DOUBLE_EQ(d.g().RazaoColunaFonte().Condensada, 0.8421);
    EXPECT_DOUBLE_EQ(d.g().RazaoColunaFonte().Expandida, 2.0);
    EXPECT_EQ(d.pp.ColunasFonteCondensada(), 57);
    EXPECT_EQ(d.pp.ColunasFonteExpandida(), 24);
}

TEST(DarumaBytes, TagsBecomeDarumaCommands) {
    // Each case holds the tag text, the expected bytes, and an optional setup applied to the
    // printer before the text is rendered.
    const std::vector<CasoTag> casos = {
        {"<e>x</e>", "1B 57 01 78 1B 57 00"},
        {"<c>x</c>", "1B 0F 78 12"},
        {"<n>x</n>", "1B 45 78 1B 46"},
        {"<s>x</s>", "1B 2D 01 78 1B 2D 00"},
        {"<i>x</i>", "1B 34 01 78 1B 34 00"},
        {"<a>x</a>", "1B 77 01 78 1B 77 00"},
        {"</fb></fa>", "1B 0F 14"},
        {"<in>x</in>", "78"},
        {"</fn>", "1B 21 00 12"},
        {"</ce></ad></ae>", "1B 6A 01 1B 6A 02 1B 6A 00"},
        // One cut for both kinds.
        {"</corte_total></corte_parcial></corte>", "1B 6D 1B 6D 1B 6D"},
        {"</corte_total>", "20 0A 20 0A 1B 6D", [](TPerifPosPrinter& pp) { pp.SetLinhasEntreCupons(2); }},
        {"</corte_total>", "", [](TPerifPosPrinter& pp) { pp.SetCortaPapel(false); }},
        {"</beep>", "07"},
        {"</abre_gaveta><abre_gaveta>2</abre_gaveta>", "1B 70 1B 70"},
        // The stored logo, whatever the logo settings say, unless logos are skipped.
        {"<logo_kc1>49</logo_kc1><logo_kc2>0</logo_kc2><logo_fatorx>3</logo_fatorx></logo>", "16 08 16 09"},
        {"<logo_imprimir>0</logo_imprimir></logo>", ""},
        // Without a configured printer the parameter command leads the initialisation.
        {"</zera>", "1B 40 " + kParametro1 + " 1B 32"},
        {"</reset>", "1B 40"},
        {"</lf>", "20 0A"},
        // No page mode: "<mp>" vanishes, the others have empty commands.
        {"<mp>x</mp></mp_imprimir></mp_configurar>", "78"},
        {"<bmp>1111111100\n1000000001</bmp>", ""},
        // Barcodes with the default settings: width 2, height 50, no text; the data end with NUL.
        {"<ean13>789012345678</ean13>", "1B 62 01 02 32 00 37 38 39 30 31 32 33 34 35 36 37 38 00"},
        {"<ean13>7890123456789</ean13>", "1B 62 01 02 32 00 37 38 39 30 31 32 33 34 35 36 37 38 00"},
        {"<ean8>1234567</ean8>", "1B 62 02 02 32 00 31 32 33 34 35 36 37 00"},
        {"<std>123</std>", "1B 62 03 02 32 00 31 32 33 00"},
        {"<inter>123</inter>", "1B 62 04 02 32 00 30 31 32 33 00"},
        {"<code128>Ab</code128>", "1B 62 05 02 32 00 41 62 00"},
        {"<code128a>AB</code128a>", "1B 62 05 02 32 00 41 42 00"},
        {"<code128b>Ab</code128b>", "1B 62 05 02 32 00 41 62 00"},
        {"<code39>AB-1</code39>", "1B 62 06 02 32 00 41 42 2D 31 00"},
        {"<code93>X1</code93>", "1B 62 07 02 32 00 58 31 00"},
        {"<upca>01234567890</upca>", "1B 62 08 02 32 00 30 31 32 33 34 35 36 37 38 39 30 00"},
        {"<codabar>A12B</codabar>", "1B 62 09 02 32 00 41 31 32 42 00"},
        {"<msi>123</msi>", "1B 62 0A 02 32 00 31 32 33 00"},
        {"<code11>123</code11>", "1B 62 0B 02 32 00 31 32 33 00"},
        // No UPC-E symbology and no code 128C: the data print as text.
        {"<upce>123456</upce>", "31 32 33 34 35 36"},
        {"<code128c>1234</code128c>", "31 32 33 34"},
        {"<barra_largura>3</barra_largura><barra_altura>80</barra_altura><barra_mostrar>1</barra_mostrar>"
         "<ean8>1234567</ean8>",
         "1B 62 02 03 50 01 31 32 33 34 35 36 37 00"},
        // QR codes: module width 4 and no level by default.
        {"<qrcode>ABC</qrcode>", "1B 81 05 00 04 00 41 42 43"},
        {"<qrcode_largura>16</qrcode_largura><qrcode_error>2</qrcode_error><qrcode>A</qrcode>", "1B 81 03 00 07 51 41"},
    };
    printertest::Conferir(perif::ppEscDaruma, casos);
}

TEST(DarumaBytes, GeneratorOperations) {
    // Builds a case that stores the bar settings and then encodes an eight-digit EAN of "1". The
    // expected bytes are 1B 62 02, the width, the height, the text flag, the data and a closing
    // 00.
    auto barras = [](int largura, int altura, bool mostrar) {
        return [=](TPerifPosPrinter& pp, TPerifPosPrinterClass& g) {
            pp.ConfigBarras().LarguraLinha = largura;
            pp.ConfigBarras().Altura = altura;
            pp.ConfigBarras().MostrarCodigo = mostrar;
            return g.ComandoCodBarras("<ean8>", "1");
        };
    };
    const std::vector<CasoCmd> casos = {
        {"initialisation", [](auto&, auto& g) { return g.ComandoInicializa(); }, kParametro1 + " 1B 32"},
        {"initialisation, spacing 30, code page ignored",
         [](TPerifPosPrinter& pp, auto& g) {
             // A spacing of 30 becomes 1B 33 1E, since 0x1E is 30; the code page adds nothing to
             // the initialisation.
             pp.EspacoEntreLinhas = 30;
             pp.PaginaDeCodigo = perif::pc1252;
             return g.ComandoInicializa();
         },
         kParametro1 + " 1B 33 1E"},
        {"parameter 0", [](auto&, auto&) { return perif::TPerifEscDaruma::ComandoConfiguracao('0'); }, kParametro0},
        {"code page 850", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pc850); }, ""},
        {"code page 437", [](auto&, auto& g) { return g.ComandoPaginaCodigo(perif::pc437); }, ""},
        {"drawer 1", [](auto&, auto& g) { return g.ComandoGaveta(1); }, "1B 70"},
        {"drawer 2, other times",
         [](TPerifPosPrinter& pp, auto& g) {
             // Daruma's drawer command ignores the drawer number and the timings, so the bytes
             // stay 1B 70.
             pp.ConfigGaveta().TempoON = 10;
             return g.ComandoGaveta(2);
         },
         "1B 70"},
        {"logo with other key codes and factors",
         [](TPerifPosPrinter& pp, auto& g) {
             // The key codes and factors change nothing; the stored logo is always printed with
             // the same four bytes.
             pp.ConfigLogo().KeyCode1 = 0x41;
             pp.ConfigLogo().FatorY = 4;
             return g.ComandoLogo();
         },
         "16 08 16 09"},
        {"image", [](auto&, auto& g) { return g.ComandoImprimirImagemRasterStr(B("FF"), 8, 1); }, ""},
        {"store logo", [](auto&, auto& g) { return g.ComandoGravarLogoRasterStr(B("FF"), 8, 1); }, ""},
        {"erase logo", [](auto&, auto& g) { return g.ComandoApagarLogo(); }, ""},
        {"page mode", [](auto&, auto& g) { return g.ComandoConfiguraModoPagina(); }, ""},
        {"unknown barcode tag", [](auto&, auto& g) { return g.ComandoCodBarras("<xyz>", "12"); }, "31 32"},
        // Bar width clamped to 2..5 and height to 50..200, 0 meaning 2 and 50.
        {"bars 0, 0", barras(0, 0, false), "1B 62 02 02 32 00 31 00"},
        {"bars 1, 10", barras(1, 10, false), "1B 62 02 02 32 00 31 00"},
        {"bars -1, -5", barras(-1, -5, false), "1B 62 02 02 32 00 31 00"},
        {"bars 9, 255 with text", barras(9, 255, true), "1B 62 02 05 C8 01 31 00"},
        {"bars 3, 100 with text", barras(3, 100, true), "1B 62 02 03 64 01 31 00"},
        {"bars 5, 200", barras(5, 200, false), "1B 62 02 05 C8 00 31 00"},
    };
    printertest::Conferir(perif::ppEscDaruma, casos);
}

TEST(DarumaBytes, QrCodeWidthLevelAndLargeCodes) {
    // Each case sets the module width and error level, builds a code of Tamanho bytes, and checks
    // the six-byte header, the data after it, and the module width left stored afterwards.
    struct Caso {
        int Largura, Nivel;
        size_t Tamanho;
        std::string Cabecalho;
        int LarguraDepois;
    };
    // The two bytes after 1B 81 hold the data length plus 2, low byte first. For example, 10 bytes
    // give 0C 00, 256 give 02 01 (258), and 65533 give FF FF. The fifth byte is the width, never
    // below 3, and the sixth is the level.
    const std::vector<Caso> casos = {
        {4, 0, 10, "1B 81 0C 00 04 00", 4},
        {1, 1, 3, "1B 81 05 00 03 4D", 1},  // width below 3 sent as 3, setting kept
        {16, 2, 3, "1B 81 05 00 07 51", 16},
        {5, 3, 3, "1B 81 05 00 05 48", 5},
        {3, 0, 256, "1B 81 02 01 03 00", 3},
        // Above 256 bytes: level M at least, and later codes get width 4 (this one keeps its width).
        {3, 0, 257, "1B 81 03 01 03 4D", 4},
        {3, 0, 300, "1B 81 2E 01 03 4D", 4},
        {2, 3, 300, "1B 81 2E 01 03 48", 4},
        {6, 2, 300, "1B 81 2E 01 06 51", 6},
        {3, 0, 65533, "1B 81 FF FF 03 4D", 4},
    };
    for (const Caso& c : casos) {
        Daruma d;
        d.pp.ConfigQRCode().SetLarguraModulo(c.Largura);
        d.pp.ConfigQRCode().SetErrorLevel(c.Nivel);
        const std::string codigo(c.Tamanho, 'q');
        // Per the table, above 256 bytes level 0 is sent as level 1's byte (4D), and a stored
        // width below 4 is raised to 4 for later codes. Width 6 stays 6.
        const ByteString r = d.g().ComandoQrCode(codigo);
        EXPECT_EQ(H(r.substr(0, 6)), c.Cabecalho) << c.Tamanho;
        EXPECT_EQ(r.substr(6), codigo) << c.Tamanho;
        EXPECT_EQ(d.pp.ConfigQRCode().LarguraModulo(), c.LarguraDepois) << c.Tamanho;
    }

    Daruma d;
    d.pp.ConfigQRCode().SetLarguraModulo(3);
    // A 300-byte code at width 3 leaves the stored width at 4, so the next one-byte code goes out
    // at width 4 with level 00; only the width carries over.
    d.g().ComandoQrCode(std::string(300, 'q'));
    EXPECT_EQ(H(d.g().ComandoQrCode("q")), "1B 81 03 00 04 00 71");
}

TEST(DarumaErrors, QrCodeLengthMustFitTwoBytes) {
    Daruma d;
    d.pp.ConfigQRCode().SetLarguraModulo(3);
    // The limit is 65533 because the length plus 2 must fit in two bytes: 65533 + 2 = 65535.
    printertest::EsperarErro([&] { d.g().ComandoQrCode(std::string(65534, 'q')); },
                             "QRCode com 65534 bytes excede o limite de 65533 bytes");
    // A refused code changes no setting.
    EXPECT_EQ(d.pp.ConfigQRCode().LarguraModulo(), 3);
}

TEST(DarumaErrors, BarcodeDataHoldingNulAreRefused) {
    // The NUL would end the barcode, and the rest would reach the printer as text and commands.
    Daruma d;
    printertest::EsperarErro([&] { d.g().ComandoCodBarras("<code128>", "AB\0CD"s); },
                             "Código de barras <code128> não pode conter o byte 0, que encerra o comando");
    // DecodificarTexto refuses NUL inside barcode tags too, throwing before any bytes are built.
    EXPECT_THROW(d.pp.DecodificarTexto("<code93>A\0B</code93>"s), perif::EPosPrinterException);
    // Data printed as text are no command.
    EXPECT_EQ(H(d.g().ComandoCodBarras("<upce>", "1\0"s)), "31 00");
}

// The station's road: a file port cannot answer, so the parameter command leads every initialisation.
// The receipt's bytes on a file port are in StationReceipt_test.cpp.
TEST(DarumaFilePort, NothingIsReadFromAFilePort) {
    printertest::ComponenteEmArquivo c;
    TPerifPosPrinter& pp = c.pp;
    pp.SetModelo(perif::ppEscDaruma);
    pp.ColunasFonteNormal = 40;
    // On a file port nothing can be read back, so no model or parameter reply can change the
    // column settings.
    c.Renderizar({"Peso", "</zera>x"});
    // Nothing was read from the file, so nothing changed the columns.
    EXPECT_EQ(pp.ColunasFonteNormal, 40);
    EXPECT_DOUBLE_EQ(pp.PosPrinter().RazaoColunaFonte().Condensada, 0.8421);
}

// ---- reads against a printer on a pseudo-terminal ----

const std::string kFirmware = B("1B C7");
// Query bytes; the scripted printer answers each one with the reply registered through Responder.
const std::string kModelo = B("1B C3");
const std::string kParametros = B("1B E5");
const std::string kStatus1 = B("05");
const std::string kStatus2 = B("1D 05");

// A 1B E5 reply: `guilhotina` at position 9, `largura` at 12, `codPage` at 40.
std::string RespostaParametros(char guilhotina, char largura, char codPage) {
    // Positions count from 1 and the reply is 40 characters: "ABCDEFGH" fills 1 to 8, the cutter
    // flag is 9, "XY" fills 10 and 11, the width code is 12, and 27 dots fill 13 to 39 before the
    // code page at 40.
    return "ABCDEFGH"s + guilhotina + "XY" + largura + std::string(27, '.') + codPage;
}

class DarumaReads : public printertest::ImpressoraNaPty {
protected:
    DarumaReads() {
        pp.SetModelo(perif::ppEscDaruma);
        CapturarLog();
    }

    // Each activation sends the firmware, model and parameter queries in that order, and each
    // reply ends with a carriage return.
    void Identidade(const std::string& modelo, const std::string& parametros) {
        impressora.Responder(kFirmware, "1.50\r"s);
        impressora.Responder(kModelo, modelo + "\r");
        impressora.Responder(kParametros, parametros + "\r");
    }

    // The bytes received outside the queries, once at least `n` have arrived or two seconds passed.
    std::string Recebidos(size_t n) const {
        // Outros grows as the pseudo-terminal delivers bytes, so it is polled until it is long
        // enough.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::string r = impressora.Outros();
        while (r.size() < n && std::chrono::steady_clock::now() < limite) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            r = impressora.Outros();
        }
        return r;
    }
};

TEST_F(DarumaReads, ActivationReadsModelAndColumns) {
    struct Caso {
        std::string Modelo, Parametros;
        int Colunas, ColunasCondensada;
        double Condensada;
        std::string Parametro;
    };
    // Width code '2' gives 34 columns, ratio 0.75 and parameter 0; '1' gives 52; '3' gives 48. A
    // reply too short to reach position 12 keeps 48 and 0.8421. The condensed counts match
    // truncation: 52 / 0.8421 = 61.75 gives 61, and 34 / 0.75 = 45.3 gives 45.
    const std::vector<Caso> casos = {
        {"20001", RespostaParametros('1', '2', '0'), 34, 45, 0.75, kParametro0},
        {"20000", RespostaParametros('1', '1', '0'), 52, 61, 0.8421, kParametro1},
        {"DR800", RespostaParametros('1', '3', '0'), 48, 57, 0.8421, kParametro1},
        {"", "ABCDEFGH1X", 48, 57, 0.8421, kParametro1},  // no model, too short a reply
    };
    // Outros accumulates across the cases, so each case compares only the 42 bytes sent after the
    // previous case's.
    size_t recebidos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Modelo);
        Identidade(c.Modelo, c.Parametros);
        pp.ColunasFonteNormal = 40;
        // ColunasFonteNormal is reset to 40 first, so the count checked next must come from this
        // activation's replies.
        pp.Ativar();
        EXPECT_EQ(pp.ColunasFonteNormal, c.Colunas);
        EXPECT_EQ(pp.ColunasFonteCondensada(), c.ColunasCondensada);
        EXPECT_DOUBLE_EQ(pp.PosPrinter().RazaoColunaFonte().Condensada, c.Condensada);
        // Configured: the initialisation is the spacing alone.
        EXPECT_EQ(H(pp.PosPrinter().ComandoInicializa()), "1B 32");
        const std::string r = Recebidos(recebidos + 42);
        EXPECT_EQ(H(r.substr(recebidos)), c.Parametro);
        recebidos = r.size();
        pp.Desativar();
    }
    // Three queries per activation, in the order firmware, model, parameters.
    EXPECT_EQ(impressora.Consultas().size(), 3 * casos.size());
    EXPECT_EQ(impressora.Consultas()[0], kFirmware);
    EXPECT_EQ(impressora.Consultas()[1], kModelo);
    EXPECT_EQ(impressora.Consultas()[2], kParametros);

    // Every activation configures again: on a port that cannot answer the parameter command is back.
    testsupport::TempDir dir;
    // Moving the port to a file brings back the parameter command at the head of the
    // initialisation, even though earlier activations on the pseudo-terminal had configured the
    // printer.
    pp.SetPorta((dir / "cupom.txt").string());
    pp.Ativar();
    EXPECT_EQ(H(pp.PosPrinter().ComandoInicializa()), kParametro1 + " 1B 32");
    pp.Desativar();
}

TEST_F(DarumaReads, ParameterCommandIsNeitherALoggedSendNorTheInitialisation) {
    Identidade("700", RespostaParametros('1', '1', '0'));
    pp.Ativar();
    // The parameter command went out during activation, yet the printer is not yet initialised.
    EXPECT_FALSE(pp.Inicializada());
    pp.ImprimirLinha("abc");
    // The 48 bytes are the 42-byte parameter command, the 1B 32 initialisation, and "abc" with its
    // line feed.
    EXPECT_EQ(H(Recebidos(42 + 6)), kParametro1 + " 1B 32 61 62 63 0A");
    for (const std::string& linha : log_) {
        // The log writes byte 0xC6 as [198], so no send of the parameter command may appear in any
        // log line.
        EXPECT_EQ(linha.find("EnviarStringDevice([ESC][198]"), std::string::npos) << linha;
    }
}

TEST_F(DarumaReads, PrinterThatStopsAnsweringLeavesTheSettings) {
    Identidade("20001", RespostaParametros('1', '2', '0'));
    pp.Ativar();
    pp.Desativar();
    ASSERT_EQ(pp.ColunasFonteNormal, 34);
    const size_t recebidos = Recebidos(42).size();

    impressora.Calar(kParametros);
    // Without an answer to the parameter query, activation throws.
    EXPECT_THROW(pp.Ativar(), perif::EPerifDevice);
    // The columns and ratio from the last successful read stay in place.
    EXPECT_EQ(pp.ColunasFonteNormal, 34);
    EXPECT_DOUBLE_EQ(pp.PosPrinter().RazaoColunaFonte().Condensada, 0.75);
    // Not configured: no parameter command went out, so it leads the initialisation again.
    EXPECT_EQ(H(pp.PosPrinter().ComandoInicializa()), kParametro1 + " 1B 32");
    // No bytes beyond those of the first activation reached the printer.
    EXPECT_EQ(impressora.Outros().size(), recebidos);
}

TEST_F(DarumaReads, StatusBits) {
    using namespace perif;
    struct Caso {
        uint8_t Byte1, Byte2;
        S Esperado;
    };
    const std::vector<Caso> casos = {
        {0x00, 0x00, S{stOffLine, stTampaAberta}},
        {0x10, 0x10, S{}},
        {0x56, 0x34, S{}},  // bits that mean nothing
        {0x11, 0x10, S{stImprimindo}},
        {0x18, 0x10, S{stErro}},
        {0x30, 0x10, S{stSemPapel}},
        {0x90, 0x10, S{stTampaAberta}},
        {0x10, 0x11, S{stPoucoPapel}},
        {0x10, 0x12, S{stSemPapel}},
        {0x10, 0x18, S{stOffLine}},
        {0x10, 0x50, S{stErro}},
        {0x10, 0x90, S{stGavetaAberta}},
        {0xB9, 0xDB, S{stImprimindo, stErro, stSemPapel, stTampaAberta, stPoucoPapel, stOffLine, stGavetaAberta}},
    };
    // Each status read sends 05 and then 1D 05, one reply byte each, and merges the flags from
    // both. Per the table, 0x10 in both bytes means no flag, and 0x00 in both reads as offline
    // with the cover open.
    Identidade("700", RespostaParametros('1', '1', '0'));
    pp.Ativar();
    const size_t antes = impressora.Consultas().size();
    for (const Caso& c : casos) {
        impressora.Responder(kStatus1, std::string(1, static_cast<char>(c.Byte1)));
        impressora.Responder(kStatus2, std::string(1, static_cast<char>(c.Byte2)));
        EXPECT_EQ(pp.LerStatusImpressora(1), c.Esperado) << H(std::string{char(c.Byte1), char(c.Byte2)});
    }
    const auto consultas = impressora.Consultas();
    ASSERT_EQ(consultas.size(), antes + 2 * casos.size());
    EXPECT_EQ(consultas[antes], kStatus1);
    EXPECT_EQ(consultas[antes + 1], kStatus2);
}

TEST_F(DarumaReads, StatusOfAPrinterThatStopsAnswering) {
    using namespace perif;
    Identidade("700", RespostaParametros('1', '1', '0'));
    pp.Ativar();
    const size_t antes = impressora.Consultas().size();

    // Silent at the first query: the second is not asked.
    impressora.Calar(kStatus1);
    impressora.Responder(kStatus2, "\x10"s);
    // When the first query gets no answer, the result is stErroLeitura alone and the second query
    // is never sent.
    EXPECT_EQ(pp.LerStatusImpressora(1), S{stErroLeitura});
    EXPECT_EQ(impressora.Consultas().size(), antes + 1);

    // Silent at the second: what the first reply said stays.
    impressora.Responder(kStatus1, "\x30"s);
    impressora.Calar(kStatus2);
    // When only the second query goes unanswered, the flags from the first reply are kept beside
    // stErroLeitura. The printer stays active either way.
    EXPECT_EQ(pp.LerStatusImpressora(1), (S{stSemPapel, stErroLeitura}));
    EXPECT_TRUE(pp.Ativo());
}

TEST_F(DarumaReads, InformationAndCapabilities) {
    struct Caso {
        std::string Parametros;
        std::string Info;
        int Guilhotina;
    };
    const std::string inicio = "Fabricante=Daruma\r\nFirmware=1.50\r\nModelo=700\r\n";
    // Cutter and code page lines appear only when their positions hold a digit. A width code
    // outside 1 to 3, or a reply too short to have one, reports 48 columns. "ABCDEFGH" has no
    // position 9, so no cutter line appears and TemGuilhotina is 0.
    const std::vector<Caso> casos = {
        {RespostaParametros('1', '2', '3'), inicio + "Guilhotina=1\r\nColunas=34\r\nCodPage=3\r\n", 1},
        {"ABCDEFGH0XY1", inicio + "Guilhotina=0\r\nColunas=52\r\n", 0},
        {RespostaParametros(' ', '9', ' '), inicio + "Colunas=48\r\n", 0},
        {"ABCDEFGH", inicio + "Colunas=48\r\n", 0},
    };
    for (const Caso& c : casos) {
        Identidade("700", c.Parametros);
        // The information read activates and deactivates the printer itself, which is why it is
        // inactive after each case.
        EXPECT_EQ(pp.LerInfoImpressora(), c.Info) << c.Parametros;
        EXPECT_EQ(pp.TemGuilhotina(), c.Guilhotina) << c.Parametros;
        EXPECT_FALSE(pp.Ativo());
    }
    // Information reads catch nothing.
    impressora.Calar(kFirmware);
    // Unlike a status read, an unanswered information query is not caught; the device error
    // reaches the caller.
    EXPECT_THROW(pp.LerInfoImpressora(), perif::EPerifDevice);
}

}  // namespace
