// The receipt file as a raw print job. With STATION_TEST_CUPS set the jobs go through the private CUPS
// scheduler to a raw queue whose printer is a listener on loopback.
#include "station/ImpressaoRaw.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/WaitLimits.h"
#include "platform/tests/support/PrintServer.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/Venda.h"
#include "station/tests/Apoio.h"
#include "station/tests/Avisos.h"
#include "station/tests/EstacaoTeste.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Jobs go through the scheduler and its backend: allow them time, but not forever.
constexpr auto kEntrega = 30s;
const std::string kNaoEncontrada = "Impressora não encontrada";
const std::string kPodeAindaSerImpresso =
    "O comprovante pode ainda ser impresso: confira a impressora antes de pesar novamente";

std::string NomeUnico() {
    static std::atomic<int> n{0};
    return "wsraw_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
}

// Every byte value, NUL and the bytes above 127 included, around some receipt text.
std::string BytesDeRecibo() {
    std::string r = "\x1B@MERCADO MODELO\n";
    for (int i = 0; i < 256; ++i) r += static_cast<char>(i);
    r += "\nS\xC6o Paulo\n\x1Bi"s;
    return r;
}

int Rodar(const std::string& comando) { return std::system((comando + " >/dev/null 2>&1").c_str()); }

// The names of the jobs waiting on `fila`, as the scheduler lists them to their owner.
std::string NomesDosTrabalhos(const std::string& fila, const std::filesystem::path& pasta) {
    std::string servidor = testsupport::Env("CUPS_SERVER");
    if (!servidor.empty() && servidor[0] == '/') {  // a local socket goes into the URI with its slashes escaped
        std::string escapado;
        for (char c : servidor) escapado += c == '/' ? "%2F" : std::string(1, c);
        servidor = escapado;
    }
    if (servidor.empty()) servidor = "localhost";
    const auto teste = pasta / "trabalhos.test";
    testsupport::WriteFile(teste,
                           "{\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
                           " ATTR charset attributes-charset utf-8\n"
                           " ATTR naturalLanguage attributes-natural-language en\n"
                           " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
                           " ATTR keyword requested-attributes job-name\n DISPLAY job-name\n}\n");
    return testsupport::CommandOutput("ipptool -t 'ipp://" + servidor + "/printers/" + fila + "' " + teste.string() +
                                      " 2>&1");
}

// A working directory whose settings name `fila` in nfce_porta_40, with the data module open on it.
class Estacao {
public:
    explicit Estacao(const std::string& fila) {
        stationtest::App();
        station::TOpcoesDemo o;
        o.Fila = fila;
        station::CriarDiretorioTrabalho(dir_.Path(), o);
        tdm_.tblpath.Open();
        station::dm = &tdm_;
    }
    ~Estacao() { station::dm = nullptr; }
    Estacao(const Estacao&) = delete;
    Estacao& operator=(const Estacao&) = delete;

    std::string Cupom(const std::string& bytes) const {
        const auto p = dir_ / "cupom.txt";
        testsupport::WriteFile(p, bytes);
        return p.string();
    }
    std::filesystem::path operator/(std::string_view nome) const { return dir_ / nome; }

private:
    stationtest::DiretorioTrabalho dir_;
    station::Tdm tdm_;
};

TEST(LerArquivoCupom, EveryByteInOrder) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "cupom.txt", BytesDeRecibo());
    testsupport::WriteFile(dir / "vazio.txt", "");
    EXPECT_TRUE(station::LerArquivoCupom((dir / "cupom.txt").string()) == BytesDeRecibo());
    EXPECT_EQ(station::LerArquivoCupom((dir / "vazio.txt").string()), "");

    try {
        station::LerArquivoCupom((dir / "falta.txt").string());
        ADD_FAILURE() << "read a missing file";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    EXPECT_THROW(station::LerArquivoCupom(dir.Path().string()), std::system_error) << "a folder";
}

TEST(ImprimirArquivoRaw, NoPrinterNamedShowsTheMessageAndReturns) {
    Estacao estacao("");
    const std::string cupom = estacao.Cupom("recibo\n");
    stationtest::VigiaModais vigia;
    station::ImprimirArquivoRaw(cupom, "");
    ASSERT_EQ(vigia.Vistas().size(), 1u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, kNaoEncontrada);
}

// ---- through CUPS ---------------------------------------------------------------------------------

class ImprimirArquivoRawCups : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SERVICE("STATION_TEST_CUPS");
        const std::string cmd = "lpadmin -p " + fila + " -E -v socket://127.0.0.1:" + std::to_string(impressora.Port());
        ASSERT_EQ(Rodar(cmd), 0) << cmd;
        criada = true;
    }
    void TearDown() override {
        if (criada) Rodar("lpadmin -x " + fila);
    }

    std::string fila = NomeUnico();
    testsupport::LoopbackListener impressora;
    bool criada = false;
};

TEST_F(ImprimirArquivoRawCups, TheFileReachesThePrinterUnchangedUnderTheReceiptsName) {
    Estacao estacao(fila);
    const std::string bytes = BytesDeRecibo();
    ASSERT_EQ(Rodar("cupsdisable " + fila), 0);  // held, so the queue still lists it
    stationtest::VigiaModais vigia;

    station::ImprimirArquivoRaw(estacao.Cupom(bytes), "");
    const std::string nomes = NomesDosTrabalhos(fila, estacao / "");
    EXPECT_NE(nomes.find("job-name (nameWithoutLanguage) = TA - NFC-e - Doc.\n"), std::string::npos) << nomes;
    ASSERT_EQ(Rodar("cupsenable " + fila), 0);
    ASSERT_TRUE(impressora.WaitForBytes(bytes.size(), kEntrega));
    EXPECT_TRUE(impressora.Received() == bytes) << impressora.Received().size() << " bytes received";
    EXPECT_TRUE(vigia.Vistas().empty());
}

// A whole receipt composed for 58 mm paper reaches the printer as the station wrote it, its title
// on two lines.
TEST_F(ImprimirArquivoRawCups, ANarrowReceiptReachesThePrinterWhole) {
    station::TOpcoesDemo o = stationtest::OpcoesTexto();
    o.ModeloImpressora = "4";
    o.Colunas = 32;
    o.Fila = fila;
    stationtest::Estacao estacao(o);
    stationtest::VigiaModais vigia;
    estacao.tdmperif.ImprimirComprovante(station::IniciarComprovante().linhas, true);
    const std::string cupom = estacao.Cupom();
    ASSERT_TRUE(impressora.WaitForBytes(cupom.size(), kEntrega));
    EXPECT_TRUE(impressora.Received() == cupom) << impressora.Received().size() << " of " << cupom.size() << " bytes";
    EXPECT_NE(cupom.find("\x1B! " " COMPROVANTE DE " "\x1B!\0\n"
                         "\x1B! " "     PESAGEM    " "\x1B!\0\n"s),
              std::string::npos);
    EXPECT_NE(cupom.find("\n    CNPJ.:12.345.678/0001-95    \n      I.E. 110.042.490.114      \n"), std::string::npos);
    EXPECT_TRUE(vigia.Vistas().empty());
}

// What stands in the way of one receipt; it is lifted before the next one.
enum class Obstaculo { Nenhum, FilaRecusa, ServicoMudo, ServicoTropeca };

using testsupport::QueueHold;

struct CasoRecibo {
    const char* nome;
    bool ajusteNomeiaFila = true;     // nfce_porta_40 names the test's queue, else a missing one
    bool chamadorNomeiaFila = false;  // the caller passes the test's queue
    Obstaculo obstaculo = Obstaculo::Nenhum;
    std::optional<std::string> cupom;  // the receipt file; none when it is missing
    bool levanta = false;              // the call raises std::system_error
    const char* registro = nullptr;    // the log's reason for the message shown; none: no message
    std::string impresso{};            // what reaches the printer from this receipt
    testsupport::PrintServiceProxy::Behaviour tropeco{};  // how the print service fails (ServicoTropeca)
    const char* nota = nullptr;  // the log's note on a receipt printed without its answer
    bool incerto = false;        // whether it prints is not known: the message says it may, not "not found"
    QueueHold retencao = QueueHold::None;  // how the queue holds the jobs sent to it
};

void PrintTo(const CasoRecibo& c, std::ostream* os) { *os << c.nome; }

const char* const kMudo = "O serviço de impressão não respondeu";
const char* const kFechada = "O serviço de impressão fechou a conexão sem responder";

const CasoRecibo kCasosRecibo[] = {
    {.nome = "TheCallersQueueComesBeforeTheSetting",
     .ajusteNomeiaFila = false,
     .chamadorNomeiaFila = true,
     .cupom = "explicita\n",
     .impresso = "explicita\n"},
    {.nome = "ASettingThatNamesAMissingQueue",
     .ajusteNomeiaFila = false,
     .cupom = "ajuste\n",
     .registro = "Fila de impressão não encontrada"},
    {.nome = "AQueueThatRefusesJobs",
     .obstaculo = Obstaculo::FilaRecusa,
     .cupom = "recusado\n",
     .registro = "Não foi possível criar o trabalho de impressão"},
    {.nome = "AFileThatCannotBeRead", .cupom = std::nullopt, .levanta = true},
    {.nome = "AnEmptyFileIsNoMissingPrinter", .cupom = ""},
    // Accepts the connection and never answers: given up within the limits, not after minutes.
    {.nome = "APrintServiceThatDoesNotAnswer", .obstaculo = Obstaculo::ServicoMudo, .cupom = "mudo\n", .registro = kMudo},
    // The service freezes at one of the job's requests: the queue's look-up, the job's creation, the
    // document; or it answers each of them, but too slowly for one receipt.
    {.nome = "APrintServiceThatFreezesAtTheLookUp",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "consulta\n",
     .registro = kMudo,
     .tropeco = {.freezeAt = 1}},
    {.nome = "APrintServiceThatFreezesAtTheJobsCreation",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "criacao\n",
     .registro = kMudo,
     .tropeco = {.freezeAt = 2}},
    {.nome = "APrintServiceThatFreezesAtTheDocument",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "documento\n",
     .registro = kMudo,
     .tropeco = {.freezeAt = 3},
     .incerto = true},
    {.nome = "APrintServiceSlowInEveryAnswer",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "lento\n",
     .registro = kMudo,
     .tropeco = {.delay = 3s}},
    // Answers late, but within what a receipt can wait for: when the receipt's own answer misses its
    // deadline, the print service tells that the receipt printed.
    {.nome = "APrintServiceLateBy1200ms",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "tarde\n",
     .impresso = "tarde\n",
     .tropeco = {.delay = 1200ms}},
    {.nome = "APrintServiceLateBy1600ms",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "atrasado\n",
     .impresso = "atrasado\n",
     .tropeco = {.delay = 1600ms},
     .nota = "a resposta ao seu envio se perdeu (Erro ao finalizar o trabalho na fila wsraw_"},
    // The connection closes before the answer to the look-up, the job's creation, the document.
    {.nome = "TheLookUpsAnswerLost",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "consulta\n",
     .registro = kFechada,
     .tropeco = {.dropAt = 1}},
    {.nome = "TheJobsCreationAnswerLost",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "criacao\n",
     .registro = kFechada,
     .tropeco = {.dropAt = 2}},
    {.nome = "TheDocumentsAnswerLost",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "documento\n",
     .impresso = "documento\n",
     .tropeco = {.dropAt = 3},
     .nota = kFechada},
    // Nothing answered after the document, or everything from the document on too late: the receipt
    // may still print (as it does), and the message and the log say so.
    {.nome = "APrintServiceSilentAfterTheDocument",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "incerto\n",
     .registro = "pode ainda ser impresso",
     .impresso = "incerto\n",
     .tropeco = {.freezeAt = 4, .dropAt = 3},
     .incerto = true},
    {.nome = "APrintServiceLateFromTheDocumentOn",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "demorado\n",
     .registro = "pode ainda ser impresso",
     .impresso = "demorado\n",
     .tropeco = {.delay = 6s, .delayFrom = 3},
     .incerto = true},
    // On a queue that holds its jobs back for good, the receipt is not printed and its job is
    // cancelled, however the print service answers: on time, without the answer to the job's creation,
    // or too late from the document on (the queue's look-up told of the hold).
    {.nome = "AQueueThatHoldsItsJobs", .cupom = "retido\n", .registro = "foi retido", .retencao = QueueHold::ForGood},
    {.nome = "TheJobsCreationAnswerLostOnAQueueThatHoldsItsJobs",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "criacao\n",
     .registro = "foi retido",
     .tropeco = {.dropAt = 2},
     .retencao = QueueHold::ForGood},
    {.nome = "APrintServiceLateFromTheDocumentOnOnAQueueThatHoldsItsJobs",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "demorado\n",
     .registro = "foi retido",
     .tropeco = {.delay = 6s, .delayFrom = 3},
     .retencao = QueueHold::ForGood},
    // A queue that holds new jobs only until their document is whole prints the receipt: the station
    // asks about it as about any other.
    {.nome = "TheDocumentsAnswerLostOnAQueueHoldingNewJobs",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "documento\n",
     .impresso = "documento\n",
     .tropeco = {.dropAt = 3},
     .nota = kFechada,
     .retencao = QueueHold::NewJobs},
    {.nome = "APrintServiceLateFromTheDocumentOnOnAQueueHoldingNewJobs",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "demorado\n",
     .registro = "pode ainda ser impresso",
     .impresso = "demorado\n",
     .tropeco = {.delay = 6s, .delayFrom = 3},
     .incerto = true,
     .retencao = QueueHold::NewJobs},
    // A hold that ends by itself, and a cancel whose answer comes too late: the receipt may still print
    // when the hold ends (here the cancel went through).
    {.nome = "APrintServiceLateFromTheDocumentOnOnAQueueThatHoldsItsJobsUntilLater",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "demorado\n",
     .registro = "pode ainda ser impresso: foi retido e não foi cancelado",
     .tropeco = {.delay = 6s, .delayFrom = 3},
     .incerto = true,
     .retencao = QueueHold::UntilLater},
    // A refusal of the look-up other than "not found" is no missing queue.
    {.nome = "ALookUpThePrintServiceRefuses",
     .obstaculo = Obstaculo::ServicoTropeca,
     .cupom = "recusa\n",
     .registro = "Serviço ocupado",
     .tropeco = {.answerAt = 1, .answerStatus = testsupport::kIppBusy, .answerMessage = "Serviço ocupado"}},
};

class ReciboCups : public ImprimirArquivoRawCups, public ::testing::WithParamInterface<CasoRecibo> {};

// One receipt meets the row's obstacle; the next one, once it is lifted, reaches the printer after
// exactly what the first one printed.
TEST_P(ReciboCups, OneReceiptThenTheNext) {
    const CasoRecibo& c = GetParam();
    Estacao estacao(c.ajusteNomeiaFila ? fila : NomeUnico() + "_falta");
    const std::string cupom = c.cupom ? estacao.Cupom(*c.cupom) : (estacao / "falta.txt").string();
    testsupport::LoopbackListener mudo;
    std::optional<testsupport::PrintServiceProxy> tropeco;
    std::optional<testsupport::PrintServerOverride> servico;
    if (c.obstaculo == Obstaculo::FilaRecusa) {
        ASSERT_EQ(Rodar("cupsreject " + fila), 0);
    }
    testsupport::SetQueueHold(fila, c.retencao);
    if (c.obstaculo == Obstaculo::ServicoMudo) servico.emplace("127.0.0.1:" + std::to_string(mudo.Port()));
    if (c.obstaculo == Obstaculo::ServicoTropeca) servico.emplace(tropeco.emplace(c.tropeco).Server());

    stationtest::VigiaModais vigia;
    const stationtest::RegistroAvisos registro;
    const std::string chamador = c.chamadorNomeiaFila ? fila : "";
    const auto inicio = std::chrono::steady_clock::now();
    if (c.levanta) {
        EXPECT_THROW(station::ImprimirArquivoRaw(cupom, chamador), std::system_error);
    } else {
        station::ImprimirArquivoRaw(cupom, chamador);
    }
    // The window waits for one receipt no longer than that, whatever the print service does.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, perif::espera::kReciboImpressao + 1500ms);
    servico.reset();
    if (c.registro) {
        ASSERT_EQ(vigia.Vistas().size(), 1u);
        EXPECT_EQ(vigia.Vistas()[0].Texto, c.incerto ? kPodeAindaSerImpresso : kNaoEncontrada);
        EXPECT_NE(registro.Texto().find(c.registro), std::string::npos) << registro.Texto();
        if (std::string_view(c.registro).find("não encontrada") == std::string_view::npos) {
            EXPECT_EQ(registro.Texto().find("não encontrada"), std::string::npos) << registro.Texto();
        }
    } else {
        EXPECT_TRUE(vigia.Vistas().empty());
    }
    if (c.nota) {
        EXPECT_NE(registro.Texto().find(c.nota), std::string::npos) << registro.Texto();
    }
    EXPECT_EQ(registro.Texto().find("Success"), std::string::npos) << registro.Texto();
    if (c.cupom) {
        EXPECT_EQ(testsupport::ReadFile(cupom), *c.cupom) << "the receipt stays in its file";
    }

    if (c.obstaculo == Obstaculo::FilaRecusa) {
        ASSERT_EQ(Rodar("cupsaccept " + fila), 0);
    }
    if (c.retencao != QueueHold::None && c.impresso.empty()) {
        EXPECT_EQ(testsupport::JobsNotEnded(testsupport::Env("CUPS_SERVER"), fila), std::vector<int>{})
            << "a job was left held";
    }
    testsupport::SetQueueHold(fila, QueueHold::None);
    station::ImprimirArquivoRaw(estacao.Cupom("seguinte\n"), fila);
    const std::string esperado = c.impresso + "seguinte\n";
    ASSERT_TRUE(impressora.WaitForBytes(esperado.size(), kEntrega));
    EXPECT_EQ(impressora.Received(), esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, ReciboCups, ::testing::ValuesIn(kCasosRecibo),
                         [](const auto& linha) { return std::string(linha.param.nome); });

// The random source behind each job's identifier fails (made here with a seccomp filter in a child
// process, as it lasts for good). In a sandbox without it, the receipt is not printed, and the
// operator hears of it as of any print failure; on a kernel that lacks only its newest flag, the
// receipt prints.
struct FonteAleatoria {
    const char* nome;
    testsupport::RandomSourceFault falha;
    bool imprime;
};

void PrintTo(const FonteAleatoria& f, std::ostream* os) { *os << f.nome; }

const FonteAleatoria kFontesAleatorias[] = {
    {.nome = "ThatFailsIsAPrintError", .falha = testsupport::RandomSourceFault::Always, .imprime = false},
    {.nome = "WithoutItsNewestFlagServes", .falha = testsupport::RandomSourceFault::NewestFlag, .imprime = true},
};

class ReciboSemAcaso : public ImprimirArquivoRawCups, public ::testing::WithParamInterface<FonteAleatoria> {};

TEST_P(ReciboSemAcaso, ARandomSource) {
    const FonteAleatoria& f = GetParam();
    Estacao estacao(fila);
    testsupport::InChild(
        [&] {
            const std::string cupom = estacao.Cupom("sem acaso\n");
            stationtest::VigiaModais vigia;
            const stationtest::RegistroAvisos registro;
            if (!testsupport::FailRandomSourceOfThisThread(f.falha)) return 77;
            try {
                station::ImprimirArquivoRaw(cupom, "");
            } catch (...) {
                return 1;
            }
            if (f.imprime) return vigia.Vistas().empty() ? 0 : 4;
            if (vigia.Vistas().size() != 1 || vigia.Vistas()[0].Texto != kNaoEncontrada) return 2;
            const std::string log = registro.Texto();
            const bool dito = log.find("Não foi possível gerar o identificador do trabalho de impressão: ") !=
                              std::string::npos;
            return dito ? 0 : 3;
        },
        "the kernel refuses a seccomp filter here",
        "1: the failure left the receipt's handler, 2: no \"Impressora não encontrada\", 3: the log does not "
        "say why, 4: a message for a receipt that should print");
    station::ImprimirArquivoRaw(estacao.Cupom("seguinte\n"), "");
    const std::string esperado = std::string(f.imprime ? "sem acaso\n" : "") + "seguinte\n";
    ASSERT_TRUE(impressora.WaitForBytes(esperado.size(), kEntrega));
    EXPECT_EQ(impressora.Received(), esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, ReciboSemAcaso, ::testing::ValuesIn(kFontesAleatorias),
                         [](const auto& linha) { return std::string(linha.param.nome); });

// The spooler loses the job after the printer was opened: the queue goes away while the receipt file
// is still being read (a pipe that the test fills only then). The lost receipt must not pass for
// printed.
TEST_F(ImprimirArquivoRawCups, AJobLostAfterTheOpenShowsTheMessage) {
    Estacao estacao(fila);
    const auto cano = estacao / "cupom.fifo";
    ASSERT_EQ(::mkfifo(cano.c_str(), 0600), 0);

    std::thread spooler([&] {
        const auto limite = std::chrono::steady_clock::now() + kEntrega;
        while (testsupport::CommandOutput("lpstat -o " + fila).empty() && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(20ms);
        Rodar("lpadmin -x " + fila);
        int fd = -1;
        while ((fd = ::open(cano.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(10ms);
        if (fd >= 0) {
            const std::string dados = "perdido\n";
            (void)!::write(fd, dados.data(), dados.size());
            ::close(fd);
        }
    });
    stationtest::VigiaModais vigia;
    station::ImprimirArquivoRaw(cano.string(), "");
    spooler.join();
    criada = false;

    ASSERT_EQ(vigia.Vistas().size(), 1u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, kNaoEncontrada);
    EXPECT_EQ(impressora.Received(), "");
}

}  // namespace
