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
#include <optional>
#include <ostream>
#include <string_view>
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

struct Tropeco {
    const char* nome;
    testsupport::PrintServiceProxy::Behaviour servico;
    int operacao;       // the IPP operation the scheduler leaves unanswered (or answers too late)
    bool trabalhoFica;  // a job stays in the scheduler: what became of it could not be learnt, and it says so
};

void PrintTo(const Tropeco& t, std::ostream* os) { *os << t.nome; }

using testsupport::kIppCreateJob;
using testsupport::kIppGetPrinterAttributes;
using testsupport::kIppSendDocument;

// A job's requests: 1 the queue's look-up, 2 Create-Job, 3 Send-Document with the bytes.
const Tropeco kTropecos[] = {
    {"FrozenAtTheLookUp", {.freezeAt = 1}, kIppGetPrinterAttributes, false},
    {"FrozenAtTheJobsCreation", {.freezeAt = 2}, kIppCreateJob, false},
    {"FrozenAtTheDocument", {.freezeAt = 3}, kIppSendDocument, true},
    {"TheDocumentLostAndTheSchedulerBack", {.freezeAt = 3, .onlyThatOne = true}, kIppSendDocument, false},
    // Every answer 3 s late: each exchange alone is quick enough, the three together are not.
    {"SlowInEveryAnswer", {.delay = milliseconds(3000)}, kIppCreateJob, false},
};

class PrintQueueTropeco : public PrintQueue, public ::testing::WithParamInterface<Tropeco> {};

// The job fails within one receipt's limit, saying the scheduler did not answer; nothing of it is left
// to print, and the queue prints the next job.
TEST_P(PrintQueueTropeco, TheJobFailsWithinItsLimitAndTheNextOnePrints) {
    const Tropeco& t = GetParam();
    testsupport::PrintServiceProxy proxy(t.servico);
    const auto inicio = std::chrono::steady_clock::now();
    std::optional<PrintQueueError> erro;
    {
        const testsupport::PrintServerOverride servico(proxy.Server());
        erro = testsupport::Raised<PrintQueueError>([&] { ImprimirRaw(fila, "PerifDevice", "perdido\n"); });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, espera::kReciboImpressao + milliseconds(1500));
    ASSERT_TRUE(erro) << "a job the scheduler did not accept passed for printed";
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

struct Desfecho {
    const char* nome;
    testsupport::PrintServiceProxy::Behaviour servico;
    bool filaRetem;      // the queue holds every job back until someone releases it
    Fim fim;             // how the job is reported
    const char* motivo;  // a piece of the error, or of the note of a job printed without its answer
};

void PrintTo(const Desfecho& d, std::ostream* os) { *os << d.nome; }

const char* const kFechada = "O serviço de impressão fechou a conexão sem responder";

// A job's requests: 1 the queue's look-up, 2 Create-Job, 3 Send-Document, then what the job asks
// once an answer is lost. A lost answer is named; the job is reported printed exactly when the
// printer gets it.
const Desfecho kDesfechos[] = {
    {"EveryAnswer1200msLate", {.delay = milliseconds(1200)}, false, Fim::Impresso, nullptr},
    // The document's answer comes after the job's deadline: the scheduler tells the job's fate.
    {"EveryAnswer1600msLate", {.delay = milliseconds(1600)}, false, Fim::Impresso,
     "O serviço de impressão não respondeu"},
    {"TheLookUpsAnswerLost", {.dropAt = 1}, false, Fim::NaoImpresso, kFechada},
    // The scheduler made an empty job that nothing names: it is found and cancelled.
    {"TheCreationsAnswerLost", {.dropAt = 2}, false, Fim::NaoImpresso, kFechada},
    {"TheDocumentsAnswerLost", {.dropAt = 3}, false, Fim::Impresso, kFechada},
    // A job held back has not printed: it is cancelled.
    {"TheDocumentsAnswerLostOnAQueueThatHoldsJobs", {.dropAt = 3}, true, Fim::NaoImpresso, kFechada},
    // Nothing is answered after the document: the job prints, but no one can tell in time.
    {"SilentAfterTheDocument", {.freezeAt = 4, .dropAt = 3}, false, Fim::Incerto,
     "pode ainda ser impresso: O serviço de impressão não respondeu"},
};

class PrintQueueDesfecho : public PrintQueue, public ::testing::WithParamInterface<Desfecho> {};

TEST_P(PrintQueueDesfecho, TheReceiptIsReportedPrintedExactlyWhenThePrinterGetsIt) {
    const Desfecho& d = GetParam();
    if (d.filaRetem) {
        ASSERT_EQ(std::system(("lpadmin -p " + fila + " -o job-hold-until-default=indefinite").c_str()), 0);
    }
    testsupport::PrintServiceProxy proxy(d.servico);
    const auto inicio = std::chrono::steady_clock::now();
    std::string nota;
    std::optional<PrintQueueError> erro;
    {
        const testsupport::PrintServerOverride servico(proxy.Server());
        erro = testsupport::Raised<PrintQueueError>([&] {
            RawPrintJob job(fila, "PerifDevice");
            job.Escrever("recibo\n");
            nota = job.Finalizar();
        });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, espera::kReciboImpressao + milliseconds(1500));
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
    EXPECT_THAT(texto, Not(HasSubstr("Success")));
    if (d.fim == Fim::NaoImpresso) {
        EXPECT_EQ(testsupport::CommandOutput("lpstat -o " + fila), "") << "a job was left in the queue";
    }

    if (d.filaRetem) {
        ASSERT_EQ(std::system(("lpadmin -p " + fila + " -o job-hold-until-default=no-hold").c_str()), 0);
    }
    ImprimirRaw(fila, "PerifDevice", "seguinte\n");
    const std::string esperado = std::string(d.fim == Fim::NaoImpresso ? "" : "recibo\n") + "seguinte\n";
    ASSERT_TRUE(impressora.WaitForBytes(esperado.size(), kEntrega)) << impressora.Received();
    EXPECT_EQ(impressora.Received(), esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, PrintQueueDesfecho, ::testing::ValuesIn(kDesfechos),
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
