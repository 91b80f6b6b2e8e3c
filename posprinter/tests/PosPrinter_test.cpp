// The printer component on a real file port: print pipeline, initialisation, code pages, buffer,
// ControlePorta, models, commands and log lines.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <regex>
#include <string>

#include "posprinter/Geradores.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using perif::ByteString;
using perif::EPosPrinterException;
using perif::TPerifPosPrinter;
using printertest::ImpressoraArquivo;

// A component whose generator's initialisation is "[INI]".
class Component : public ImpressoraArquivo {
protected:
    void SetUp() override {
        UsarMarcador();
        // The component sends this generator command as the printer's initialisation. A readable
        // marker makes the place where it is inserted visible in the output.
        pp.PosPrinter().Cmd().EspacoEntreLinhasPadrao = "[INI]";
    }
};

TEST_F(Component, InitialisationGoesInFrontOfTheFirstSendOnly) {
    // Only the first send of the activation carries the marker. "def" follows with no second one.
    EXPECT_EQ(Renderizar({"abc", "def"}), "[INI]abc\ndef\n");
    EXPECT_EQ(Renderizar({"ghi"}), "[INI]ghi\n");  // Ativar empties the file and starts over
}

TEST_F(Component, PlainTextModelNeverGetsAPrefix) {
    // With the plain text model, no initialisation bytes precede the text.
    pp.SetModelo(perif::ppTexto);
    EXPECT_EQ(Renderizar({"abc", "def"}), "abc\ndef\n");
}

TEST_F(Component, FirstSendHoldingTheInitialisationGetsNoPrefix) {
    pp.Ativar();
    // This send already contains the initialisation, so the component counts the printer as
    // initialised and adds no prefix in front of it.
    pp.ImprimirCmd("x[INI]y");
    EXPECT_TRUE(pp.Inicializada());
    pp.ImprimirLinha("z");
    pp.Desativar();
    EXPECT_EQ(Conteudo(), "x[INI]yz\n");
}

TEST_F(Component, ResetAloneGoesOutWithoutPrefix) {
    pp.Ativar();
    // A bare reset leaves the printer uninitialised, so the next line is preceded by [INI].
    pp.ImprimirCmd("[ZERA]");
    EXPECT_FALSE(pp.Inicializada());
    pp.ImprimirLinha("a");
    pp.Desativar();
    EXPECT_EQ(Conteudo(), "[ZERA][INI]a\n");
}

TEST_F(Component, InitialisationFollowsTheLastResetOfTheText) {
    // The marker goes right after the last reset in the text, not in front of the whole text.
    EXPECT_EQ(Renderizar({"x</reset>abc"}), "x[ZERA][INI]abc\n");
    // Only the second reset is followed by [INI]. "c" then needs nothing, because the printer is
    // already initialised.
    EXPECT_EQ(Renderizar({"</reset>a</reset>b", "c"}), "[ZERA]a[ZERA][INI]b\nc\n");
    EXPECT_EQ(Renderizar({"</zera>a"}), "[ZERA][INI]a\n");  // the tag initialises by itself
}

TEST_F(Component, EachCopyOfATextWithAResetIsInitialisedAfterIt) {
    pp.Ativar();
    // The last argument is the number of copies. Each copy repeats the reset, so each is
    // initialised again.
    pp.Imprimir("</reset>a", true, true, true, 2);
    pp.ImprimirLinha("b");
    pp.Desativar();
    EXPECT_EQ(Conteudo(), "[ZERA][INI]a\n[ZERA][INI]a\nb\n");
}

TEST_F(Component, Copies) {
    pp.Ativar();
    pp.Imprimir("ab", true, true, true, 2);
    pp.Buffer().Add("perdida");
    // With zero copies nothing is printed and the waiting buffer line is thrown away, as the count
    // and the file below show.
    pp.Imprimir("c", true, true, true, 0);
    EXPECT_EQ(pp.Buffer().Count(), 0);
    pp.Desativar();
    EXPECT_EQ(Conteudo(), "[INI]ab\nab\n");
}

TEST_F(Component, EmptyPrintSendsNothingButLogs) {
    CapturarLog();
    pp.Ativar();
    // Dropping the activation entries makes the Imprimir header the first log line.
    log_.clear();
    pp.Imprimir("", false, true, true, 1);
    pp.Desativar();
    EXPECT_EQ(Conteudo(), "");
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_[0], "Imprimir, Copias:1, DecodificarTags:SIM, TraduzirTags:SIM");
    // Empty text is still logged, as an empty line.
    EXPECT_EQ(log_[1], "");
}

TEST_F(Component, CodePages) {
    // The plain text model keeps [INI] out of the expected bytes, so only the conversion is
    // compared.
    pp.SetModelo(perif::ppTexto);
    struct Caso {
        perif::TPerifPosPaginaCodigo pagina;
        std::string texto;  // Windows-1252
        std::string bytes;
    };
    // The second literal is split after \x1B, or \x1Bb would be read as a single hex escape. Its
    // explicit length keeps the trailing NUL. Under pcNone, accents are stripped, and control
    // bytes, NUL and the non-letter high bytes become blanks. pc437 has no byte for the second
    // character and gives '?'. UTF-8 widens one byte into two.
    const Caso casos[] = {
        {perif::pcNone, "A\xE7\xE3o \xC9", "Acao E"},
        {perif::pcNone, std::string("\xB0|\x80|a\x1B" "b|\0", 9), " | |a b| "},
        {perif::pc850, "\xE7\xE3", "\x87\xC6"},
        {perif::pc860, "\xE7\xE3", "\x87\x84"},
        {perif::pc437, "\xE7\xE3", "\x87?"},
        {perif::pc1252, "\xE7\xE3", "\xE7\xE3"},
        {perif::pcUTF8, "\xE7", "\xC3\xA7"},
        // NUL and control bytes pass every conversion but the accent strip.
        {perif::pc850, std::string("a\0b\x1B\x40", 5), std::string("a\0b\x1B\x40", 5)},
    };
    for (const Caso& c : casos) {
        pp.PaginaDeCodigo = c.pagina;
        // Comparing hex strings makes a failure show the differing bytes. The message names the
        // code page.
        EXPECT_EQ(printertest::Hex(Renderizar({c.texto})), printertest::Hex(c.bytes + "\n")) << c.pagina;
    }
}

TEST_F(Component, TagCommandsAreNeverConverted) {
    // Under pcNone the text's own ESC byte becomes a blank, while the ESC inside the bold command
    // passes untouched.
    pp.PaginaDeCodigo = perif::pcNone;
    pp.PosPrinter().Cmd().LigaNegrito = "\x1B\x45\x01";
    EXPECT_EQ(Renderizar({"<n>\x1B"}), "[INI]\x1B\x45\x01 \n");
}

TEST_F(Component, LineBreaksBecomeTheModelsFeed) {
    // "\r\n", a lone "\r" and "\n" each become one feed, and the end of the line adds one more.
    pp.PosPrinter().Cmd().PuloDeLinha = "[LF]";
    EXPECT_EQ(Renderizar({"a\r\nb\rc\nd"}), "[INI]a[LF]b[LF]c[LF]d[LF]");
}

TEST_F(Component, BufferFlushesPastItsLimit) {
    CapturarLog();
    // The limit is 2, so the third Add passes it and flushes all three lines at once. They are
    // joined by "\n" with none after the last.
    pp.SetLinhasBuffer(2);
    pp.Ativar();
    pp.Buffer().Add("l1");
    pp.Buffer().Add("l2");
    EXPECT_EQ(Conteudo(), "");
    pp.Buffer().Add("l3");
    EXPECT_EQ(Conteudo(), "[INI]l1\nl2\nl3");
    EXPECT_EQ(pp.Buffer().Count(), 0);
    pp.Desativar();
    EXPECT_NE(std::find(log_.begin(), log_.end(), "Esvaziando Buffer: 3 linhas"), log_.end());
}

TEST_F(Component, BufferedLinesGoInFrontOfTheText) {
    // The conversion to pc850 also applies to buffered lines.
    pp.PaginaDeCodigo = perif::pc850;
    pp.Ativar();
    pp.Buffer().Add("A");
    pp.Buffer().Add("a\xC3\xA7\xC3\xA3o");  // buffer lines are UTF-8 text
    pp.ImprimirLinha("C");
    pp.Desativar();
    // The last buffered line runs straight into the printed text with no separator between them.
    EXPECT_EQ(Conteudo(), "[INI]A\na\x87\xC6oC\n");
}

TEST_F(Component, PrintingWhileInactive) {
    // Inactive, with no port control: the print throws, and the buffer is emptied anyway.
    pp.Buffer().Add("x");
    try {
        pp.ImprimirLinha("a");
        FAIL() << "printed while inactive";
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Não está Ativo");
    }
    EXPECT_EQ(pp.Buffer().Count(), 0);
    // Nothing was opened, so the port's file was never created.
    EXPECT_FALSE(std::filesystem::exists(Arquivo()));

    pp.SetControlePorta(true);  // now Imprimir activates the component itself
    pp.ImprimirLinha("a");
    EXPECT_TRUE(pp.Ativo());
    // The component stays active, while the port it opened for the print is closed again.
    EXPECT_FALSE(pp.Device().Ativo());
    EXPECT_EQ(Conteudo(), "[INI]a\n");
}

TEST_F(Component, ControlePortaKeepsEverySendOfTheActivation) {
    CapturarLog();
    pp.SetControlePorta(true);
    pp.Ativar();
    pp.ImprimirLinha("a");
    pp.ImprimirLinha("b");
    pp.Desativar();
    // Closing a file port forgets the initialisation, so each reopened send carries it.
    EXPECT_EQ(Conteudo(), "[INI]a\n[INI]b\n");
    const std::string ativando = "Ativando a porta: " + Arquivo();
    const std::string desativando = "Desativando a porta: " + Arquivo();
    EXPECT_EQ(std::count(log_.begin(), log_.end(), ativando), 1);  // the first send found it open
    EXPECT_EQ(std::count(log_.begin(), log_.end(), desativando), 2);
    EXPECT_EQ(Renderizar({"c"}), "[INI]c\n");  // a new activation starts an empty file
}

TEST_F(Component, ControlePortaKeepsEveryCommandSentWhileInactive) {
    pp.SetControlePorta(true);
    pp.ImprimirCmd("a");  // the component is never activated: each command opens the port itself
    pp.ImprimirCmd("b");
    EXPECT_FALSE(pp.Device().Ativo());
    // The port is reopened for each command, so each one carries the initialisation again.
    EXPECT_EQ(Conteudo(), "[INI]a[INI]b");
}

TEST_F(Component, ActivationStartsTheFileEmptyEvenWithThePortLeftOpen) {
    pp.ImprimirCmd("x");  // sent while inactive: the port stays open
    // Ativar starts the file empty, so the "x" sent earlier is gone.
    EXPECT_EQ(Renderizar({"a"}), "[INI]a\n");
}

// The file port writes a line that passes its 64 KiB batch at once, so the write fails in the send.
TEST_F(Component, FailedWriteLeavesThePrinterUninitialised) {
    const auto cupom = dir_ / "cupom.txt";
    // 70 KiB is more than one 64 KiB batch.
    const std::string longa(70 * 1024, 'a');
    pp.SetPorta(cupom.string());
    pp.Ativar();
    {
        // While discoCheio is alive, writing to the file fails. The next test expects EFBIG. The
        // scope bounds the limit.
        testsupport::FileSizeLimit discoCheio(0);
        EXPECT_THROW(pp.ImprimirLinha(longa), perif::EPerifDevice);
        EXPECT_FALSE(pp.Inicializada());
        // Even a line starting with </zera>, which initialises by itself, leaves the printer
        // uninitialised when its send fails.
        EXPECT_THROW(pp.ImprimirLinha("</zera>" + longa), perif::EPerifDevice);
        EXPECT_FALSE(pp.Inicializada());
    }
    // With the limit gone, "b" is initialised afresh, and neither failed line left bytes in the
    // file.
    pp.ImprimirLinha("b");
    pp.Desativar();
    EXPECT_EQ(testsupport::ReadFile(cupom), "[INI]b\n");
}

// A receipt's bytes are written when the port closes: a failure there raises the device's error,
// and leaves the component inactive and uninitialised, as a failed send does.
TEST_F(Component, FailedWriteAtDesativarLeavesThePrinterInactive) {
    const auto cupom = dir_ / "cupom.txt";
    pp.SetPorta(cupom.string());
    pp.Ativar();
    pp.ImprimirLinha("a");
    {
        testsupport::FileSizeLimit discoCheio(0);
        // Raised runs the call and hands back the EPerifDevice it threw, or an empty result when
        // nothing was thrown.
        auto e = testsupport::Raised<perif::EPerifDevice>([&] { pp.Desativar(); });
        ASSERT_TRUE(e) << "the failed write was lost";
        EXPECT_EQ(e->Tipo(), perif::TPerifDeviceErro::EntradaSaida);
        // The message names the file and the system's text for EFBIG.
        EXPECT_EQ(std::string(e->what()),
                  "Erro ao gravar o arquivo " + cupom.string() + ": " + std::system_category().message(EFBIG));
    }
    EXPECT_FALSE(pp.Ativo());
    EXPECT_FALSE(pp.Inicializada());
    EXPECT_FALSE(pp.Device().Ativo());
    // After the failure, a new activation works normally.
    EXPECT_EQ(Renderizar({"b"}), "[INI]b\n");
}

TEST_F(Component, FailedDecodingLeavesThePrinterUninitialised) {
    pp.Ativar();
    // "</zera>" is translated before the image fails: nothing of the line leaves.
    EXPECT_THROW(pp.ImprimirLinha("</zera><bmp>" + (dir_ / "sem-imagem.bmp").string() + "</bmp>"),
                 EPosPrinterException);
    // The reset translated earlier in the failed line does not count as initialising.
    EXPECT_FALSE(pp.Inicializada());
    pp.ImprimirLinha("a");
    pp.Desativar();
    EXPECT_EQ(Conteudo(), "[INI]a\n");
}

TEST_F(Component, DesativarClosesAPortLeftOpen) {
    pp.ImprimirCmd("x");  // an inactive component opens the port to send
    EXPECT_TRUE(pp.Device().Ativo());
    pp.Desativar();
    // Desativar closes the port even though the component was never activated.
    EXPECT_FALSE(pp.Device().Ativo());
    EXPECT_EQ(Conteudo(), "[INI]x");
}

TEST_F(Component, StatusCheckPassesAWriteOnlyPort) {
    // A file port cannot be read, as the Ports test shows, so the status check does not stop the
    // print.
    pp.SetVerificarImpressora(true);
    EXPECT_EQ(Renderizar({"a"}), "[INI]a\n");
}

TEST_F(Component, Commands) {
    pp.Ativar();
    pp.ImprimirLinha("</fb><n></ce>");
    // Reset sends [ZERA] and clears Inicializada, but keeps the font set and alignment.
    pp.Reset();
    EXPECT_FALSE(pp.Inicializada());
    EXPECT_EQ(pp.FonteStatus(), (perif::TPerifPosFonte{perif::ftNormal, perif::ftFonteB}));
    EXPECT_EQ(pp.Alinhamento(), perif::alCentro);
    // Zerar sends a reset followed by [INI], marks the printer initialised and puts the font back
    // to normal.
    pp.Zerar();
    EXPECT_TRUE(pp.Inicializada());
    EXPECT_EQ(pp.FonteStatus(), (perif::TPerifPosFonte{perif::ftNormal}));
    pp.PularLinhas(0);  // LinhasEntreCupons 0: nothing
    pp.PularLinhas(2);
    pp.Buffer().Add("b");
    pp.CortarPapel(true);  // prints the buffer first
    pp.CortarPapel(false);
    pp.Desativar();
    // CortarPapel(true) gives [CP] and false gives [CT]. With no lines between receipts, no feeds
    // precede the cuts. The buffered "b" comes before the first cut.
    EXPECT_EQ(Conteudo(), "[INI][FB][N+][CEN]\n[ZERA][ZERA][INI] \n \nb[CP][CT]");
    EXPECT_EQ(clock_.TotalDormido(), perif::Millis(1000));  // 500 ms after each cut
}

TEST_F(Component, ModelChanges) {
    CapturarLog();
    pp.Ativar();
    log_.clear();
    pp.SetModelo(perif::ppExterno);  // already the external one
    // Choosing the model already in use logs nothing.
    EXPECT_TRUE(log_.empty());

    pp.SetModelo(perif::ppEscPosEpson);
    // Changing the model deactivates the component.
    EXPECT_FALSE(pp.Ativo());
    EXPECT_NE(std::find(log_.begin(), log_.end(), "SetModelo(ppEscPosEpson)"), log_.end());

    pp.SetModeloExterno(nullptr);
    // Removing the external generator while it is selected falls back to the plain text model.
    EXPECT_EQ(pp.Modelo(), perif::ppTexto);
    EXPECT_EQ(pp.PosPrinter().ModeloStr(), "Texto");
    try {
        pp.SetModelo(perif::ppExterno);
        FAIL() << "selected an external model that is not there";
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Nenhum Modelo Externo atribuído");
    }
    // The failed selection leaves the model as it was.
    EXPECT_EQ(pp.Modelo(), perif::ppTexto);
}

TEST_F(Component, LeavingTheExternalGeneratorRestoresTheSavedSendHandler) {
    int chamadas = 0;
    pp.SetModelo(perif::ppTexto);
    // This handler is the one in place before the external model is chosen.
    pp.OnEnviarStringDevice = [&](const std::string&, bool&) { ++chamadas; };
    pp.Loaded();
    pp.SetModelo(perif::ppExterno);
    // Clearing the handler while the external model is selected does not last. Going back to
    // ppTexto brings back the earlier handler, as the single call counted below shows.
    pp.OnEnviarStringDevice = nullptr;
    pp.SetModelo(perif::ppTexto);
    Renderizar({"a"});
    EXPECT_EQ(chamadas, 1);
}

TEST_F(Component, RegisteredGeneratorIsCreatedForItsModel) {
    // Registers a factory for ppEscVox, so selecting that model creates the marker generator.
    perif::RegistrarGerador(perif::ppEscVox, [](TPerifPosPrinter& dono) {
        return std::make_unique<printertest::GeradorMarcador>(dono);
    });
    pp.SetModelo(perif::ppEscVox);
    EXPECT_EQ(pp.PosPrinter().ModeloStr(), "Marcador");
    EXPECT_EQ(Renderizar({"<n>a"}), "[N+]a\n");
    // Removes the registration so the factory does not reach other tests.
    perif::RegistrarGerador(perif::ppEscVox, nullptr);
}

TEST_F(Component, SendHandlerTakesOverTheBytes) {
    std::string recebido;
    // Marking the bytes as handled keeps them from the port, which is why the file stays empty.
    pp.OnEnviarStringDevice = [&](const std::string& texto, bool& tratado) {
        recebido += texto;
        tratado = true;
    };
    EXPECT_EQ(Renderizar({"a"}), "");
    EXPECT_EQ(recebido, "[INI]a\n");
}

TEST_F(Component, LogEntries) {
    CapturarLog();
    Renderizar({"<n>a"});
    // The seven entries are: the activation block, the Imprimir header, the raw line, the tag
    // translation, the initialisation, the send, and the deactivation block.
    ASSERT_EQ(log_.size(), 7u);
    const std::string tracos(80, '-');
    // The time stamp changes on every run, so the block is matched by pattern.
    const std::regex ativar("\r\n" + tracos + "\r\nATIVAR - \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\r\n" +
                            "  - Modelo\\.: Marcador\r\n  - TimeOut: 300 milissegundos\r\n  - Porta\\.\\.: .*cupom\\.txt\r\n" +
                            "  - Tipo\\.\\.\\.: File\r\n" + tracos + "\r\n");
    EXPECT_TRUE(std::regex_match(log_[0], ativar)) << log_[0];
    EXPECT_EQ(log_[1], "Imprimir, Copias:1, DecodificarTags:SIM, TraduzirTags:SIM");
    EXPECT_EQ(log_[2], "<n>a");
    EXPECT_EQ(log_[3], "TraduzirTag(<n>) -> [N+]");
    EXPECT_EQ(log_[4], "EnviarStringDevice - Inicializando: [INI]");
    // The log names control bytes, so the line feed that reaches the file as "\n" appears as [LF].
    EXPECT_EQ(log_[5], "EnviarStringDevice([INI][N+]a[LF])");
    const std::regex desativar("\r\n" + tracos + "\r\nDESATIVAR - [0-9/]{8} [0-9:]{12}\r\n" + tracos + "\r\n");
    EXPECT_TRUE(std::regex_match(log_[6], desativar)) << log_[6];
}

TEST_F(Component, PortNamesReachTheLogAsWritten) {
    const auto pasta = dir_ / "impress\xC3\xA3o";  // a folder name with an accent, in UTF-8
    std::filesystem::create_directory(pasta);
    const std::string porta = (pasta / "cupom.txt").string();
    pp.SetPorta(porta);
    pp.SetControlePorta(true);
    CapturarLog();
    Renderizar({"a"});
    // The path reaches the log as the same UTF-8 bytes it was given.
    EXPECT_NE(log_[0].find("  - Porta..: " + porta + "\r\n"), std::string::npos) << log_[0];
    EXPECT_NE(std::find(log_.begin(), log_.end(), "Desativando a porta: " + porta), log_.end());
}

TEST_F(Component, LogFile) {
    const auto arquivoLog = dir_ / "printer.log";
    pp.SetArqLOG(arquivoLog.string());
    pp.Ativar();
    pp.PularLinhas(3);
    // Entries starting with "EnviarString" are marked as handled and so never reach the file. This
    // covers only the ImprimirCmd call made while the handler is set.
    pp.OnGravarLog = [](const std::string& linha, bool& tratado) { tratado = linha.rfind("EnviarString", 0) == 0; };
    pp.ImprimirCmd("\x1B");
    pp.OnGravarLog = nullptr;
    pp.Desativar();
    const std::string log = testsupport::ReadFile(arquivoLog);
    // The activation block opens the file with no time stamp in front of it.
    EXPECT_TRUE(log.rfind("\r\n--------", 0) == 0) << "activation block without time";
    // Other entries start with "-- ", a date and time stamp, and " - ".
    EXPECT_TRUE(std::regex_search(log, std::regex("\r\n-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - PularLinhas\\(3\\)\r\n")));
    // PularLinhas(3) was sent before the handler was set, so its entry stays. Each skipped line is
    // a blank plus a feed.
    EXPECT_TRUE(std::regex_search(log, std::regex(" - EnviarStringDevice\\(\\[INI\\] \\[LF\\] \\[LF\\] \\[LF\\]\\)\r\n")));
    // The ESC command's entry would show [ESC]. The handler took it.
    EXPECT_EQ(log.find("[ESC]"), std::string::npos) << "the handler took those entries";
}

TEST_F(Component, TagListingPrintsEveryTagLiterally) {
    // Windows-1252 output lets the accented descriptions reach the file as the same bytes the
    // search below looks for.
    pp.PaginaDeCodigo = perif::pc1252;
    // One line waits in the buffer. The listing throws it away, as the check for "esperando"
    // shows.
    pp.SetLinhasBuffer(5);
    pp.Ativar();
    pp.Buffer().Add("esperando");
    pp.ImprimirTags();
    pp.Desativar();
    const std::string saida = Conteudo();
    // The listing starts with a reset, the initialisation and condensed mode.
    EXPECT_EQ(saida.rfind("[ZERA][INI][C+]\n<e> - Liga Expandido\n</e> - Desliga Expandido\n", 0), 0u) << saida;
    const std::string fim = "<ignorar_tags> - Bloco - Ignora todas as Tags contidas no Bloco\n\n[CT]";
    EXPECT_EQ(saida.substr(saida.size() - fim.size()), fim);
    EXPECT_NE(saida.find("\n</abre_gaveta> - Aciona a abertura da Gaveta de Dinheiro\n"), std::string::npos);
    EXPECT_NE(saida.find("\n</logo> - Imprime Logotipo j\xE1 gravado"), std::string::npos);
    // The drawer tag is only listed, never executed.
    EXPECT_EQ(saida.find("[GAV"), std::string::npos);
    EXPECT_EQ(saida.find("esperando"), std::string::npos);
    // 80 line ends: one after the opening commands, one per each of the 78 tags, and one blank
    // line before the cut.
    EXPECT_EQ(std::count(saida.begin(), saida.end(), '\n'), 80);
}

TEST(TagTable, ListingInRegistrationOrder) {
    TPerifPosPrinter pp;
    perif::TPerifStringList linhas;
    pp.RetornarTags(linhas, true);
    // 78 entries, in the order the tags were registered.
    ASSERT_EQ(linhas.Count(), 78);
    EXPECT_EQ(linhas[1], "</e> - Desliga Expandido");
    EXPECT_EQ(linhas[33], "<ad> - Bloco - Texto Alinhado a Direita");
    EXPECT_EQ(linhas[51], "<qrcode> - Bloco - Cod.Barras QrCode");
    EXPECT_EQ(linhas[56], "<qrcode> - Bloco - Imprime QRCode de acordo com \"ConfigQRCode\"");
    EXPECT_EQ(linhas[61], "<mp> - Liga Modo de Impressão em Página (em memória)");
    EXPECT_EQ(linhas[77], "<ignorar_tags> - Bloco - Ignora todas as Tags contidas no Bloco");
    // <qrcode> appears twice in the listing. AcharTag returns the first, whose Sequencia 52 is its
    // 1-based position.
    EXPECT_EQ(pp.TagProcessor().Tags().AcharTag("<qrcode>")->Sequencia(), 52);
    // With false, only the tag names are listed.
    pp.RetornarTags(linhas, false);
    EXPECT_EQ(linhas[29], "</zera>");
}

TEST(Construction, InitialValues) {
    TPerifPosPrinter pp;
    EXPECT_EQ(pp.Modelo(), perif::ppTexto);
    EXPECT_EQ(pp.Porta(), "");
    EXPECT_EQ(pp.Device().Name, "PerifDevice");
    EXPECT_EQ(pp.Device().TimeOutMilissegundos(), 300);
    EXPECT_EQ(pp.PaginaDeCodigo, perif::pc850);
    EXPECT_EQ(pp.ColunasFonteNormal, 48);
    EXPECT_EQ(pp.ColunasFonteExpandida(), 48);
    EXPECT_EQ(pp.EspacoEntreLinhas, 0);
    EXPECT_EQ(pp.ConfigQRCode().Tipo(), 2);
    EXPECT_EQ(pp.ConfigQRCode().LarguraModulo(), 4);
    EXPECT_EQ(pp.ConfigLogo().KeyCode1, 32);
    EXPECT_EQ(pp.ConfigGaveta().TempoOFF, 200);
    EXPECT_EQ(pp.LinhasEntreCupons(), 0);
    EXPECT_TRUE(pp.CortaPapel());
    EXPECT_EQ(pp.TipoCorte(), perif::ctTotal);
    EXPECT_TRUE(pp.TraduzirTags());
    EXPECT_FALSE(pp.IgnorarTags());
    EXPECT_EQ(pp.LinhasBuffer(), 0);
    EXPECT_FALSE(pp.ControlePorta());
    EXPECT_FALSE(pp.VerificarImpressora());
    EXPECT_EQ(pp.FonteStatus(), (perif::TPerifPosFonte{perif::ftNormal}));
    EXPECT_EQ(pp.Alinhamento(), perif::alEsquerda);
    EXPECT_FALSE(pp.Inicializada());
    EXPECT_FALSE(pp.ModoPagina());
    // The same 78 tags the listing shows.
    EXPECT_EQ(pp.TagProcessor().Tags().Count(), 78);
}

TEST(Ports, WhichCanBeRead) {
    struct Caso {
        std::string porta;
        bool legivel;
    };
    const Caso casos[] = {
        {"cupom.txt", false}, {"FILE:/tmp/x", false}, {"LPT1", false}, {"RAW:fila", false},
        {"COM1", true},       {"TCP:127.0.0.1:9100", true}, {"", true}, {"NULL", true},
    };
    TPerifPosPrinter pp;
    for (const Caso& c : casos) {
        pp.SetPorta(c.porta);
        EXPECT_EQ(pp.PodeLerDaPorta(), c.legivel) << c.porta;
    }
}

}  // namespace

namespace {

// A printer on a loopback TCP port whose status is whatever the test sets.
class GeradorComStatus : public printertest::GeradorMarcador {
public:
    using GeradorMarcador::GeradorMarcador;
    // Reports whatever status the test stored, instead of asking the printer.
    void LerStatus(perif::TPerifPosPrinterStatus& AStatus) override { AStatus = Status; }
    perif::TPerifPosPrinterStatus Status;
};

TEST(VerificarImpressora, RefusesOnlyTheConditionsThatStopPrinting) {
    // Listens on loopback and records every byte the printer component sends.
    testsupport::LoopbackListener impressora;
    TPerifPosPrinter pp;
    GeradorComStatus gerador(pp);
    pp.SetModeloExterno(&gerador);
    pp.SetPorta("TCP:127.0.0.1:" + std::to_string(impressora.Port()));
    pp.SetVerificarImpressora(true);
    using S = perif::TPerifPosPrinterStatus;
    struct Caso {
        S status;
        std::string erro;  // empty: prints
    };
    // When several conditions are set, the cover outranks paper and off-line outranks error. A
    // read error and mere warnings let the print go ahead.
    const Caso casos[] = {
        {S{perif::stSemPapel}, "Impressora Sem Papel"},
        {S{perif::stTampaAberta, perif::stSemPapel, perif::stErro}, "Impressora com Tampa Aberta"},
        {S{perif::stOffLine, perif::stErro}, "Impressora Desligada"},
        {S{perif::stErro}, "Impressora em Erro"},
        {S{perif::stErroLeitura}, ""},  // an unreadable status is no reason to refuse the receipt
        {S{perif::stPoucoPapel, perif::stGavetaAberta, perif::stImprimindo}, ""},
    };
    pp.Ativar();
    for (const Caso& c : casos) {
        gerador.Status = c.status;
        // A buffered line is added before every case, so each case also shows what happens to the
        // buffer.
        pp.Buffer().Add("esperando");
        try {
            pp.ImprimirLinha("a");
            EXPECT_EQ(c.erro, "") << "printed";
        } catch (const EPosPrinterException& e) {
            EXPECT_EQ(std::string(e.what()), c.erro);
        }
        // The buffer is emptied whether the print was refused or went out.
        EXPECT_EQ(pp.Buffer().Count(), 0) << c.erro;
    }
    pp.Desativar();
    // 22 bytes are the two non-refused cases, 11 each ("esperandoa\n"). Refused cases sent
    // nothing, not even their buffer line.
    EXPECT_TRUE(impressora.WaitForBytes(22, std::chrono::milliseconds(2000)));
    EXPECT_EQ(impressora.Received(), "esperandoa\nesperandoa\n");
}

// A generator whose configuration talks to the printer and fails, as one that stops answering.
class GeradorQueFalhaAoConfigurar : public printertest::GeradorMarcador {
public:
    using GeradorMarcador::GeradorMarcador;
    void Configurar() override {
        // When Falhar is set, configuration throws, just as activation would if the printer
        // stopped answering.
        if (Falhar) throw EPosPrinterException("sem resposta");
    }
    bool Falhar = false;
};

TEST(Activation, AFailedConfigurationLeavesTheComponentInactive) {
    testsupport::LoopbackListener impressora;
    TPerifPosPrinter pp;
    GeradorQueFalhaAoConfigurar gerador(pp);
    pp.SetModeloExterno(&gerador);
    pp.SetPorta("TCP:127.0.0.1:" + std::to_string(impressora.Port()));
    gerador.Falhar = true;
    EXPECT_THROW(pp.Ativar(), EPosPrinterException);
    EXPECT_FALSE(pp.Ativo());
    // The failed configuration also closes the port it opened.
    EXPECT_FALSE(pp.Device().Ativo());
    // The next activation configures again, and succeeds once the printer answers.
    gerador.Falhar = false;
    // With Falhar cleared, Ativar configures again and succeeds.
    pp.Ativar();
    EXPECT_TRUE(pp.Ativo());
    pp.Desativar();
}

}  // namespace
