// TCP ports against a listener on loopback, and against a name server that never answers.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/PerifDevice.h"
#include "platform/WaitLimits.h"
#include "platform/tests/support/TestNameServer.h"
#include "platform/tests/support/TestSupport.h"

namespace {

using namespace perif;
using std::chrono::milliseconds;
using testing::HasSubstr;
using testsupport::Raised;

std::string Nome(int porta) { return "TCP:127.0.0.1:" + std::to_string(porta); }

// A socket bound to a free loopback port; listening when asked.
struct Soquete {
    explicit Soquete(bool ouvir) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        porta = ntohs(a.sin_port);
        if (ouvir) ::listen(fd, 1);
    }
    ~Soquete() { ::close(fd); }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int porta = 0;
};

TEST(PerifDeviceTcp, SendsAndReadsLikeASerialLine) {
    testsupport::LoopbackListener impressora;
    impressora.SetReply("\x10\x04" "A\rB");
    TPerifDevice d;
    d.SetPorta(Nome(impressora.Port()));
    EXPECT_TRUE(d.IsTCPPort());
    d.Ativar();
    d.EnviaString(std::string("\x10\x04\x01\x00\xFF", 5));
    EXPECT_EQ(d.LeString(2000, 2), "\x10\x04");
    EXPECT_EQ(d.LeString(2000, 0, "\r"), "A");
    EXPECT_EQ(d.LeString(2000), "B");
    d.Desativar();
    ASSERT_TRUE(impressora.WaitForBytes(5, milliseconds(2000)));
    EXPECT_EQ(impressora.Received(), std::string("\x10\x04\x01\x00\xFF", 5));
}

TEST(PerifDeviceTcp, NoAnswerTimesOut) {
    testsupport::LoopbackListener mudo;
    TPerifDevice d;
    d.SetPorta(Nome(mudo.Port()));
    d.Ativar();
    auto e = Raised<EPerifDevice>([&] { d.LeString(100, 0, "\r"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Tipo(), TPerifDeviceErro::TempoEsgotado);
}

TEST(PerifDeviceTcp, EquipmentThatClosesTheConnection) {
    Soquete servidor(true);
    TPerifDevice d;
    d.SetPorta(Nome(servidor.porta));
    d.Ativar();
    ::close(::accept(servidor.fd, nullptr, nullptr));
    auto inicio = std::chrono::steady_clock::now();
    auto e = Raised<EPerifDevice>([&] { d.LeString(5000, 0, "\r"); });
    ASSERT_TRUE(e) << "read from a closed connection";
    EXPECT_EQ(e->Tipo(), TPerifDeviceErro::ConexaoEncerrada);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, milliseconds(4000));  // told at once, not at the time-out
}

// A device that answers and hangs up: what it sent before closing is read, line by line, and only
// the read after the last byte reports the closed connection.
TEST(PerifDeviceTcp, ReplyBeforeClosingIsNotLost) {
    Soquete servidor(true);
    TPerifDevice d;
    d.SetPorta(Nome(servidor.porta));
    d.Ativar();
    const int par = ::accept(servidor.fd, nullptr, nullptr);
    ASSERT_EQ(::write(par, "A\rB", 3), 3);
    ::close(par);
    EXPECT_EQ(d.LeString(2000, 0, "\r"), "A");
    EXPECT_EQ(d.LeString(2000), "B");
    auto e = Raised<EPerifDevice>([&] { d.LeString(2000); });
    ASSERT_TRUE(e) << "read past the end of a closed connection";
    EXPECT_EQ(e->Tipo(), TPerifDeviceErro::ConexaoEncerrada);
}

// A host name is looked up and its addresses tried in turn ("localhost" may name ::1 first, where
// nobody listens).
TEST(PerifDeviceTcp, PortNamedByAHostName) {
    testsupport::LoopbackListener impressora;
    TPerifDevice d;
    d.SetPorta("TCP:localhost:" + std::to_string(impressora.Port()));
    d.Ativar();
    d.EnviaString("x");
    d.Desativar();
    ASSERT_TRUE(impressora.WaitForBytes(1, milliseconds(2000)));
    EXPECT_EQ(impressora.Received(), "x");
}

// With a name server that never answers, a port's host name is given up within the look-up's limit,
// on the window's thread as on a reading thread that the station joins when it closes.
TEST(PerifDeviceTcp, AHostNameThatIsNeverAnsweredIsGivenUpWithinTheLimit) {
    testsupport::InChild(
        [] {
            const auto servidor = testsupport::TestNameServer::Start();
            if (!servidor) return 77;
            const auto abrir = [](const std::string& host) {
                TPerifDevice d;
                d.SetPorta("TCP:" + host + ":9100");
                const auto e = Raised<EPerifDevice>([&] { d.Ativar(); });
                return e && e->Tipo() == TPerifDeviceErro::Abertura &&
                       std::string(e->what()).starts_with("Endereço não encontrado: " + host);
            };
            const auto inicio = std::chrono::steady_clock::now();
            bool naLeitura = false;
            std::thread leitura([&] { naLeitura = abrir("balanca.exemplo.test"); });
            const bool naJanela = abrir("impressora.exemplo.test");
            leitura.join();
            if (!naJanela || !naLeitura) return 1;
            const auto decorrido = std::chrono::steady_clock::now() - inicio;
            if (servidor->AddressQuestions() != 2) return 3;
            return decorrido < espera::kResolucaoNome + std::chrono::seconds(1) ? 0 : 2;
        },
        "no private network and mount namespace here",
        "1: not the look-up's failure, 2: waited past the limit, 3: not both names asked");
}

TEST(PerifDeviceTcp, ConnectionRefused) {
    int livre = Soquete(false).porta;  // bound and closed again: nobody listens there
    TPerifDevice d;
    d.SetPorta(Nome(livre));
    auto e = Raised<EPerifDevice>([&] { d.Ativar(); });
    ASSERT_TRUE(e) << "connected where nobody listens";
    EXPECT_EQ(e->Tipo(), TPerifDeviceErro::Abertura);
    EXPECT_THAT(e->what(), HasSubstr("Connection refused"));  // the system's detail is kept
    EXPECT_FALSE(d.Ativo());
}

}  // namespace
