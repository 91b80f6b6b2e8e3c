// The scale-read tool: its one line of output and its exit status.
#include <gtest/gtest.h>

#include "scale/tests/Processo.h"
#include "scale/tests/ScaleTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Starts the tool, keeps its first output line (up to 10 s) and returns its exit status, or -1 if
// it still runs 10 s later; the tool's standard error goes to the test's own, so it never reaches
// the line.
int Rodar(std::vector<std::string> args, std::string* linha = nullptr) {
    scaletest::Processo p(SCALE_READ, std::move(args));
    const std::string l = p.Linha(10s);
    if (linha) *linha = l;
    return p.Fim(10s);
}

TEST(ScaleRead, OneWeighing) {
    testsupport::PtyPair pty;
    scaletest::BalancaNaPty balanca(pty, '\x05', [](int) { return std::string("\x02" "01250\x03"); });
    testsupport::TempDir dir;
    std::string linha;
    EXPECT_EQ(Rodar({"--port", pty.SlavePath(), "--model", "1", "--baud", "4800", "--parity", "even", "--stop",
                     "2", "--handshake", "rtscts", "--data-bits", "7", "--log", (dir / "log").string()},
                    &linha),
              0);
    // The weight, a tab, then each reply byte in hex, space-separated: the frame's 02 and 03
    // included.
    EXPECT_EQ(linha, "1.25\t02 30 31 32 35 30 03");
    EXPECT_NE(testsupport::ReadFile(dir / "log").find("Device: 4800,7,E,2,hsRTS_CTS"), std::string::npos);
}

TEST(ScaleRead, GenericCutAndSilentScale) {
    testsupport::PtyPair pty;
    {
        scaletest::BalancaNaPty balanca(pty, '\x05', [](int) { return std::string("ST 1234GK"); });
        std::string linha;
        EXPECT_EQ(Rodar({"--port", pty.SlavePath(), "--model", "0", "--pos-ini", "3", "--pos-fim", "5"}, &linha), 0);
        // The generic model takes its number from the cut between the two positions, yet the line
        // still shows the whole reply.
        EXPECT_EQ(linha, "1.234\t53 54 20 31 32 33 34 47 4B");
    }
    // The simulated scale's thread stopped at the end of the scope, so nothing answers: -9 with an
    // empty reply, and still exit status 0.
    std::string linha;
    EXPECT_EQ(Rodar({"--port", pty.SlavePath(), "--model", "8", "--timeout", "200"}, &linha), 0);
    EXPECT_EQ(linha, "-9\t");
}

TEST(ScaleRead, PortThatDoesNotOpenExits1) {
    std::string linha;
    EXPECT_EQ(Rodar({"--port", "/dev/nonexistent-scale-port", "--model", "1"}, &linha), 1);
    EXPECT_EQ(linha, "");
}

}  // namespace
