// The technician's tools as a technician runs them: the values they refuse, with their message and
// exit status; the models they take by name; and what station-tables writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/WaitLimits.h"
#include "platform/tests/support/PrintServer.h"
#include "platform/tests/support/TestSupport.h"
#include "scale/tests/Processo.h"

namespace {

using namespace std::chrono_literals;
using scaletest::Processo;

// One tool run as the tests see it: the exit status taken by Fim, and the text collected by Tudo.
struct Saida {
    int status;
    std::string texto;  // standard output and standard error together
};

// Runs a tool; "{tmp}" in an argument stands for `pasta`.
Saida Rodar(const std::string& programa, std::vector<std::string> args, const std::filesystem::path& pasta,
            const std::string& entrada = "") {
    // Only the first "{tmp}" in each argument is replaced. For example, "{tmp}/w" with pasta
    // /tmp/x becomes "/tmp/x/w". An argument holding "{tmp}" twice keeps its second one, unlike
    // emDir further down, which replaces every occurrence.
    for (std::string& a : args)
        if (const auto p = a.find("{tmp}"); p != std::string::npos) a.replace(p, 5, pasta.string());
    // With Erro::NaSaida the tool's standard error reaches the same text as its standard output,
    // so a message piece can be looked for in one string whichever stream the tool writes it to.
    Processo p(programa, std::move(args), Processo::Erro::NaSaida);
    // The input is written and then closed, so a tool that reads standard input, as receipt-render
    // does, sees its end after `entrada`. With no input given, it sees an empty stream at once.
    p.Escrever(entrada);
    p.FecharEntrada();
    // The text is collected before the exit status is asked for. Each of the two waits is bounded
    // at 20 s, so a tool that hangs fails the test instead of stalling it.
    std::string texto = p.Tudo(20s);
    return {p.Fim(20s), std::move(texto)};
}

// One command line that a tool must refuse. In the rows, 2 marks an option or value refused before
// any work is done, and 1 marks a port that scale-read could not open.
struct Recusa {
    const char* nome;
    const char* programa;
    std::vector<std::string> args;
    int status;
    // The piece is matched as a substring, so a row may give only the start of a longer message,
    // as the "Porta inválida para a balança: " rows do.
    std::string mensagem;  // a piece of what the tool says
};
// Gives each row's name in failure messages, instead of gtest's byte dump of the struct.
void PrintTo(const Recusa& r, std::ostream* os) { *os << r.nome; }

// The rows that name {tmp}/w point at a folder the test never creates. Refusing them must also
// leave the temporary folder empty. The same goes for {tmp}/peso.txt and {tmp}/balanca, which are
// never made either.
const Recusa kRecusas[] = {
    {"read_without_port", SCALE_READ, {"--model", "1"}, 2, "--port is required"},
    {"read_without_model", SCALE_READ, {"--port", "/dev/null"}, 2, "--model is required"},
    {"read_model_37", SCALE_READ, {"--port", "/dev/null", "--model", "37"}, 2, "unknown scale model: 37"},
    {"read_model_x", SCALE_READ, {"--port", "/dev/null", "--model", "x"}, 2, "unknown scale model: x"},
    {"read_parity", SCALE_READ, {"--port", "/dev/null", "--model", "1", "--parity", "weird"}, 2,
     "bad value for --parity: weird"},
    {"read_stop_bits", SCALE_READ, {"--port", "/dev/null", "--model", "1", "--stop", "3"}, 2,
     "bad value for --stop: 3"},
    {"read_baud", SCALE_READ, {"--port", "/dev/null", "--model", "1", "--baud", "10"}, 2,
     "Valor deve estar na faixa de 50 a 4000000."},
    {"read_data_bits", SCALE_READ, {"--port", "/dev/null", "--model", "1", "--data-bits", "9"}, 2,
     "Valor deve estar na faixa de 5 a 8."},
    {"read_handshake", SCALE_READ, {"--port", "/dev/null", "--model", "1", "--handshake", "xon"}, 2,
     "bad value for --handshake: xon"},
    {"read_missing_value", SCALE_READ, {"--port", "/dev/null", "--model", "1", "--timeout"}, 2,
     "missing value for --timeout"},
    {"read_unknown_option", SCALE_READ, {"--port", "/dev/null", "--model", "1", "--colour", "red"}, 2,
     "unknown option: --colour"},
    {"read_com_port_names_its_device", SCALE_READ, {"--port", "COM99", "--model", "Toledo"}, 1,
     "Erro ao abrir a porta COM99 (/dev/ttyS98)"},
    {"read_missing_path_is_not_made", SCALE_READ, {"--port", "{tmp}/balanca", "--model", "1"}, 1,
     "/balanca: No such file or directory"},
    {"read_device_without_its_folder", SCALE_READ, {"--port", "ttyUSB0", "--model", "1"}, 1,
     "Porta inválida para a balança: ttyUSB0 (use /dev/ttyUSB0)"},
    {"read_file_name", SCALE_READ, {"--port", "{tmp}/peso.txt", "--model", "1"}, 1, "Porta inválida para a balança: "},

    {"simulator_model_40", SCALE_SIMULATOR, {"--model", "40"}, 2, "unknown scale model: 40"},
    {"simulator_without_model", SCALE_SIMULATOR, {"--weight", "1"}, 2, "--model is required"},
    {"simulator_reading", SCALE_SIMULATOR, {"--model", "Toledo", "--weight", "heavy"}, 2, "bad reading: heavy"},

    {"render_model_14", RECEIPT_RENDER, {"--model", "14"}, 2, "--model 14: not a printer model"},
    {"render_external_model", RECEIPT_RENDER, {"--model", "13"}, 2, "--model 13: not a printer model"},
    {"render_model_by_a_wrong_name", RECEIPT_RENDER, {"--model", "banana"}, 2, "--model banana: not a printer"},
    {"render_model_without_value", RECEIPT_RENDER, {"--model"}, 2, "--model needs a value"},
    {"render_station_model_11", RECEIPT_RENDER, {"--station-model", "11"}, 2, "--station-model: 11 is not"},
    {"render_columns", RECEIPT_RENDER, {"--columns", "x"}, 2, "--columns: x is not a number"},
    {"render_unknown_option", RECEIPT_RENDER, {"--bogus"}, 2, "unknown option --bogus"},
    {"render_line_spacing", RECEIPT_RENDER, {"--line-spacing", "256"}, 2, "--line-spacing: 256 is not"},

    {"tables_without_folder", STATION_TABLES, {}, 2, "the working directory DIR comes first"},
    {"tables_scale_model_99", STATION_TABLES, {"{tmp}/w", "--scale-model", "99"}, 2,
     "--scale-model 99: not a scale model"},
    {"tables_scale_model_the_station_ignores", STATION_TABLES, {"{tmp}/w", "--scale-model", "Siciliano"}, 2,
     "the station takes scale models 0 to 17 only"},
    {"tables_printer_model_banana", STATION_TABLES, {"{tmp}/w", "--printer-model", "banana"}, 2,
     "--printer-model banana: not a printer model the station takes"},
    {"tables_printer_model_11", STATION_TABLES, {"{tmp}/w", "--printer-model", "11"}, 2,
     "--printer-model 11: not a printer model"},
    {"tables_printer_model_not_in_the_setting", STATION_TABLES, {"{tmp}/w", "--printer-model", "EscSunmi"}, 2,
     "--printer-model EscSunmi: not a printer model"},
    {"tables_baud_not_a_number", STATION_TABLES, {"{tmp}/w", "--scale-baud", "fast"}, 2,
     "--scale-baud fast: not a whole number"},
    {"tables_baud_with_blank", STATION_TABLES, {"{tmp}/w", "--scale-baud", " 9600"}, 2, "not a whole number"},
    {"tables_interval_below_1", STATION_TABLES, {"{tmp}/w", "--scale-interval", "-5"}, 2,
     "--scale-interval -5: must be from 1 to 60000"},
    {"tables_parity_code", STATION_TABLES, {"{tmp}/w", "--scale-parity", "2"}, 2,
     "--scale-parity 2: must be one of none, odd, even, mark, space"},
    {"tables_stop_bits", STATION_TABLES, {"{tmp}/w", "--scale-stop-bits", "3"}, 2, "must be one of 1, 1.5, 2"},
    {"tables_data_bits", STATION_TABLES, {"{tmp}/w", "--scale-data-bits", "9"}, 2, "must be one of 5, 6, 7, 8"},
    {"tables_handshake", STATION_TABLES, {"{tmp}/w", "--scale-handshake", "xon"}, 2,
     "must be one of none, xonxoff, rtscts, dtrdsr"},
    {"tables_columns_0", STATION_TABLES, {"{tmp}/w", "--columns", "0"}, 2, "--columns 0: must be from 1 to 255"},
    {"tables_code_page", STATION_TABLES, {"{tmp}/w", "--code-page", "7"}, 2,
     "must be one of none, 437, 850, 852, 860, utf8, 1252"},
    {"tables_scale_port_without_its_folder", STATION_TABLES, {"{tmp}/w", "--scale-port", "ttyUSB0"}, 2,
     "--scale-port ttyUSB0: Porta inválida para a balança: ttyUSB0 (use /dev/ttyUSB0)"},
    {"tables_scale_port_a_print_queue", STATION_TABLES, {"{tmp}/w", "--scale-port", "balanca"}, 2,
     "--scale-port balanca: Porta inválida para a balança: balanca (use /dev/balanca)"},
    {"tables_scale_port_a_file", STATION_TABLES, {"{tmp}/w", "--scale-port", "{tmp}/peso.txt"}, 2,
     "Porta inválida para a balança: "},
    {"tables_unknown_option", STATION_TABLES, {"{tmp}/w", "--bogus"}, 2, "unknown option --bogus"},
    {"tables_missing_value", STATION_TABLES, {"{tmp}/w", "--queue"}, 2, "--queue needs a value"},
    {"tables_missing_parent_folder", STATION_TABLES, {"{tmp}/no/w"}, 2, "/no does not exist; create it first"},
    // The mask is the shop's: the tool writes it only into a demonstration shop of its own.
    {"tables_mask_of_the_suites_shop", STATION_TABLES, {"{tmp}/w", "--data", "{tmp}/suite", "--mask", "2CCCCTTTTTTTD"},
     2, "--mask 2CCCCTTTTTTTD: the shop's data are not the tool's own (they are read from "},
    {"tables_mask_of_the_servers_shop", STATION_TABLES, {"{tmp}/w", "--remote", "192.0.2.10", "--mask", "2CCCCTTTTTTTD"},
     2, "the shop's data are not the tool's own (they are on the server)"},
};

// A parameterised suite over kRecusas: one test instance for each row.
class Refusals : public ::testing::TestWithParam<Recusa> {};

// A fresh temporary folder for each row, so files left behind by an earlier refused run cannot
// hide or cause a failure here.
TEST_P(Refusals, MessageAndExitStatusAndNothingWritten) {
    const Recusa& r = GetParam();
    testsupport::TempDir dir;
    const Saida s = Rodar(r.programa, r.args, dir.Path());
    EXPECT_EQ(s.status, r.status) << s.texto;
    EXPECT_NE(s.texto.find(r.mensagem), std::string::npos) << s.texto;
    // is_empty counts folders as well as files. A refused station-tables run that created even an
    // empty `w` would fail this check.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a refused run wrote something";
}

// gtest takes each test's name from `nome`, so every row's name must be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Tools, Refusals, ::testing::ValuesIn(kRecusas),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// Each tool explains itself and its models, and ends well doing it.
TEST(Tools, HelpAndModelListsEndWithStatus0) {
    // One tool and option, with pieces its output must contain. A piece wrapped in "\n" on both
    // sides, such as "\n2\tToledo\n", only matches a whole line, so "12\tToledo" or a longer name
    // would not count.
    struct Caso {
        const char* programa;
        std::vector<std::string> args;
        std::vector<std::string> linhas;
    };
    const Caso casos[] = {
        {SCALE_READ, {"--help"}, {"--list-models", "COM1 is /dev/ttyS0", "means a wrong model"}},
        {SCALE_READ, {"--list-models"}, {"\n2\tToledo\n", "\n36\tSiciliano\n"}},
        {SCALE_SIMULATOR, {"--help"}, {"--list-models", "only SIGTERM or SIGINT (Ctrl-C) end it"}},
        {SCALE_SIMULATOR, {"--list-models"}, {"0\tNenhum\n", "\n17\tLibratek\n"}},
        {RECEIPT_RENDER, {"--help"}, {"--station-model N", "--list-models"}},
        {RECEIPT_RENDER, {"--list-models"}, {"\n0\tTexto\t5\n", "\n1\tEscPosEpson\t4\n", "\n12\tEscSunmi\t-\n"}},
        {STATION_TABLES,
         {"--help"},
         {"none, odd, even, mark or space", "1 is one stop\n", "\n  17\tLibratek\n", "\n  4\tEscPosEpson\n"}},
        {STATION_TABLES, {"--list-models"}, {"\n  2\tToledo\n", "\n  7\tCustomPos, commands from a profile"}},
    };
    // Help and model listing take no working folder, so one temporary folder serves every case.
    testsupport::TempDir dir;
    for (const Caso& c : casos) {
        // Every case has at least one argument, so args[0] is always there; it names the case in
        // failure output.
        SCOPED_TRACE(std::string(c.programa) + " " + c.args[0]);
        const Saida s = Rodar(c.programa, c.args, dir.Path());
        EXPECT_EQ(s.status, 0);
        for (const std::string& l : c.linhas) EXPECT_NE(s.texto.find(l), std::string::npos) << l << "\n" << s.texto;
    }
    // station-tables indents its list lines, so "18\t" finds a model numbered 18 wherever it is in
    // the line. This check only passes when no listed number ends in 18.
    EXPECT_EQ(Rodar(STATION_TABLES, {"--list-models"}, dir.Path()).texto.find("18\t"), std::string::npos)
        << "the station takes no scale model above 17";
}

// A scale's device that is not there yet is no refusal: the tables are written, with a word about it.
TEST(Tools, StationTablesSaysWhenTheScalesDeviceIsNotThereYet) {
    // The three runs share {tmp}/w, so the second and third run on a working folder that already
    // exists.
    testsupport::TempDir dir;
    // An absent device path is named as given. COM99 is named as /dev/ttyS98, one below its
    // number, as the help's "COM1 is /dev/ttyS0" says. /dev/null exists, so its empty note means
    // no "Note: " may appear at all.
    for (const auto& [porta, nota] : {std::pair<std::string, std::string>{"/dev/wstest-no-scale", "/dev/wstest-no-scale"},
                                      {"COM99", "/dev/ttyS98"},
                                      {"/dev/null", ""}}) {
        SCOPED_TRACE(porta);
        const Saida s = Rodar(STATION_TABLES, {"{tmp}/w", "--scale-port", porta}, dir.Path());
        // Status 0 in all three cases: a missing device is only a note, never a refusal.
        EXPECT_EQ(s.status, 0) << s.texto;
        const auto p = s.texto.find("Note: ");
        if (nota.empty())
            EXPECT_EQ(p, std::string::npos) << s.texto;
        else
            EXPECT_NE(s.texto.find("Note: " + nota + " does not exist yet"), std::string::npos) << s.texto;
    }
}

// A model by its name, by its ordinal and by the station's setting number renders the same bytes.
TEST(Tools, ReceiptRenderTakesAModelByEachOfItsNumbersAndItsName) {
    testsupport::TempDir dir;
    // The length 13 is given because the bytes include a NUL, at which construction from a bare
    // literal would stop. The literal is split so that a hex escape cannot run on into a following
    // hex digit; for example "\x1b2" would be read as a single escape.
    const std::string epson("\x1b" "2" "\x1b" "t" "\x02" "\x1b! x" "\x1b!" "\0\n", 13);
    // The render list shows "1\tEscPosEpson\t4": ordinal 1, name, station setting 4. The
    // lower-case name with its "pp" prefix must also be taken. All four spellings must give the
    // same 13 bytes and status 0.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--model", "1"}, {"--model", "EscPosEpson"}, {"--model", "ppescposepson"}, {"--station-model", "4"}}) {
        SCOPED_TRACE(args[1]);
        // "<e>x</e>\n" is the receipt text sent on standard input; the Epson model turns the tag
        // into commands around "x".
        const Saida s = Rodar(RECEIPT_RENDER, args, dir.Path(), "<e>x</e>\n");
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.texto, epson);
    }
    // The render list shows Texto with setting 5, so the tags are dropped and only the text and
    // its line end remain.
    EXPECT_EQ(Rodar(RECEIPT_RENDER, {"--station-model", "5"}, dir.Path(), "<e>x</e>\n").texto, "x\n")
        << "setting 5 is plain text";
}

// A receipt written past the file-size limit: the tool says why and fails, instead of the signal
// ending it.
TEST(Tools, ReceiptRenderPastTheFileSizeLimitFailsWithItsMessage) {
    // prlimit caps the size of any file the tool writes at 1024 bytes. The 4097-byte receipt (4096
    // 'x' plus a newline) goes past it, and the write fails with EFBIG unless SIGXFSZ ends the
    // process first.
    testsupport::TempDir dir;
    const Saida s = Rodar("/usr/bin/prlimit", {"--fsize=1024", RECEIPT_RENDER, "--port", "{tmp}/cupom.txt"},
                          dir.Path(), std::string(4096, 'x') + "\n");
    EXPECT_EQ(s.status, 1) << s.texto;
    // The expected text is the platform's own message for EFBIG, built in this process, so the
    // test does not fix a wording of its own.
    EXPECT_NE(s.texto.find(std::system_category().message(EFBIG)), std::string::npos) << s.texto;
}

// The tool on a queue port whose print service freezes at one of the receipt's requests.
struct Congelamento {
    const char* nome;
    // For example, 3 freezes the print service at the job's creation, after it has answered the
    // port's look-up and the job's look-up.
    int pedido;  // from 1: the port's look-up when it opens, then the job's look-up, creation, document
};
void PrintTo(const Congelamento& c, std::ostream* os) { *os << c.nome; }

// One row for each of the four requests, so a freeze at any point of the exchange is covered.
const Congelamento kCongelamentos[] = {
    {"AtThePortsLookUp", 1},
    {"AtTheJobsLookUp", 2},
    {"AtTheJobsCreation", 3},
    {"AtTheDocument", 4},
};

// A raw queue of the test's own, whose printer is a listener on loopback.
class ReceiptRenderOnAQueue : public ::testing::Test {
protected:
    // The fixture needs a running print service. When REQUIRE_SERVICE stops the test, criada stays
    // false and TearDown touches no queue.
    void SetUp() override {
        REQUIRE_SERVICE("STATION_TEST_CUPS");
        // -E enables the new queue and lets it accept jobs. The device URI sends raw jobs to the
        // loopback listener, so what the printer receives can be read back in the test.
        const std::string cmd = "lpadmin -p " + fila + " -E -v socket://127.0.0.1:" + std::to_string(impressora.Port());
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // Set only after lpadmin has succeeded, so TearDown deletes only a queue that this fixture
        // made.
        criada = true;
    }
    void TearDown() override {
        // The exit status of the removal is not checked: a failing removal must not hide the
        // test's own result.
        if (criada) std::system(("lpadmin -x " + fila).c_str());
    }

    // The process id in the name keeps test processes that run at the same time on one print
    // server from sharing a queue.
    std::string fila = "wsrender_" + std::to_string(::getpid());
    // Members are built before SetUp runs, so the listener's port is known when the queue is
    // created.
    testsupport::LoopbackListener impressora;
    bool criada = false;
};

class ReceiptRenderOnAFrozenPrintService : public ReceiptRenderOnAQueue,
                                           public ::testing::WithParamInterface<Congelamento> {};

// The tool ends within one receipt's limit with a failure status, saying that the print service did
// not answer; the receipt is not passed off as printed, nor the queue as missing.
TEST_P(ReceiptRenderOnAFrozenPrintService, SaysSoAndFails) {
    // The proxy stands between the tool and the real print service and stops answering at the
    // row's request. The override points the tool at the proxy for as long as `servico` lives,
    // which covers the run.
    testsupport::PrintServiceProxy proxy({.freezeAt = GetParam().pedido});
    const testsupport::PrintServerOverride servico(proxy.Server());
    testsupport::TempDir dir;
    const auto inicio = std::chrono::steady_clock::now();
    const Saida s = Rodar(RECEIPT_RENDER, {"--port", "RAW:" + fila}, dir.Path(), "recibo\n");
    // The run must end within one receipt's wait limit plus 1.5 s for the tool's start-up and its
    // exit.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, perif::espera::kReciboImpressao + 1500ms);
    EXPECT_EQ(s.status, 1) << s.texto;
    EXPECT_NE(s.texto.find("O serviço de impressão não respondeu"), std::string::npos) << s.texto;
    // A frozen service must not be reported as a queue that was not found ("não encontrada").
    EXPECT_EQ(s.texto.find("não encontrada"), std::string::npos) << s.texto;
}

INSTANTIATE_TEST_SUITE_P(Tools, ReceiptRenderOnAFrozenPrintService, ::testing::ValuesIn(kCongelamentos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// The tool on a queue port whose print service answers late, closes the connection before an answer,
// or refuses the port's look-up.
struct Servico {
    const char* nome;
    // Requests are numbered from 1, as in Congelamento: port look-up, job look-up, job creation,
    // document.
    testsupport::PrintServiceProxy::Behaviour comportamento;  // requests counted as above
    // Also chooses the expected exit status: 0 when true, 1 when false.
    bool impresso;         // the printer gets the receipt
    // Null in the rows where the receipt prints, since then no failure message is expected.
    const char* mensagem;  // a piece of what the tool says when it fails
};
void PrintTo(const Servico& s, std::ostream* os) { *os << s.nome; }

// The message for an answer that was lost because the connection closed, shared by the two rows
// that lose one before anything is printed.
const char* const kFechada = "O serviço de impressão fechou a conexão sem responder";

// Answers 1.2 s or 1.6 s late still print. Losing the document's answer still prints, because the
// printer already has the bytes. Losing the look-up's or the job creation's answer prints nothing.
// A busy status on the look-up must show the service's own message.
const Servico kServicos[] = {
    {"EveryAnswer1200msLate", {.delay = 1200ms}, true, nullptr},
    {"EveryAnswer1600msLate", {.delay = 1600ms}, true, nullptr},
    {"ThePortsLookUpAnswerLost", {.dropAt = 1}, false, kFechada},
    {"TheJobsCreationAnswerLost", {.dropAt = 3}, false, kFechada},
    {"TheDocumentsAnswerLost", {.dropAt = 4}, true, nullptr},
    {"ThePortsLookUpRefused",
     {.answerAt = 1, .answerStatus = testsupport::kIppBusy, .answerMessage = "Serviço ocupado"}, false,
     "Serviço ocupado"},
};

// Parameterised over kServicos, with the same throwaway queue and loopback printer as the
// frozen-service tests.
class ReceiptRenderOnAPrintService : public ReceiptRenderOnAQueue, public ::testing::WithParamInterface<Servico> {};

// The tool ends with status 0 exactly when the printer got the receipt; otherwise it says why, naming
// a lost answer as such, never "Success", and a refusal as no missing queue.
TEST_P(ReceiptRenderOnAPrintService, SucceedsExactlyWhenTheReceiptPrints) {
    // Each row runs against a new proxy, so counts of requests start from 1 for every case.
    const Servico& caso = GetParam();
    testsupport::PrintServiceProxy proxy(caso.comportamento);
    const testsupport::PrintServerOverride servico(proxy.Server());
    testsupport::TempDir dir;
    // Timed from just before the run, so the bound covers the tool's whole life.
    const auto inicio = std::chrono::steady_clock::now();
    const Saida s = Rodar(RECEIPT_RENDER, {"--port", "RAW:" + fila}, dir.Path(), "recibo\n");
    // The port's look-up when it opens, then one receipt.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio,
              perif::espera::kTrabalhoImpressao + perif::espera::kReciboImpressao + 1500ms);
    // Status 0 exactly when the row says the printer got the receipt, including the
    // lost-document-answer row.
    EXPECT_EQ(s.status, caso.impresso ? 0 : 1) << s.texto;
    if (caso.mensagem) {
        EXPECT_NE(s.texto.find(caso.mensagem), std::string::npos) << s.texto;
    }
    // A lost answer must be worded as such and never reported with the word "Success", whatever
    // the row.
    EXPECT_EQ(s.texto.find("Success"), std::string::npos) << s.texto;
    EXPECT_EQ(s.texto.find("não encontrada"), std::string::npos) << s.texto;
    if (caso.impresso) {
        // "recibo\n" is 7 bytes. The wait returns once that many have arrived, or fails after 30
        // s.
        EXPECT_TRUE(impressora.WaitForBytes(7, 30s));
        EXPECT_EQ(impressora.Received(), "recibo\n");
    } else {
        // No job may stay in the queue after a failed run, where it could print later without the
        // tool knowing.
        EXPECT_EQ(testsupport::CommandOutput("lpstat -o " + fila), "") << "a job was left to print";
        EXPECT_EQ(impressora.Received(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ReceiptRenderOnAPrintService, ::testing::ValuesIn(kServicos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// The settings row of path.db, each field as text.
std::map<std::string, std::string> LinhaPath(const std::filesystem::path& arquivo) {
    // Returns an empty map when the file cannot be opened, the statement cannot be prepared, or
    // the table has no row. Callers check for that before comparing maps. Opening read-only also
    // means a missing file is never created.
    sqlite3* db = nullptr;
    std::map<std::string, std::string> campos;
    if (sqlite3_open_v2(arquivo.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // Only the first row returned is read; a second row, if one were there, would be ignored.
        if (sqlite3_prepare_v2(db, "SELECT * FROM path", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* v = sqlite3_column_text(st, i);
                // Each column comes back as text whatever its stored type. A NULL column becomes
                // an empty string, so NULL and '' look the same to the tests.
                campos[sqlite3_column_name(st, i)] = v ? reinterpret_cast<const char*>(v) : "";
            }
        }
        // sqlite3_finalize accepts a null statement, so it is called even when preparing failed.
        sqlite3_finalize(st);
    }
    // sqlite3_close accepts a null handle. A failed open can still hand back a handle, which is
    // why the close stands outside the if.
    sqlite3_close(db);
    return campos;
}

// Each coded field is the word's position in the list the tool's messages give. For example, even
// is index 2 of none, odd, even, mark, space; 7 is index 2 of 5, 6, 7, 8; 1252 is index 6 of none,
// 437, 850, 852, 860, utf8, 1252.
TEST(Tools, StationTablesStoresTheTechniciansWordsAsTheSettingsCodesAndSaysWhatItWrote) {
    testsupport::TempDir dir;
    const Saida s = Rodar(STATION_TABLES,
                          {"{tmp}/w", "--scale-model", "filizola", "--scale-port", "/dev/ttyUSB0", "--scale-parity",
                           "even", "--scale-data-bits", "7", "--scale-stop-bits", "2", "--scale-handshake", "rtscts",
                           "--printer-model", "Texto", "--code-page", "1252", "--columns", "32"},
                          dir.Path());
    // The rest of the test reads what this run wrote, so a failed run stops here.
    ASSERT_EQ(s.status, 0) << s.texto;
    const std::string w = (dir / "w").string();
    // The scale line also shows the values not named on the command line, 9600 baud and 1000 ms,
    // so the summary reports defaults as well as given values.
    for (const std::string& linha : {"Wrote " + w + "/path.db (settings) and " + w + "/iescpos.db",
                                     "Wrote " + w + "/dados/sistema.db and " + w + "/dados/produtos.db",
                                     std::string("Scale: Filizola (1) on /dev/ttyUSB0, 9600 baud, 7 data bits, parity "
                                                 "even, stop bits 2, handshake rtscts, every 1000 ms"),
                                     std::string("Printer: Texto (5), 32 columns, code page 1252")})
        EXPECT_NE(s.texto.find(linha), std::string::npos) << linha << "\n" << s.texto;

    // The model takes the name's number (filizola, in any case, is 1). The printer takes the
    // station setting 5, not Texto's ordinal 0.
    auto path = LinhaPath(dir / "w" / "path.db");
    EXPECT_EQ(path["NFCE_Balanca_Checkout_modelo"], "1");
    EXPECT_EQ(path["NFCE_Balanca_Checkout_Paridade"], "2");
    EXPECT_EQ(path["NFCE_Balanca_Checkout_Data_bits"], "2");
    EXPECT_EQ(path["NFCE_Balanca_Checkout_Stop_bits"], "2");
    EXPECT_EQ(path["NFCE_Balanca_Checkout_Handshack"], "2");
    EXPECT_EQ(path["NFCE_modelo_impressora_ESC_POS"], "5");
    EXPECT_EQ(path["IMPRESSORA_Nao_Fiscal_codigo"], "6");
    EXPECT_EQ(path["Nao_Fiscal_Qtde_Colunas"], "32");
}

// The station reads the data where `dados` says: the tool's own folder gets a demonstration shop; the
// suite's folder, named by --data, gets nothing (a word when its tables are not there); with the data
// on the server, no folder gets anything, and the tool says where the station reads them instead.
TEST(Tools, StationTablesWritesADemonstrationShopOnlyIntoItsOwnDataFolder) {
    // One way of naming, or not naming, where the station reads the shop's data.
    struct Caso {
        const char* nome;
        std::vector<std::string> opcoes;  // after the working directory {tmp}/w
        const char* dados;                // path.dados, under {tmp}
        bool demonstracao;                // sistema.db and produtos.db written into w/dados
        const char* linha;                // a piece of what the tool says
    };
    // In the rows, a --data folder named dados in any case, with or without a trailing slash, is
    // used as given. Any other name gets /dados added, and the tool's own working folder gets
    // w/dados.
    const Caso casos[] = {
        {"default", {}, "w/dados", true, "/w/dados/sistema.db and "},
        {"its own folder named", {"--data", "{tmp}/w"}, "w/dados", true, "/w/dados/produtos.db (a demonstration shop"},
        {"the suite's folder named dados", {"--data", "{tmp}/DADOS"}, "DADOS", false, "/DADOS: nothing was written"},
        {"the suite's folder of another name", {"--data", "{tmp}/suite"}, "suite/dados", false,
         "/suite/dados: nothing was written there"},
        {"trailing slash", {"--data", "{tmp}/dados/"}, "dados", false, "/dados: nothing was written there"},
        {"a folder that is not there", {"--data", "{tmp}/no/dados"}, "no/dados", false,
         "/no/dados/sistema.db does not exist (is this the suite's data folder?)"},
        {"server", {"--remote", "192.0.2.10", "--database", "loja", "--data", "{tmp}/suite"}, "suite", false,
         "Data is read from the database loja on the server 192.0.2.10: no demonstration shop was written"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh folder for each case, so the listing of written files below holds only this
        // run's files.
        testsupport::TempDir dir;
        std::vector<std::string> args = {"{tmp}/w"};
        args.insert(args.end(), c.opcoes.begin(), c.opcoes.end());
        const Saida s = Rodar(STATION_TABLES, args, dir.Path());
        ASSERT_EQ(s.status, 0) << s.texto;
        EXPECT_NE(s.texto.find(c.linha), std::string::npos) << s.texto;
        EXPECT_EQ(LinhaPath(dir / "w" / "path.db")["dados"], (dir / c.dados).string());
        std::vector<std::string> escritos;
        // The listing includes folders as well as files. A suite folder, or the missing "no"
        // folder, appearing on disk would make the lists differ.
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
            escritos.push_back(e.path().lexically_relative(dir.Path()).string());
        // Sorted because the directory iterator gives no order; the expected lists are written
        // already sorted.
        std::sort(escritos.begin(), escritos.end());
        std::vector<std::string> esperados = {"w", "w/iescpos.db", "w/path.db"};
        if (c.demonstracao) esperados = {"w", "w/dados", "w/dados/produtos.db", "w/dados/sistema.db", "w/iescpos.db", "w/path.db"};
        EXPECT_EQ(escritos, esperados);
    }
}

// Runs one SQL statement on a table file.
void Sql(const std::filesystem::path& arquivo, const std::string& comando) {
    // ASSERT in a void helper returns only from Sql, not from the test that called it. The test
    // then carries on after a failed open, marked as failed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, comando.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << comando;
    sqlite3_close(db);
}

// path.db can hold the server's password: readable and writable by its owner only, whatever the umask.
TEST(Tools, StationTablesWritesPathDbForItsOwnerOnly) {
    testsupport::TempDir dir;
    // The umask belongs to the whole process and is inherited by the tool, so it is put back at
    // once after the run.
    const mode_t antes = ::umask(0);
    const Saida s = Rodar(STATION_TABLES, {"{tmp}/w"}, dir.Path());
    ::umask(antes);
    ASSERT_EQ(s.status, 0) << s.texto;
    const auto modo = [&] { return std::filesystem::status(dir / "w" / "path.db").permissions(); };
    using std::filesystem::perms;
    // Exactly 0600: any group or others bit, or an execute bit, fails.
    EXPECT_EQ(modo(), perms::owner_read | perms::owner_write);
    // A file of an earlier version, readable by all, is closed to others before it is changed.
    std::filesystem::permissions(dir / "w" / "path.db", perms::owner_read | perms::owner_write | perms::group_read |
                                                             perms::others_read);
    // The second run names a single setting, so this checks the path where an existing path.db is
    // changed, not the one where it is created.
    ASSERT_EQ(Rodar(STATION_TABLES, {"{tmp}/w", "--columns", "32"}, dir.Path()).status, 0);
    EXPECT_EQ(modo(), perms::owner_read | perms::owner_write);
}

// Run again on a working directory, the tool changes the settings its command line names and keeps
// every other one, whatever the defaults of its options: the shop's data folder, its server, its
// password. It writes no demonstration shop over the one already there, and nothing into the suite's
// folder.
TEST(Tools, StationTablesRunAgainChangesOnlyTheSettingsItNames) {
    ::setenv("WSTEST_TABLES_PW", "s3gredo", 1);
    struct Caso {
        const char* nome;
        // The first run builds the working folder.
        std::vector<std::string> primeira;           // after {tmp}/w
        const char* ajuste;                           // SQL run on path.db between the runs, or null
        std::vector<std::string> segunda;             // after {tmp}/w
        // Only these fields may differ after the second run; every other field must keep its value
        // from the first run and any adjustment.
        std::map<std::string, std::string> mudados;  // the settings that change, "{tmp}" for the folder
        const char* linha;                            // a piece of what the second run says
    };
    // In "a local station sent to the server", --remote alone changes two fields, local to 1 and
    // hostserver, and keeps the user set by the first run.
    const Caso casos[] = {
        {"a local station, one option",
         {"--scale-model", "filizola", "--scale-port", "/dev/ttyUSB0", "--scale-baud", "4800", "--queue", "recibos",
          "--economic", "--fixed-price-product", "2"},
         nullptr,
         {"--columns", "32"},
         {{"Nao_Fiscal_Qtde_Colunas", "32"}},
         "Changed in {tmp}/w/path.db: Nao_Fiscal_Qtde_Colunas; kept every other setting"},
        {"a station pointed at the suite's folder by hand",
         {},
         "UPDATE path SET dados = '{tmp}/suite/dados'",
         {"--scale-port", "/dev/ttyS1", "--columns", "48"},
         {{"NFCE_Balanca_Checkout_porta", "/dev/ttyS1"}},
         "Data is read from the folder {tmp}/suite/dados: nothing was written there"},
        {"a station pointed at the suite's folder by the tool",
         {"--data", "{tmp}/suite"},
         nullptr,
         {"--feed", "3"},
         {{"NFCE_avanco_impressora_ESC_POS", "3"}},
         "Data is read from the folder {tmp}/suite/dados: nothing was written there"},
        {"a local station pointed at the suite's folder",
         {"--columns", "32"},
         nullptr,
         {"--data", "{tmp}/suite/dados"},
         {{"dados", "{tmp}/suite/dados"}},
         "Changed in {tmp}/w/path.db: dados; kept every other setting"},
        {"a remote station",
         {"--remote", "192.0.2.10", "--database", "loja", "--user", "balanca", "--password-env", "WSTEST_TABLES_PW"},
         nullptr,
         {"--columns", "32", "--scale-model", "Toledo"},
         {{"Nao_Fiscal_Qtde_Colunas", "32"}},
         "Data is read from the database loja on the server 192.0.2.10: no demonstration shop was written"},
        {"a local station sent to the server",
         {"--user", "balanca"},
         nullptr,
         {"--remote", "servidor"},
         {{"local", "1"}, {"hostserver", "servidor"}},
         "Changed in {tmp}/w/path.db: local hostserver; kept every other setting"},
        {"nothing named", {"--queue", "recibos"}, nullptr, {}, {}, "Kept every setting of {tmp}/w/path.db"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::TempDir dir;
        // Replaces every "{tmp}", since an adjustment or an expected line may name the folder more
        // than once.
        const auto emDir = [&](std::string t) {
            for (auto p = t.find("{tmp}"); p != std::string::npos; p = t.find("{tmp}"))
                t.replace(p, 5, dir.Path().string());
            return t;
        };
        // The suite's data folder, with its shop's own tables.
        ASSERT_EQ(Rodar(STATION_TABLES, {"{tmp}/suite"}, dir.Path()).status, 0);
        Sql(dir / "suite" / "dados" / "sistema.db", "UPDATE sistema SET fantasia = 'SUPERMERCADO SAO JOAO'");
        // Byte copies of both files: the second run must leave each one exactly as it is.
        const std::string sistemaDaSuite = testsupport::ReadFile(dir / "suite" / "dados" / "sistema.db");
        const std::string produtosDaSuite = testsupport::ReadFile(dir / "suite" / "dados" / "produtos.db");

        std::vector<std::string> args = {"{tmp}/w"};
        args.insert(args.end(), c.primeira.begin(), c.primeira.end());
        ASSERT_EQ(Rodar(STATION_TABLES, args, dir.Path()).status, 0);
        const std::filesystem::path path = dir / "w" / "path.db";
        // Only the hand-pointed case adjusts the row; its expected map is then read after the
        // change, so the new dados counts as kept.
        if (c.ajuste) Sql(path, emDir(c.ajuste));
        // The station's own demonstration shop, changed by hand: a run that wrote it again would undo that.
        const bool propria = std::filesystem::exists(dir / "w" / "dados" / "sistema.db");
        if (propria) Sql(dir / "w" / "dados" / "sistema.db", "UPDATE sistema SET fantasia = 'MERCADO DO TESTE'");
        const auto propriaAntes = propria ? testsupport::ReadFile(dir / "w" / "dados" / "sistema.db") : "";
        // The expected row is the row as it stands before the second run, with only the named
        // fields replaced. Any other field that changes makes the whole map comparison fail.
        auto esperado = LinhaPath(path);
        // An empty map here would compare equal to an unreadable result after the second run.
        ASSERT_FALSE(esperado.empty());
        for (const auto& [campo, valor] : c.mudados) esperado[campo] = emDir(valor);

        args = {"{tmp}/w"};
        args.insert(args.end(), c.segunda.begin(), c.segunda.end());
        const Saida s = Rodar(STATION_TABLES, args, dir.Path());
        ASSERT_EQ(s.status, 0) << s.texto;
        EXPECT_NE(s.texto.find(emDir(c.linha)), std::string::npos) << s.texto;
        EXPECT_EQ(LinhaPath(path), esperado);
        EXPECT_EQ(testsupport::ReadFile(dir / "suite" / "dados" / "sistema.db"), sistemaDaSuite);
        EXPECT_EQ(testsupport::ReadFile(dir / "suite" / "dados" / "produtos.db"), produtosDaSuite);
        // The working folder's data folder must exist after the second run exactly when it existed
        // before.
        EXPECT_EQ(std::filesystem::exists(dir / "w" / "dados"), propria) << "a data folder appeared or went";
        if (propria) {
            EXPECT_EQ(testsupport::ReadFile(dir / "w" / "dados" / "sistema.db"), propriaAntes);
        }
    }
    ::unsetenv("WSTEST_TABLES_PW");
}

// A path.db that the station could not read is reported and left as it is, never written afresh.
TEST(Tools, StationTablesLeavesAPathDbItCannotReadAsItIs) {
    // Each content is written over the same path.db. The tool must refuse it with status 1 and
    // leave it byte for byte as it was.
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "w");
    // An empty file is among the cases, and it must get the same message as text that is not a
    // database.
    for (const auto& [conteudo, mensagem] : {std::pair<std::string, std::string>{"not a database", "it is not a database"},
                                             {"", "it is not a database"}}) {
        SCOPED_TRACE(mensagem);
        testsupport::WriteFile(dir / "w" / "path.db", conteudo);
        const Saida s = Rodar(STATION_TABLES, {"{tmp}/w", "--columns", "32"}, dir.Path());
        EXPECT_EQ(s.status, 1) << s.texto;
        EXPECT_NE(s.texto.find(mensagem), std::string::npos) << s.texto;
        EXPECT_EQ(testsupport::ReadFile(dir / "w" / "path.db"), conteudo);
    }
    // A settings table without its row.
    std::filesystem::remove(dir / "w" / "path.db");
    // A default run writes a valid path.db, and deleting its row leaves the table in place but
    // empty.
    ASSERT_EQ(Rodar(STATION_TABLES, {"{tmp}/w"}, dir.Path()).status, 0);
    Sql(dir / "w" / "path.db", "DELETE FROM path");
    const Saida s = Rodar(STATION_TABLES, {"{tmp}/w", "--columns", "32"}, dir.Path());
    EXPECT_EQ(s.status, 1) << s.texto;
    EXPECT_NE(s.texto.find("Table 'path' has no row"), std::string::npos) << s.texto;
}

// The README's autostart entries pass the desktop-entry validator, where it is installed.
TEST(Tools, ReadmeAutostartEntriesAreValidDesktopEntries) {
    // The entries are checked only where the validator is installed; otherwise the test is
    // skipped, not failed.
    const std::filesystem::path validador = "/usr/bin/desktop-file-validate";
    if (!std::filesystem::exists(validador)) GTEST_SKIP() << "desktop-file-validate is not installed";
    testsupport::TempDir dir;
    const std::string readme = testsupport::ReadFile(std::filesystem::path(SOURCE_DIR) / "README.md");
    const std::string inicio = "```ini\n[Desktop Entry]\n";
    bool alguma = false;
    // Searching again from p + 1 finds each later block that opens with an ini fence followed by a
    // [Desktop Entry] line.
    for (auto p = readme.find(inicio); p != std::string::npos; p = readme.find(inicio, p + 1)) {
        // The offset keeps the [Desktop Entry] line in the entry. For example, 7 bytes of fence
        // plus 16 bytes of header is 23; going back 16 lands just after the fence.
        const auto corpo = p + inicio.size() - std::string("[Desktop Entry]\n").size();
        // The entry runs up to the closing fence, which is left out.
        const std::string entrada = readme.substr(corpo, readme.find("```", corpo) - corpo);
        SCOPED_TRACE(entrada);
        // Each entry is written over the same .desktop file, then validated on its own.
        testsupport::WriteFile(dir / "weighing-station.desktop", entrada);
        const Saida s = Rodar(validador, {(dir / "weighing-station.desktop").string()}, dir.Path());
        EXPECT_EQ(s.status, 0) << s.texto;
        alguma = true;
    }
    // Fails when the README has no such block, so a renamed fence cannot let the test pass by
    // finding nothing.
    EXPECT_TRUE(alguma) << "README.md shows no autostart entry";
}

// The technician's section runs programs of build/ "after tools/demo or tools/test has built it": the
// demo builds every one of them.
TEST(Tools, TheDemoBuildsEveryProgramTheTechniciansSectionRuns) {
    const std::string readme = testsupport::ReadFile(std::filesystem::path(SOURCE_DIR) / "README.md");
    const auto inicio = readme.find("\n## Setting up a station");
    ASSERT_NE(inicio, std::string::npos);
    // The section runs up to the next second-level heading. With none, find gives npos and substr
    // takes the rest of the file.
    const std::string secao = readme.substr(inicio, readme.find("\n## ", inicio + 1) - inicio);
    // The check below relies on the section's promise that these programs are built by the demo,
    // so that promise must still be in the text.
    ASSERT_NE(secao.find("after `tools/demo` or `tools/test` has built it"), std::string::npos);

    const std::string demo = testsupport::ReadFile(std::filesystem::path(SOURCE_DIR) / "tools" / "demo");
    // The build line stands alone in the demo script, quoted, with targets after it. Group 1 keeps
    // the leading space of each target.
    const std::regex linhaDaConstrucao(R"(\n"\$root/tools/build\.sh"((?: [\w-]+)+)\n)");
    std::smatch construcao;
    ASSERT_TRUE(std::regex_search(demo, construcao, linhaDaConstrucao)) << "the demo's build line";
    // The trailing space lets each target be found as " name ", so scale-read does not match
    // inside a longer target name.
    const std::string alvos = construcao[1].str() + " ";

    // A program's build target is its file's name: build/tools/scale-read/scale-read.
    const std::regex programa(R"(build/(?:[\w-]+/)+([\w-]+))");
    int vistos = 0;
    for (auto m = std::sregex_iterator(secao.begin(), secao.end(), programa); m != std::sregex_iterator(); ++m) {
        EXPECT_NE(alvos.find(" " + (*m)[1].str() + " "), std::string::npos) << (*m)[1] << " is not built by tools/demo";
        ++vistos;
    }
    // A section that names no program of build/ would make the loop above check nothing.
    EXPECT_GT(vistos, 0) << "the section runs no program of build/";
}

// Every variable that the scripts' headers offer a developer (STATION_BUILD_JOBS, ...) is told of in
// the README.
TEST(Tools, ReadmeTellsEveryVariableTheScriptsTake) {
    const std::filesystem::path fonte(SOURCE_DIR);
    const std::string readme = testsupport::ReadFile(fonte / "README.md");
    // Matches upper-case names that hold an underscore, such as STATION_BUILD_JOBS; single words
    // such as PATH are not taken.
    const std::regex variavel(R"(\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b)");
    for (const char* script : {"tools/test", "tools/build.sh", "tools/demo"}) {
        SCOPED_TRACE(script);
        // The header: the comment lines after the first, up to the first line of code.
        std::istringstream linhas(testsupport::ReadFile(fonte / script));
        std::string cabecalho;
        std::string linha;
        // The first line is skipped. The header then stops at the first line that does not begin
        // with '#', so a blank line ends it too.
        std::getline(linhas, linha);
        while (std::getline(linhas, linha) && linha.starts_with("#")) cabecalho += linha + "\n";
        int vistas = 0;
        for (auto m = std::sregex_iterator(cabecalho.begin(), cabecalho.end(), variavel); m != std::sregex_iterator(); ++m) {
            // The README must show each name just after a backtick, as the opening of a code span,
            // not merely mention it in prose.
            EXPECT_NE(readme.find("`" + m->str()), std::string::npos) << m->str() << " is not in the README";
            ++vistas;
        }
        // A header that names no variable would make the check above pass without testing
        // anything.
        EXPECT_GT(vistas, 0) << "the header names no variable";
    }
}

// What the README and docs/tags.md tell the technician comes from the tools' own tables.
TEST(Tools, ReadmeModelTablesAndTagReferenceMatchTheTools) {
    testsupport::TempDir dir;
    const std::string readme = testsupport::ReadFile(std::filesystem::path(SOURCE_DIR) / "README.md");
    // Only the output of --list-models is read; its exit status is not checked here.
    std::istringstream modelos(Rodar(STATION_TABLES, {"--list-models"}, dir.Path()).texto);
    int linhas = 0;
    for (std::string linha; std::getline(modelos, linha);) {
        const auto tab = linha.find('\t');
        // Keeps only the two-space indented model lines and skips those numbered 0, which gives
        // the count of 27 below.
        if (!linha.starts_with("  ") || tab == std::string::npos || linha.starts_with("  0\t")) continue;
        // The name runs from the tab to the first comma, or to the end of the line. For example, "
        // 7\tCustomPos, commands from a profile" gives the cell "| 7 | CustomPos".
        const std::string nome = linha.substr(tab + 1, linha.find(',') == std::string::npos ? std::string::npos
                                                                                            : linha.find(',') - tab - 1);
        const std::string celula = "| " + linha.substr(2, tab - 2) + " | " + nome;
        EXPECT_NE(readme.find(celula), std::string::npos) << celula;
        ++linhas;
    }
    // 17 + 11 - 1 is 27. A model added to either list without a README row, or a list that is
    // shorter, fails here.
    EXPECT_EQ(linhas, 17 + 11 - 1) << "scale models 1 to 17, printer models 0 to 10";

    const std::string tags = testsupport::ReadFile(std::filesystem::path(SOURCE_DIR) / "docs" / "tags.md");
    // 8 is the length of the opening fence with its newline. The block must equal the --list-tags
    // output exactly, up to the closing fence.
    const auto inicio = tags.find("```text\n");
    ASSERT_NE(inicio, std::string::npos);
    const auto fim = tags.find("```", inicio + 8);
    EXPECT_EQ(tags.substr(inicio + 8, fim - inicio - 8), Rodar(RECEIPT_RENDER, {"--list-tags"}, dir.Path()).texto)
        << "regenerate the list in docs/tags.md with receipt-render --list-tags";
}

}  // namespace
