// The test's own descriptors stay out of the programs the scale tests run, and a program that cannot
// be started leaves none behind.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/tests/support/TestSupport.h"
#include "scale/tests/Processo.h"

namespace {

using namespace std::chrono_literals;

// Descriptors of this process that a started program would inherit; none is opened to find them.
std::set<std::string> Herdaveis() {
    std::set<std::string> fds;
    for (int fd = 3; fd < 4096; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fds.insert(std::to_string(fd));
    }
    return fds;
}

std::set<std::string> Abertos() {
    std::set<std::string> fds;
    for (int fd = 0; fd < 4096; ++fd)
        if (::fcntl(fd, F_GETFD) >= 0) fds.insert(std::to_string(fd));
    return fds;
}

TEST(Process, AStartedProgramGetsOnlyItsOwnStreams) {
    const std::set<std::string> herdaveis = Herdaveis();  // whatever ran the test passed on
    testsupport::PtyPair pty;
    scaletest::Processo p("/bin/sh", {"-c", "ls /proc/$$/fd"});
    std::set<std::string> doFilho;
    for (std::string linha; !(linha = p.Linha(5s)).empty();) doFilho.insert(linha);
    EXPECT_EQ(p.Fim(5s), 0);
    ASSERT_TRUE(doFilho.count("0") && doFilho.count("1"));
    for (const std::string& fd : doFilho) {
        if (fd == "0" || fd == "1" || fd == "2") continue;
        EXPECT_TRUE(herdaveis.count(fd)) << "descriptor " << fd << " leaked";
    }
}

TEST(Process, AProgramThatCannotStartLeavesNoDescriptor) {
    const std::set<std::string> antes = Abertos();
    EXPECT_THROW(scaletest::Processo("/nonexistent/program", {}), std::runtime_error);
    EXPECT_EQ(Abertos(), antes);
}

}  // namespace
