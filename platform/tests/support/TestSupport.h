// Helpers for tests that talk to real components on this machine: a pseudo-terminal standing in for a
// serial line, a loopback TCP listener, a temporary folder. Every blocking call here has a bound.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include <sys/resource.h>

#include <csignal>

#include "platform/PerifDevice.h"

namespace testsupport {

// The exception of type E that `f` raises, or nothing when it raises none.
template <class E, class F>
std::optional<E> Raised(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

// A pseudo-terminal pair. The slave side is what a device opens (`SlavePath`); the test plays the
// other end on the master. The slave is put in raw mode at once (no echo, no CR/LF translation) and
// this object keeps its own slave descriptor open for its whole life, so reads on the master never
// fail while the device has its side closed.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    int SlaveFd() const { return slave_; }

    // Bytes to the device (they appear as input on the slave side).
    void Write(std::string_view bytes);
    // Whatever the device wrote (what an earlier ReadExactly left over first), waiting up to
    // `timeout` for the first byte and then collecting until the line has been quiet for `quiet`.
    std::string Read(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000),
                     std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
    // Exactly `n` bytes or fewer when `timeout` passes first. Bytes that came beyond `n` are kept for
    // the next read; left unread, they fail the test when this pair goes.
    std::string ReadExactly(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // Discards what the device has written so far, and what was kept from a read.
    void Drain();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string surplus_;  // read from the line beyond what ReadExactly was asked for
};

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A pseudo-terminal behind a link, as udev's and socat's links stand before a serial line: closing
// it is pulling the adapter out, and a new one behind the same link is the device plugged back.
class PtyBehindLink {
public:
    PtyBehindLink() { Plug(); }
    void Plug() {
        pty.emplace();
        std::filesystem::remove(link);
        std::filesystem::create_symlink(pty->SlavePath(), link);
    }
    // The link goes with the terminal, so that it never leads to a terminal that another test
    // opened meanwhile under the same number.
    void Unplug() {
        pty.reset();
        std::filesystem::remove(link);
    }

    TempDir dir;
    const std::filesystem::path link = dir / "balanca";
    std::optional<PtyPair> pty;
};

// While this lives, writes past `bytes` fail with EFBIG, as on a full disk, instead of the signal
// ending the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : sinal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &antes_);
        const rlimit limite{bytes, antes_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, sinal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*sinal_)(int);
    rlimit antes_{};
};

// While this lives, the calling thread meets file permissions as any user does, root included: it
// drops the capabilities that let root pass them by (a file of mode 000 or another user's 600).
// Capabilities belong to a thread, so the rest of the process keeps them.
class FilePermissionsApply {
public:
    FilePermissionsApply();
    ~FilePermissionsApply();
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

private:
    uint32_t effective_[2] = {};  // the thread's effective set before
};

// How the kernel's random source (getrandom) fails.
enum class RandomSourceFault {
    Always,      // every call, with ENOSYS: a sandbox that does not offer it
    NewestFlag,  // a call with GRND_INSECURE, with EINVAL: a kernel before 5.6, which lacks the flag
};
// From now on, the kernel's random source fails so for the calling thread and for the processes it
// starts; nothing undoes it. Call it on a thread of its own, or in a child process (InChild). False
// when the kernel refuses the filter.
bool FailRandomSourceOfThisThread(RandomSourceFault fault = RandomSourceFault::Always);

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, std::string_view bytes);

// Listens on 127.0.0.1 on a free port; accepts connections one after the other in a thread and keeps
// every byte received. An optional reply is written back after each chunk received (for scripted
// printers).
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }
    std::string Received() const;
    int Connections() const { return connections_.load(); }
    // Waits until at least `n` bytes have arrived and the sender closed its connection (or `timeout`).
    bool WaitForBytes(size_t n, std::chrono::milliseconds timeout);
    // Waits until `count` connections have been accepted and closed by the peer.
    bool WaitForClosedConnections(int count, std::chrono::milliseconds timeout);
    void SetReply(std::string reply);

private:
    void Run();
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> closed_{0};
    mutable std::mutex mutex_;
    std::string received_;
    std::string reply_;
    std::thread thread_;
};

// Runs `body` in a child process and checks how it ends: 0 passes, 77 says the machine cannot give
// what the case needs (the test is skipped, saying `noEnvironment`), any other code fails the test,
// which then shows `codes` (what each code means). For cases that change the process for good:
// namespaces, limits, the host name.
void InChild(const std::function<int()>& body, const char* noEnvironment, const char* codes = "");

// The value of an environment variable, "" when unset.
std::string Env(const char* name);

// What a shell command writes to its standard output.
std::string CommandOutput(const std::string& command);

// True when the developer asked to run the tests without the private services (CUPS, PostgreSQL).
bool ServicesMayBeMissing();

}  // namespace testsupport

namespace perif {
// Test reports name a device failure's kind instead of showing its bytes.
void PrintTo(TPerifDeviceErro tipo, std::ostream* os);
}  // namespace perif

// In a fixture's SetUp: the private service that tools/test starts and announces in the environment
// variable `variable` must be there. Without it the test fails, so that a run with a service missing
// never passes as green; STATION_TEST_SKIP_SERVICES=1 turns the failure into a skip.
#define REQUIRE_SERVICE(variable)                                                                       \
    do {                                                                                                \
        if (!::testsupport::Env(variable).empty()) break;                                               \
        if (::testsupport::ServicesMayBeMissing()) GTEST_SKIP() << variable " not set";                  \
        FAIL() << variable " not set: run the tests with tools/test, which starts the service, or set " \
                  "STATION_TEST_SKIP_SERVICES=1 to skip them";                                          \
    } while (false)
