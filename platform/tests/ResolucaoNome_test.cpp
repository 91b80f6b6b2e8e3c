// Host names and numeric addresses, against this machine's resolver, and against a name server of
// the test's own (slow, or silent) in a private network where nothing else can answer.
#include "platform/ResolucaoNome.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/WaitLimits.h"
#include "platform/tests/support/TestNameServer.h"
#include "platform/tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using perif::ResolverNome;
using perif::espera::kResolucaoNome;
using testsupport::InChild;
using testsupport::TestNameServer;
using Clock = std::chrono::steady_clock;

constexpr const char* kSemRede = "no private network and mount namespace here";

// The addresses in numeric form, in their order.
std::vector<std::string> Textos(const perif::TResolucaoNome& r) {
    std::vector<std::string> textos;
    for (const perif::TEnderecoRede& e : r.Enderecos) {
        char texto[INET6_ADDRSTRLEN] = {};
        const void* ip = e.Familia() == AF_INET6
                             ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(e.Endereco).sin6_addr)
                             : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(e.Endereco).sin_addr);
        textos.emplace_back(::inet_ntop(e.Familia(), ip, texto, sizeof texto) ? texto : "?");
    }
    return textos;
}

int Threads() {
    int n = 0;
    for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// From here on the process cannot start a thread: clone and clone3 fail as when threads run out.
bool ProibirThreads() {
    sock_filter filtro[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
    };
    const sock_fprog programa{static_cast<unsigned short>(std::size(filtro)), filtro};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) == 0;
}

TEST(ResolverNome, AddressesAndNames) {
    EXPECT_THAT(Textos(ResolverNome("192.0.2.10")), testing::ElementsAre("192.0.2.10"));
    EXPECT_THAT(Textos(ResolverNome("::1")), testing::ElementsAre("::1"));
    EXPECT_THAT(Textos(ResolverNome("localhost")), testing::Contains("127.0.0.1"));

    const std::string naoEncontrados[] = {
        "",
        "a\0b"s,
        std::string(64, 'a') + ".invalid",  // a label longer than names allow: refused before any question
    };
    for (const std::string& nome : naoEncontrados) {
        const perif::TResolucaoNome r = ResolverNome(nome);
        EXPECT_NE(r.Erro, 0) << nome;
        EXPECT_TRUE(r.Enderecos.empty()) << nome;
    }
}

// Numeric addresses cost no thread: they are converted even where none can be started, while a
// name then fails at once, every time.
TEST(ResolverNome, ANumericAddressNeedsNoThread) {
    InChild(
        [] {
            if (!ProibirThreads()) return 77;
            const auto inicio = Clock::now();
            for (int vez = 0; vez < 2; ++vez)
                if (ResolverNome("localhost").Erro != EAI_AGAIN) return 1;
            if (Clock::now() - inicio >= kResolucaoNome) return 2;
            if (Textos(ResolverNome("192.0.2.10")) != std::vector<std::string>{"192.0.2.10"}) return 3;
            if (Textos(ResolverNome("fe80::1")) != std::vector<std::string>{"fe80::1"}) return 3;
            return 0;
        },
        "no system call filter here",
        "1: a name was looked up without a thread, 2: a look-up that could not start was waited for, "
        "3: a numeric address was not converted");
}

TEST(ResolverNome, ANameServerThatNeverAnswersIsGivenUpAtTheLimit) {
    InChild(
        [] {
            const auto servidor = TestNameServer::Start();
            if (!servidor) return 77;
            const auto inicio = Clock::now();
            const perif::TResolucaoNome r = ResolverNome("balcao.exemplo.test");
            const auto decorrido = Clock::now() - inicio;
            if (servidor->AddressQuestions() != 1) return 3;
            if (r.Erro != EAI_AGAIN || !r.Enderecos.empty()) return 1;
            return decorrido >= kResolucaoNome && decorrido < kResolucaoNome + 1s ? 0 : 2;
        },
        kSemRede, "1: resolved, 2: not given up at the limit, 3: the server was not asked once");
}

// Many callers of a name whose look-up hangs: one look-up thread and one question, however many
// wait, and once the first caller gave it up the others fail at once until it ends.
TEST(ResolverNome, CallersOfANameThatHangsShareOneLookUp) {
    InChild(
        [] {
            const auto servidor = TestNameServer::Start();
            if (!servidor) return 77;
            const int antes = Threads();
            std::atomic<int> resolvidos{0};
            std::atomic<int> atrasados{0};
            const auto inicio = Clock::now();
            {
                std::vector<std::jthread> chamadores;
                for (int i = 0; i < 8; ++i)
                    chamadores.emplace_back([&] {
                        if (ResolverNome("balcao.exemplo.test").Erro != EAI_AGAIN) ++resolvidos;
                        if (Clock::now() - inicio > kResolucaoNome + 1s) ++atrasados;
                    });
            }
            if (resolvidos > 0) return 1;
            if (atrasados > 0) return 2;
            const auto depois = Clock::now();
            if (ResolverNome("balcao.exemplo.test").Erro != EAI_AGAIN || Clock::now() - depois > 500ms) return 3;
            if (servidor->AddressQuestions() != 1) return 4;
            return Threads() == antes + 1 ? 0 : 5;
        },
        kSemRede,
        "1: resolved, 2: waited past the limit, 3: a caller after the limit waited, 4: asked more than once, "
        "5: more than one look-up thread left");
}

// A slow name server: a second caller joins the look-up under way and gets its answer; a call after
// it ended asks again.
TEST(ResolverNome, ASecondCallerWaitsForTheLookUpUnderWay) {
    InChild(
        [] {
            const auto servidor = TestNameServer::Start(TestNameServer::Answer{"192.0.2.7", 1000ms});
            if (!servidor) return 77;
            const std::vector<std::string> esperado{"192.0.2.7"};
            std::vector<std::string> primeiro;
            std::jthread chamador([&] { primeiro = Textos(ResolverNome("balcao.exemplo.test")); });
            const auto limite = Clock::now() + 2s;
            while (servidor->AddressQuestions() == 0 && Clock::now() < limite) std::this_thread::sleep_for(5ms);
            const std::vector<std::string> segundo = Textos(ResolverNome("balcao.exemplo.test"));
            chamador.join();
            if (primeiro != esperado) return 1;
            if (segundo != esperado) return 2;
            if (servidor->AddressQuestions() != 1) return 3;
            if (Textos(ResolverNome("balcao.exemplo.test")) != esperado) return 4;
            return servidor->AddressQuestions() == 2 ? 0 : 5;
        },
        kSemRede,
        "1: the first caller got no answer, 2: the second caller got none, 3: the second caller asked again, "
        "4: the next call got no answer, 5: the next call did not ask again");
}

}  // namespace
