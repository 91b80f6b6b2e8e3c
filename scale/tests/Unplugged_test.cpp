// A scale unplugged and plugged back while the component stays active, as the station keeps it: its
// line, a pseudo-terminal behind a link, goes away during a reading or between the monitoring
// ticks, and a new one takes its place behind the same link.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "scale/PerifBAL.h"
#include "scale/tests/ScaleTestSupport.h"

namespace {

using namespace perif;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kQuadro = "\x02" "01250\x03";  // Filizola: 1.25 kg

class Unplugged : public ::testing::Test {
protected:
    Unplugged() {
        bal.SetPorta(linha.link.string());
        bal.SetModelo(balFilizola);
        bal.OnLePeso = [this](double peso, const ByteString& resposta) { eventos.emplace_back(peso, resposta); };
    }

    scaletest::TimerCapturado timer;
    scaletest::Separador separador{','};
    testsupport::PtyBehindLink linha;
    std::vector<std::pair<double, ByteString>> eventos;
    TPerifBAL bal;
};

using Eventos = std::vector<std::pair<double, ByteString>>;

TEST_F(Unplugged, LineClosedMidReadingIsNoReplyAndTheNextReadingAsksTheDeviceNowBehindTheLink) {
    bal.Ativar();
    // A silent scale is no line gone: its line stays open.
    EXPECT_EQ(bal.LePeso(200), -9);
    EXPECT_TRUE(bal.Device().Ativo());
    linha.pty->Drain();

    {
        // The adapter is pulled out while the component waits for the reply.
        std::jthread puxar([this] {
            if (linha.pty->ReadExactly(1) == "\x05") std::this_thread::sleep_for(300ms);
            linha.pty.reset();
        });
        EXPECT_EQ(bal.LePeso(5000), -9);
    }
    fs::remove(linha.link);
    EXPECT_TRUE(bal.Ativo()) << "the component keeps its state";
    EXPECT_FALSE(bal.Device().Ativo()) << "the dead line is closed";

    // Nothing behind the name yet: no reply, no error, and nothing made where the link stood.
    EXPECT_EQ(bal.LePeso(200), -9);
    EXPECT_FALSE(fs::exists(fs::symlink_status(linha.link)));

    linha.Plug();
    scaletest::BalancaNaPty balanca(*linha.pty, '\x05', [](int) { return kQuadro; });
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25);
    EXPECT_EQ(balanca.Pedidos(), 1);
    EXPECT_TRUE(bal.Device().Ativo());
    EXPECT_EQ(eventos, (Eventos{{-9, ""}, {-9, ""}, {-9, ""}, {1.25, kQuadro}}));
}

TEST_F(Unplugged, TickOnALineThatWentAwayReportsNoReplyOnceAndTheNextReadingOpensItAgain) {
    bal.SetMonitorarBalanca(true);
    bal.Ativar();
    linha.Unplug();

    ASSERT_NO_THROW(timer->Disparar());
    EXPECT_EQ(eventos, (Eventos{{-9, ""}}));
    EXPECT_FALSE(bal.Device().Ativo());
    EXPECT_TRUE(bal.Ativo());
    EXPECT_TRUE(timer->Enabled());
    // A closed line: nothing to read and nothing to report.
    ASSERT_NO_THROW(timer->Disparar());
    EXPECT_EQ(eventos.size(), 1u);

    linha.Plug();
    scaletest::BalancaNaPty balanca(*linha.pty, '\x05', [](int) { return kQuadro; });
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25);
    EXPECT_TRUE(bal.Device().Ativo());
    EXPECT_TRUE(timer->Enabled());
    // Monitoring reads the new line again.
    linha.pty->Write(kQuadro);
    ASSERT_TRUE(scaletest::EsperarBytes(bal, static_cast<int>(kQuadro.size())));
    ASSERT_TRUE(timer->Disparar());
    EXPECT_EQ(eventos.back(), (std::pair<double, ByteString>{1.25, kQuadro}));
}

// A Toledo scale takes a price again once it is back, though no weighing came between.
TEST_F(Unplugged, PriceAfterTheScaleIsBack) {
    bal.SetModelo(balToledo);
    bal.Ativar();
    linha.Unplug();
    EXPECT_EQ(bal.LePeso(200), -9);
    linha.Plug();
    scaletest::BalancaNaPty balanca(*linha.pty, '\x03', [](int) { return std::string("\x06"); });
    EXPECT_TRUE(bal.EnviarPrecoKg(7.5, 1000));
    EXPECT_EQ(balanca.Pedidos(), 1);
    EXPECT_TRUE(bal.Ativo());
}

}  // namespace
