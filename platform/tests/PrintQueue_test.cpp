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
    bool trabalhoFica;  // a job stays in the scheduler: the cancel could not reach it, and says so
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
        EXPECT_THAT(erro->what(), HasSubstr("não foi cancelado: O serviço de impressão não respondeu"));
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

}  // namespace
