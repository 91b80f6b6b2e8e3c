// Raw jobs through the private CUPS scheduler, to a raw queue whose printer is a listener on loopback.
#include "platform/PrintQueue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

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

// A scheduler that accepts the connection and never answers: each call gives up within its limits
// and says so, instead of waiting minutes or blaming the queue.
TEST(PrintQueueWithoutAnswer, EachCallGivesUpWithinItsLimits) {
    testsupport::LoopbackListener mudo;
    const testsupport::PrintServerOverride servico("127.0.0.1:" + std::to_string(mudo.Port()));
    // One exchange per call, given its limit, and a little for the machine.
    const auto limite = espera::kConexaoImpressao + espera::kRespostaImpressao + milliseconds(2000);

    auto inicio = std::chrono::steady_clock::now();
    try {
        ImprimirRaw("recibos", "PerifDevice", "x");
        ADD_FAILURE() << "printed on a scheduler that does not answer";
    } catch (const PrintQueueError& e) {
        EXPECT_THAT(e.what(), HasSubstr("O serviço de impressão não respondeu"));
        EXPECT_THAT(e.what(), Not(HasSubstr("não encontrada")));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, limite);

    inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(FilaExiste("recibos"));
    EXPECT_EQ(FilaPadrao(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 2 * limite);
    EXPECT_GE(mudo.Connections(), 1) << "the scheduler was never asked";
}

}  // namespace
