// Raw jobs through the private CUPS scheduler, to a raw queue whose printer is a listener on loopback.
#include "platform/PrintQueue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/PerifDevice.h"
#include "platform/WaitLimits.h"
#include "platform/tests/support/PrintServer.h"
#include "platform/tests/support/TestSupport.h"

namespace {

using namespace perif;
using std::chrono::milliseconds;
using testing::HasSubstr;
using testing::Not;

// Jobs go through the scheduler and its backend: allow them time, but not forever.
constexpr milliseconds kEntrega{30000};

std::string NomeUnico() {
    static std::atomic<int> n{0};
    return "wstest_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
}

class PrintQueue : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SERVICE("STATION_TEST_CUPS");
        std::string cmd = "lpadmin -p " + fila + " -E -v socket://127.0.0.1:" + std::to_string(impressora.Port());
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        criada = true;
    }
    void TearDown() override {
        if (criada) std::system(("lpadmin -x " + fila).c_str());
    }

    std::string fila = NomeUnico();
    testsupport::LoopbackListener impressora;
    bool criada = false;
};

TEST_F(PrintQueue, BytesReachThePrinterIntact) {
    std::string dados;
    for (int rodada = 0; rodada < 2; ++rodada)
        for (int i = 0; i < 256; ++i) dados += static_cast<char>(i);  // NUL, ESC, CR, LF, bytes above 127

    EXPECT_TRUE(FilaExiste(fila));
    EXPECT_GT(ImprimirRaw(fila, "PerifDevice", dados), 0);
    ASSERT_TRUE(impressora.WaitForBytes(dados.size(), kEntrega));
    EXPECT_TRUE(impressora.Received() == dados) << impressora.Received().size() << " bytes received";
}

TEST_F(PrintQueue, UnfinishedJobDoesNotPrint) {
    {
        RawPrintJob job(fila, "abandonado");
        job.Escrever("meio recibo");
    }
    ImprimirRaw(fila, "PerifDevice", "fim");
    ASSERT_TRUE(impressora.WaitForBytes(3, kEntrega));
    EXPECT_EQ(impressora.Received(), "fim");
}

TEST_F(PrintQueue, MissingQueue) {
    const std::string falta = NomeUnico() + "_falta";
    EXPECT_FALSE(FilaExiste(falta));
    try {
        ImprimirRaw(falta, "PerifDevice", "x");
        ADD_FAILURE() << "printed to a missing queue";
    } catch (const PrintQueueError& e) {
        EXPECT_THAT(e.what(), HasSubstr(falta));
    }

    TPerifDevice d;
    d.SetPorta("RAW:" + falta);
    try {
        d.Ativar();
        ADD_FAILURE() << "opened a missing queue";
    } catch (const EPerifDevice& e) {
        EXPECT_EQ(e.Tipo(), TPerifDeviceErro::Abertura);
        EXPECT_THAT(e.what(), HasSubstr(falta));
    }
    EXPECT_FALSE(d.Ativo());
}

// The device collects what is sent while open and submits it as one job when it closes.
TEST_F(PrintQueue, QueuePortSendsOneJobWhenItCloses) {
    for (std::string porta : {"RAW:" + fila, fila}) {
        SCOPED_TRACE(porta);
        TPerifDevice d;
        d.SetPorta(porta);
        EXPECT_EQ(d.DeviceType(), dtRawPrinter);
        d.Ativar();
        d.EnviaString(std::string("\x1B@linha\n", 8));
        d.EnviaString(std::string("\x00\xE7\x1Dvtotal", 9));
        EXPECT_EQ(d.BytesParaLer(), 0);
        EXPECT_EQ(d.LeString(5000), "");
        d.Desativar();
    }
    const std::string umTrabalho = std::string("\x1B@linha\n\x00\xE7\x1Dvtotal", 17);
    ASSERT_TRUE(impressora.WaitForBytes(2 * umTrabalho.size(), kEntrega));
    EXPECT_EQ(impressora.Received(), umTrabalho + umTrabalho);
    EXPECT_EQ(impressora.Connections(), 2);
}

// A scheduler that accepts the connection and never answers: each call gives up within its limit
// and says so, instead of waiting minutes or blaming the queue.
TEST(PrintQueueWithoutAnswer, EachCallGivesUpWithinItsLimits) {
    testsupport::LoopbackListener mudo;
    const testsupport::PrintServerOverride servico("127.0.0.1:" + std::to_string(mudo.Port()));
    // No job is created, so nothing is cancelled: the job's limit, and a little for the machine.
    const auto limite = espera::kTrabalhoImpressao + milliseconds(1000);
    const std::pair<const char*, std::function<void()>> chamadas[] = {
        {"ImprimirRaw", [] { ImprimirRaw("recibos", "PerifDevice", "x"); }},
        {"FilaExiste", [] { FilaExiste("recibos"); }},
        {"FilaPadrao", [] { FilaPadrao(); }},
    };
    for (const auto& [nome, chamada] : chamadas) {
        SCOPED_TRACE(nome);
        const auto inicio = std::chrono::steady_clock::now();
        const auto erro = testsupport::Raised<PrintQueueError>(chamada);
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, limite);
        ASSERT_TRUE(erro) << "no error from a scheduler that does not answer";
        EXPECT_THAT(erro->what(), HasSubstr("O serviço de impressão não respondeu"));
        EXPECT_THAT(erro->what(), Not(HasSubstr("não encontrada")));
    }
    EXPECT_GE(mudo.Connections(), 1) << "the scheduler was never asked";
}

// ---- a scheduler that stops answering, or answers slowly, in the middle of a job ------------------

// The error that `f` raises, and whether it is the one that says that the job may still print.
struct Erro {
    std::optional<PrintQueueError> erro;
    bool incerto = false;
};

Erro ErroDe(const std::function<void()>& f) {
    Erro e;
    e.erro = testsupport::Raised<PrintQueueError>([&] {
        try {
            f();
        } catch (const PrintJobUncertain&) {
            e.incerto = true;
            throw;
        }
    });
    return e;
}

struct Tropeco {
    const char* nome;
    testsupport::PrintServiceProxy::Behaviour servico;
    int operacao;       // the IPP operation the scheduler leaves unanswered (or answers too late)
    bool trabalhoFica = false;  // a job stays in the scheduler: what became of it could not be learnt, and it says so
};

void PrintTo(const Tropeco& t, std::ostream* os) { *os << t.nome; }

using testsupport::kIppCreateJob;
using testsupport::kIppGetPrinterAttributes;
using testsupport::kIppSendDocument;

// A job's requests: 1 the queue's look-up, 2 Create-Job, 3 Send-Document with the bytes.
const Tropeco kTropecos[] = {
    {.nome = "FrozenAtTheLookUp", .servico = {.freezeAt = 1}, .operacao = kIppGetPrinterAttributes},
    {.nome = "FrozenAtTheJobsCreation", .servico = {.freezeAt = 2}, .operacao = kIppCreateJob},
    {.nome = "FrozenAtTheDocument", .servico = {.freezeAt = 3}, .operacao = kIppSendDocument, .trabalhoFica = true},
    {.nome = "TheDocumentLostAndTheSchedulerBack",
     .servico = {.freezeAt = 3, .onlyThatOne = true},
     .operacao = kIppSendDocument},
    // Every answer 3 s late: each exchange alone is quick enough, the three together are not.
    {.nome = "SlowInEveryAnswer", .servico = {.delay = milliseconds(3000)}, .operacao = kIppCreateJob},
};

class PrintQueueTropeco : public PrintQueue, public ::testing::WithParamInterface<Tropeco> {};

// The job fails within one receipt's limit, saying the scheduler did not answer; nothing of it is left
// to print, and the queue prints the next job.
TEST_P(PrintQueueTropeco, TheJobFailsWithinItsLimitAndTheNextOnePrints) {
    const Tropeco& t = GetParam();
    testsupport::PrintServiceProxy proxy(t.servico);
    const auto inicio = std::chrono::steady_clock::now();
    Erro falha;
    {
        const testsupport::PrintServerOverride servico(proxy.Server());
        falha = ErroDe([&] { ImprimirRaw(fila, "PerifDevice", "perdido\n"); });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, espera::kReciboImpressao + milliseconds(1500));
    const std::optional<PrintQueueError>& erro = falha.erro;
    ASSERT_TRUE(erro) << "a job the scheduler did not accept passed for printed";
    EXPECT_EQ(falha.incerto, t.trabalhoFica) << erro->what();
    EXPECT_THAT(erro->what(), HasSubstr("O serviço de impressão não respondeu"));
    EXPECT_THAT(erro->what(), Not(HasSubstr("não encontrada")));
    const std::vector<int> pedidos = proxy.Operations();
    EXPECT_NE(std::find(pedidos.begin(), pedidos.end(), t.operacao), pedidos.end());

    const std::string pendentes = testsupport::CommandOutput("lpstat -o " + fila);
    if (t.trabalhoFica) {
        EXPECT_THAT(erro->what(), HasSubstr("pode ainda ser impresso: O serviço de impressão não respondeu"));
        EXPECT_NE(pendentes, "") << "the scheduler lost the job the message names";
    } else if (t.servico.delay == milliseconds(0)) {
        EXPECT_EQ(pendentes, "") << "the job was not cancelled";
    }

    ImprimirRaw(fila, "PerifDevice", "seguinte\n");
    ASSERT_TRUE(impressora.WaitForBytes(9, kEntrega));
    EXPECT_EQ(impressora.Received(), "seguinte\n");
}

INSTANTIATE_TEST_SUITE_P(Casos, PrintQueueTropeco, ::testing::ValuesIn(kTropecos),
                         [](const auto& linha) { return std::string(linha.param.nome); });

// ---- answers that come late or that the connection loses -----------------------------------------

enum class Fim { Impresso, NaoImpresso, Incerto };

// What someone else does to the job: cancels it or holds it back between its creation and its
// document; or, before the station's cancel reaches the scheduler, releases it and lets it print,
// has the scheduler forget it (as one that keeps no job history does once a job ends), or both.
enum class Outro { Nada, Cancela, Retem, LiberaAntesDoCancelamento, EsqueceAntesDoCancelamento, LiberaEEsquece };

using testsupport::QueueHold;

struct Desfecho {
    const char* nome;
    testsupport::PrintServiceProxy::Behaviour servico{};
    QueueHold retencao = QueueHold::None;  // how the queue holds the jobs sent to it
    Fim fim = Fim::Impresso;               // how the job is reported
    const char* motivo = nullptr;  // a piece of the error, or of the note of a job printed without its answer
    const char* retido = nullptr;  // what the error says of the job held back
    Outro outro = Outro::Nada;
    std::optional<bool> chega{};  // whether the printer gets it; by default, unless reported not printed
};

void PrintTo(const Desfecho& d, std::ostream* os) { *os << d.nome; }

const char* const kFechada = "O serviço de impressão fechou a conexão sem responder";
const char* const kMudo = "O serviço de impressão não respondeu";
constexpr milliseconds kAtrasoDoDocumentoEmDiante{6000};

// A job's requests: 1 the queue's look-up, 2 Create-Job, 3 Send-Document, then what the job asks
// once an answer is lost. A lost answer is named; the job is reported printed exactly when the
// printer gets it.
const Desfecho kDesfechos[] = {
    {.nome = "EveryAnswer1200msLate", .servico = {.delay = milliseconds(1200)}},
    // The document's answer comes after the job's deadline: the scheduler tells the job's fate.
    {.nome = "EveryAnswer1600msLate", .servico = {.delay = milliseconds(1600)}, .motivo = kMudo},
    {.nome = "TheLookUpsAnswerLost", .servico = {.dropAt = 1}, .fim = Fim::NaoImpresso, .motivo = kFechada},
    // The scheduler made an empty job that no answer names: it is found by its identifier and cancelled.
    {.nome = "TheCreationsAnswerLost", .servico = {.dropAt = 2}, .fim = Fim::NaoImpresso, .motivo = kFechada},
    {.nome = "TheDocumentsAnswerLost", .servico = {.dropAt = 3}, .motivo = kFechada},
    // A job held back for good has not printed, whether the station hears of it from the document's
    // answer, from the scheduler asked about it, from the answer to its creation when the later ones
    // come too late, or from the queue's look-up when no job is seen: it is cancelled, and the error
    // says so.
    {.nome = "AnsweredOnTimeOnAQueueThatHoldsJobs",
     .retencao = QueueHold::ForGood,
     .fim = Fim::NaoImpresso,
     .motivo = "Erro ao finalizar o trabalho",
     .retido = "não foi impresso: foi retido"},
    {.nome = "TheDocumentsAnswerLostOnAQueueThatHoldsJobs",
     .servico = {.dropAt = 3},
     .retencao = QueueHold::ForGood,
     .fim = Fim::NaoImpresso,
     .motivo = kFechada,
     .retido = "não foi impresso: foi retido"},
    {.nome = "HeldMeanwhileAndTheDocumentsAnswerLost",
     .servico = {.dropAt = 3},
     .fim = Fim::NaoImpresso,
     .motivo = kFechada,
     .retido = "não foi impresso: foi retido",
     .outro = Outro::Retem},
    // The cancel reaches the scheduler, but its answer comes too late to tell.
    {.nome = "LateFromTheDocumentOnOnAQueueThatHoldsJobs",
     .servico = {.delay = kAtrasoDoDocumentoEmDiante, .delayFrom = 3},
     .retencao = QueueHold::ForGood,
     .fim = Fim::NaoImpresso,
     .motivo = kMudo,
     .retido = "não foi impresso: foi retido e pode ter ficado na fila: O serviço de impressão não respondeu"},
    {.nome = "TheCreationsAnswerLostOnAQueueThatHoldsJobs",
     .servico = {.dropAt = 2},
     .retencao = QueueHold::ForGood,
     .fim = Fim::NaoImpresso,
     .motivo = kFechada,
     .retido = "não foi impresso: foi retido"},
    {.nome = "TheCreationLostOnTheWayToAQueueThatHoldsJobs",
     .servico = {.cutAt = 2},
     .retencao = QueueHold::ForGood,
     .fim = Fim::NaoImpresso,
     .motivo = kFechada,
     .retido = "retém os trabalhos"},
    // A queue that holds new jobs only until their document is whole: the document releases the job,
    // so the station asks what became of it, as of any other.
    {.nome = "TheDocumentsAnswerLostOnAQueueHoldingNewJobs",
     .servico = {.dropAt = 3},
     .retencao = QueueHold::NewJobs,
     .motivo = kFechada},
    {.nome = "LateFromTheDocumentOnOnAQueueHoldingNewJobs",
     .servico = {.delay = kAtrasoDoDocumentoEmDiante, .delayFrom = 3},
     .retencao = QueueHold::NewJobs,
     .fim = Fim::Incerto,
     .motivo = "pode ainda ser impresso: O serviço de impressão não respondeu"},
    // A hold that ends by itself may end before the cancel: the scheduler refuses to cancel a job it
    // printed, and the receipt is printed. A cancel whose answer is lost leaves a receipt that may
    // still print when its hold ends, though here the cancel went through.
    {.nome = "AnsweredOnTimeAndTheHoldEndsBeforeTheCancel",
     .retencao = QueueHold::UntilLater,
     .motivo = "foi impresso: a retenção terminou antes do cancelamento",
     .outro = Outro::LiberaAntesDoCancelamento},
    {.nome = "TheDocumentsAnswerLostAndTheHoldEndsBeforeTheCancel",
     .servico = {.dropAt = 3},
     .retencao = QueueHold::UntilLater,
     .motivo = "foi impresso: a retenção terminou antes do cancelamento; a resposta ao seu envio se perdeu",
     .outro = Outro::LiberaAntesDoCancelamento},
    // "Not found" is no proof that a job did not print: the scheduler is asked, unless the hold is for
    // good. Here the proxy answers the cancel itself, and the scheduler still knows the job.
    {.nome = "TheHoldEndsBeforeACancelAnsweredNotFound",
     .servico = {.answerAt = 4, .answerStatus = testsupport::kIppNotFound, .answerMessage = "Job does not exist."},
     .retencao = QueueHold::UntilLater,
     .motivo = "foi impresso: a retenção terminou antes do cancelamento",
     .outro = Outro::LiberaAntesDoCancelamento},
    {.nome = "TheHoldEndsBeforeACancelAnsweredNotFoundAndTheJobIsNotToldOf",
     .servico = {.freezeAt = 5, .answerAt = 4, .answerStatus = testsupport::kIppNotFound, .answerMessage = "Job does not exist."},
     .retencao = QueueHold::UntilLater,
     .fim = Fim::Incerto,
     .motivo = "pode ainda ser impresso: foi retido e não foi cancelado: Job does not exist.",
     .outro = Outro::LiberaAntesDoCancelamento},
    // A scheduler without job history forgets the job it printed when its hold ended.
    {.nome = "TheHoldEndsBeforeTheCancelAndTheSchedulerForgetsTheJob",
     .retencao = QueueHold::UntilLater,
     .fim = Fim::Incerto,
     .motivo = "pode ainda ser impresso: foi retido e não foi cancelado",
     .outro = Outro::LiberaEEsquece},
    // Held for good, a job gone from the scheduler was cancelled by someone, not printed.
    {.nome = "AQueueThatHoldsJobsForgetsTheJobBeforeTheCancel",
     .retencao = QueueHold::ForGood,
     .fim = Fim::NaoImpresso,
     .motivo = "Erro ao finalizar o trabalho",
     .retido = "não foi impresso: foi retido",
     .outro = Outro::EsqueceAntesDoCancelamento},
    // The document never reached the scheduler, which still waits for it; but a job waiting for its
    // document that the cancel does not find may have taken it in and printed since.
    {.nome = "TheDocumentLostOnTheWayAndItsCancelAnsweredNotFound",
     .servico = {.answerAt = 5, .answerStatus = testsupport::kIppNotFound, .answerMessage = "Job does not exist.", .cutAt = 3},
     .fim = Fim::Incerto,
     .motivo = "pode ainda ser impresso: Job does not exist.",
     .chega = false},
    {.nome = "LateFromTheDocumentOnOnAQueueThatHoldsJobsUntilLater",
     .servico = {.delay = kAtrasoDoDocumentoEmDiante, .delayFrom = 3},
     .retencao = QueueHold::UntilLater,
     .fim = Fim::Incerto,
     .motivo = "pode ainda ser impresso: foi retido e não foi cancelado: O serviço de impressão não respondeu",
     .chega = false},
    // Nothing is answered after the document: the job prints, but no one can tell in time.
    {.nome = "SilentAfterTheDocument",
     .servico = {.freezeAt = 4, .dropAt = 3},
     .fim = Fim::Incerto,
     .motivo = "pode ainda ser impresso: O serviço de impressão não respondeu"},
    // The scheduler takes the document of a job cancelled meanwhile, and answers that it is cancelled.
    {.nome = "CancelledBeforeItsDocumentEnds", .fim = Fim::NaoImpresso, .motivo = "não foi impresso", .outro = Outro::Cancela},
};

// Polls until `feito` holds, for a few seconds at most.
bool Ate(const std::function<bool()>& feito) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!feito()) {
        if (std::chrono::steady_clock::now() >= limite) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

class PrintQueueDesfecho : public PrintQueue, public ::testing::WithParamInterface<Desfecho> {};

TEST_P(PrintQueueDesfecho, TheReceiptIsReportedPrintedExactlyWhenThePrinterGetsIt) {
    const Desfecho& d = GetParam();
    const std::string planificador = testsupport::Env("CUPS_SERVER");
    testsupport::SetQueueHold(fila, d.retencao);
    std::atomic<int> id = 0;
    testsupport::PrintServiceProxy::Behaviour servico = d.servico;
    std::atomic<bool> impressoAntes = false;
    const bool libera = d.outro == Outro::LiberaAntesDoCancelamento || d.outro == Outro::LiberaEEsquece;
    const bool esquece = d.outro == Outro::EsqueceAntesDoCancelamento || d.outro == Outro::LiberaEEsquece;
    if (libera || esquece) {
        servico.hookAt = 4;  // the cancel
        servico.hook = [&] {
            if (libera) {
                testsupport::ReleaseJob(planificador, fila, id);
                impressoAntes = Ate([&] { return testsupport::JobsNotEnded(planificador, fila).empty(); });
            }
            if (esquece) testsupport::ForgetJob(planificador, fila, id);
        };
    }
    testsupport::PrintServiceProxy proxy(servico);
    const auto inicio = std::chrono::steady_clock::now();
    std::string nota;
    Erro falha;
    {
        const testsupport::PrintServerOverride servidor(proxy.Server());
        falha = ErroDe([&] {
            RawPrintJob job(fila, "PerifDevice");
            id = job.JobId();
            if (d.outro == Outro::Cancela) {
                EXPECT_EQ(std::system(("cancel " + std::to_string(job.JobId())).c_str()), 0);
            }
            if (d.outro == Outro::Retem) testsupport::HoldJob(planificador, fila, job.JobId());
            job.Escrever("recibo\n");
            nota = job.Finalizar();
        });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, espera::kReciboImpressao + milliseconds(1500));
    if (libera) {
        EXPECT_TRUE(impressoAntes) << "the job released did not print before the cancel";
    }
    const std::optional<PrintQueueError>& erro = falha.erro;
    EXPECT_EQ(falha.incerto, d.fim == Fim::Incerto) << (erro ? erro->what() : "");
    if (d.fim == Fim::Impresso) {
        EXPECT_FALSE(erro) << erro->what();
        if (d.motivo) {
            EXPECT_THAT(nota, HasSubstr(d.motivo));
        }
    } else {
        ASSERT_TRUE(erro) << "reported printed";
        EXPECT_THAT(erro->what(), HasSubstr(d.motivo));
        EXPECT_THAT(erro->what(), Not(HasSubstr("não encontrada")));
    }
    const std::string texto = erro ? erro->what() : nota;
    if (d.retido) {
        EXPECT_THAT(texto, HasSubstr(d.retido));
    }
    EXPECT_THAT(texto, Not(HasSubstr("Success")));
    if (d.fim == Fim::NaoImpresso) {
        EXPECT_EQ(testsupport::JobsNotEnded(planificador, fila), std::vector<int>{}) << "a job was left in the queue";
    }

    testsupport::SetQueueHold(fila, QueueHold::None);
    ImprimirRaw(fila, "PerifDevice", "seguinte\n");
    const bool chega = d.chega.value_or(d.fim != Fim::NaoImpresso);
    const std::string esperado = std::string(chega ? "recibo\n" : "") + "seguinte\n";
    ASSERT_TRUE(impressora.WaitForBytes(esperado.size(), kEntrega)) << impressora.Received();
    EXPECT_EQ(impressora.Received(), esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, PrintQueueDesfecho, ::testing::ValuesIn(kDesfechos),
                         [](const auto& linha) { return std::string(linha.param.nome); });

// ---- the clean-up after a job's creation without an answer ----------------------------------------

using testsupport::JobsWaitingForTheirDocument;
using testsupport::JobWaitingForItsDocument;

struct CriacaoPerdida {
    const char* nome;
    testsupport::PrintServiceProxy::Behaviour servico;  // how the first path's Create-Job (request 2) is lost
};

void PrintTo(const CriacaoPerdida& c, std::ostream* os) { *os << c.nome; }

const CriacaoPerdida kCriacoesPerdidas[] = {
    {"TheFirstsCreationLostOnTheWay", {.cutAt = 2}},
    {"TheFirstsCreationAnswerDropped", {.dropAt = 2}},
};

class PrintQueueDoisCaminhos : public PrintQueue, public ::testing::WithParamInterface<CriacaoPerdida> {};

// Two print paths of one user on one queue. The second's answers come late from its job's creation on;
// while its job waits for the document, the first one's creation is lost, and the first cleans up. It
// cancels no job but its own: the second's receipt is reported printed exactly when the printer gets
// it, and it does get it.
TEST_P(PrintQueueDoisCaminhos, TheCleanUpLeavesTheOtherPathsJobAlone) {
    const std::string planificador = testsupport::Env("CUPS_SERVER");
    testsupport::PrintServiceProxy tardio({.delay = milliseconds(1000), .delayFrom = 2});
    std::promise<void> partida;
    std::optional<PrintQueueError> erroDoSegundo;
    std::thread segundo([&, vez = partida.get_future()] {
        if (vez.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return;
        const testsupport::PrintServerOfThisThread servico(tardio.Server());
        erroDoSegundo = testsupport::Raised<PrintQueueError>([&] { ImprimirRaw(fila, "PerifDevice", "segundo\n"); });
    });
    // The second starts once the first has looked the queue up, and the first's creation goes on once
    // the second's job waits for its document.
    std::atomic<bool> esperando = false;
    testsupport::PrintServiceProxy::Behaviour perda = GetParam().servico;
    perda.hookAt = 2;
    perda.hook = [&] {
        partida.set_value();
        esperando = Ate([&] { return !JobsWaitingForTheirDocument(planificador, fila).empty(); });
    };
    testsupport::PrintServiceProxy perdido(perda);
    std::optional<PrintQueueError> erroDoPrimeiro;
    {
        const testsupport::PrintServerOfThisThread servico(perdido.Server());
        erroDoPrimeiro = testsupport::Raised<PrintQueueError>([&] { ImprimirRaw(fila, "PerifDevice", "primeiro\n"); });
    }
    segundo.join();

    ASSERT_TRUE(esperando) << "the second path's job was never seen waiting for its document";
    ASSERT_TRUE(erroDoPrimeiro) << "a job whose creation was lost passed for printed";
    EXPECT_THAT(erroDoPrimeiro->what(), HasSubstr("O serviço de impressão fechou a conexão sem responder"));
    EXPECT_FALSE(erroDoSegundo) << erroDoSegundo->what();
    EXPECT_TRUE(impressora.WaitForBytes(8, kEntrega));
    EXPECT_EQ(impressora.Received(), "segundo\n");
    EXPECT_EQ(JobsWaitingForTheirDocument(planificador, fila), std::vector<int>{}) << "an empty job was left";
}

INSTANTIATE_TEST_SUITE_P(Casos, PrintQueueDoisCaminhos, ::testing::ValuesIn(kCriacoesPerdidas),
                         [](const auto& linha) { return std::string(linha.param.nome); });

struct Limpeza {
    const char* nome;
    const char* oculto;    // an attribute the scheduler does not report
    bool cancelaOProprio;  // the station's own empty job is cancelled
    int ocultoSo = 0;      // the request that `oculto` is hidden in, 0: every one
    bool filaRetem = false;  // the queue holds every job back, empty or not
};

void PrintTo(const Limpeza& l, std::ostream* os) { *os << l.nome; }

const Limpeza kLimpezas[] = {
    {.nome = "ItsOwnEmptyJobIsCancelled", .oculto = "", .cancelaOProprio = true},
    // It cannot tell which job is its own: it names the ones that may be, and cancels none.
    {.nome = "ASchedulerThatDoesNotReportTheJobsIdentifier", .oculto = "job-uuid", .cancelaOProprio = false},
    // It reports identifiers, but not the one the station gave its job at its creation (request 2).
    {.nome = "ASchedulerThatIgnoresTheClientsIdentifier", .oculto = "job-uuid", .cancelaOProprio = false, .ocultoSo = 2},
    // Every job is held there, the station's own empty job with a reason other than waiting for its
    // document: it is found by its identifier all the same.
    {.nome = "OnAQueueThatHoldsJobs", .oculto = "", .cancelaOProprio = true, .filaRetem = true},
};

class PrintQueueLimpeza : public PrintQueue, public ::testing::WithParamInterface<Limpeza> {};

// Another client of the same user has two jobs of the same name waiting for their documents on the
// queue, one made before the station's look-up and one after it, when the station's creation answer
// is lost. The clean-up never cancels them, and they print when their documents come.
TEST_P(PrintQueueLimpeza, TheCleanUpCancelsOnlyAJobItCanTellIsItsOwn) {
    const Limpeza& l = GetParam();
    const std::string planificador = testsupport::Env("CUPS_SERVER");
    if (l.filaRetem) testsupport::SetQueueHold(fila, QueueHold::ForGood);
    const int antes = JobWaitingForItsDocument(planificador, fila, "PerifDevice");
    std::atomic<int> depois = 0;
    testsupport::PrintServiceProxy proxy({.dropAt = 2,
                                          .hookAt = 2,
                                          .hook = [&] { depois = JobWaitingForItsDocument(planificador, fila, "PerifDevice"); },
                                          .hidden = l.oculto,
                                          .hiddenAt = l.ocultoSo});
    std::optional<PrintQueueError> erro;
    {
        const testsupport::PrintServerOverride servico(proxy.Server());
        erro = testsupport::Raised<PrintQueueError>([&] { ImprimirRaw(fila, "PerifDevice", "perdido\n"); });
    }
    ASSERT_GT(depois, 0);
    ASSERT_TRUE(erro) << "a job whose creation answer was lost passed for printed";
    EXPECT_THAT(erro->what(), HasSubstr("O serviço de impressão fechou a conexão sem responder"));

    std::vector<int> esperando = JobsWaitingForTheirDocument(planificador, fila);
    std::erase_if(esperando, [&](int id) { return id == antes || id == depois; });
    if (l.cancelaOProprio) {
        EXPECT_EQ(esperando, std::vector<int>{}) << "the station's own empty job was left";
        EXPECT_THAT(erro->what(), Not(HasSubstr("vazio")));
        if (l.filaRetem) {
            EXPECT_THAT(erro->what(), HasSubstr("não foi impresso: foi retido"));
        }
    } else {
        ASSERT_EQ(esperando.size(), 1u) << "the station's own empty job is gone";
        EXPECT_THAT(erro->what(), HasSubstr("a fila " + fila + " pode guardar um trabalho vazio"));
        EXPECT_THAT(erro->what(), HasSubstr(std::to_string(esperando.front())));
        EXPECT_THAT(erro->what(), HasSubstr(std::to_string(depois)));
    }

    testsupport::SendDocument(planificador, fila, antes, "antes\n");
    testsupport::SendDocument(planificador, fila, depois, "depois\n");
    if (l.filaRetem) {
        testsupport::ReleaseJob(planificador, fila, antes);
        testsupport::ReleaseJob(planificador, fila, depois);
    }
    ASSERT_TRUE(impressora.WaitForBytes(13, kEntrega)) << impressora.Received();
    EXPECT_EQ(impressora.Received(), "antes\ndepois\n");
}

INSTANTIATE_TEST_SUITE_P(Casos, PrintQueueLimpeza, ::testing::ValuesIn(kLimpezas),
                         [](const auto& linha) { return std::string(linha.param.nome); });

// ---- the queue's look-up refused ------------------------------------------------------------------

struct RecusaDaConsulta {
    const char* nome;
    int status;
    bool falta;        // the scheduler says that the queue does not exist
    int http = 200;    // the refusal comes as this HTTP status instead
    const char* motivo = nullptr;  // the reason told, when not the scheduler's own text
};

void PrintTo(const RecusaDaConsulta& r, std::ostream* os) { *os << r.nome; }

const RecusaDaConsulta kRecusasDaConsulta[] = {
    {"NotFound", testsupport::kIppNotFound, true},
    {"Forbidden", testsupport::kIppForbidden, false},
    {"Busy", testsupport::kIppBusy, false},
    {"Unavailable", testsupport::kIppServiceUnavailable, false},
    {"HttpForbidden", 0, false, 403, "Forbidden"},
    {"HttpUnavailable", 0, false, 503, "Service Unavailable"},
};

class PrintQueueRecusa : public PrintQueue, public ::testing::WithParamInterface<RecusaDaConsulta> {};

// Only "not found" is a missing queue; any other refusal is told with the scheduler's reason, by each
// of the calls that look a queue up.
TEST_P(PrintQueueRecusa, OnlyNotFoundIsAMissingQueue) {
    const RecusaDaConsulta& r = GetParam();
    const std::string motivo = r.motivo ? r.motivo : std::string("motivo do serviço: ") + r.nome;
    const std::string naoEncontrada = "Fila de impressão não encontrada: " + fila;
    const std::pair<const char*, std::function<void()>> chamadas[] = {
        {"FilaExiste", [&] { EXPECT_FALSE(FilaExiste(fila)); }},
        {"ImprimirRaw", [&] { ImprimirRaw(fila, "PerifDevice", "recusado\n"); }},
        {"TPerifDevice", [&] {
             TPerifDevice dispositivo;
             dispositivo.SetPorta("RAW:" + fila);
             try {
                 dispositivo.Ativar();
             } catch (const EPerifDevice& e) {
                 EXPECT_EQ(e.Tipo(), TPerifDeviceErro::Abertura);
                 throw PrintQueueError(e.what());
             }
         }},
    };
    for (const auto& [nome, chamada] : chamadas) {
        SCOPED_TRACE(nome);
        testsupport::PrintServiceProxy proxy(
            {.answerAt = 1, .answerStatus = r.status, .answerMessage = motivo, .answerHttp = r.http});
        const testsupport::PrintServerOverride servico(proxy.Server());
        const auto erro = testsupport::Raised<PrintQueueError>(chamada);
        EXPECT_EQ(proxy.Operations(), std::vector<int>{testsupport::kIppGetPrinterAttributes});
        if (std::string_view(nome) == "FilaExiste" && r.falta) {
            EXPECT_FALSE(erro);
            continue;
        }
        ASSERT_TRUE(erro);
        if (r.falta) {
            EXPECT_THAT(erro->what(), HasSubstr(naoEncontrada));
        } else {
            EXPECT_THAT(erro->what(), HasSubstr(motivo));
            EXPECT_THAT(erro->what(), Not(HasSubstr("não encontrada")));
        }
    }
    EXPECT_EQ(impressora.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(Casos, PrintQueueRecusa, ::testing::ValuesIn(kRecusasDaConsulta),
                         [](const auto& linha) { return std::string(linha.param.nome); });

}  // namespace
