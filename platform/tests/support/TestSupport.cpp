/*
 * Test helpers that drive real kernel objects: a pseudo-terminal pair, a temporary folder,
 * whole-file reads and writes, a loopback TCP listener, a per-thread capability drop, a per-thread
 * seccomp filter on getrandom, a forked-child runner and environment and shell helpers. PtyPair's
 * reads share `surplus_`: ReadExactly stores overflow there, and Read, ReadExactly, Drain and the
 * destructor consume it, in that role. LoopbackListener's thread shares `received_` and `reply_`
 * under `mutex_` with the test thread, and its atomic counters feed the Wait methods. Every wait
 * goes through poll with a bound.
 */
#include "platform/tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>
#include <utility>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The exception carries `errno` as it is when Fail runs, so call it straight after the failing
// call, before anything else can change errno.
[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Clamped at 0 because poll reads a negative time-out as "wait forever"; a deadline already 5 ms
// past gives 0, an immediate poll.
int RemainingMs(Clock::time_point end) {
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// One poll+read; returns bytes read, 0 on time-out.
size_t ReadSome(int fd, std::string& out, int timeoutMs) {
    // A time-out, a poll error, an event without POLLIN (a hang-up alone) or a read of 0 or -1 all
    // give 0, so callers see a closed line the same as silence.
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r <= 0 || !(p.revents & POLLIN)) return 0;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return 0;
    out.append(buf, static_cast<size_t>(n));
    return static_cast<size_t>(n);
}

}  // namespace

PtyPair::PtyPair() {
    char name[256] = {};
    // openpty writes the slave's device path into `name`.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) Fail("openpty");
    // Programs a test starts must not hold the line open behind its back.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios t{};
    // Raw mode is set through the slave, but the attributes belong to the terminal, so they hold
    // whichever descriptor the device later opens.
    if (::tcgetattr(slave_, &t) != 0) Fail("tcgetattr");
    ::cfmakeraw(&t);
    if (::tcsetattr(slave_, TCSANOW, &t) != 0) Fail("tcsetattr");
    slavePath_ = name;
}

PtyPair::~PtyPair() {
    // Bytes past an exact read that no later read took: the device wrote more than the test expected.
    if (!surplus_.empty()) ADD_FAILURE() << "the device wrote " << surplus_.size() << " bytes nobody read";
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void PtyPair::Write(std::string_view bytes) {
    size_t done = 0;
    // Loops because write on a pty may take only part of the buffer; EINTR retries, other errors
    // throw.
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("write to pty master");
        }
        done += static_cast<size_t>(n);
    }
}

// Example with the defaults: the first byte comes at 300 ms, then reads go on until 50 ms pass
// with nothing new.
std::string PtyPair::Read(milliseconds timeout, milliseconds quiet) {
    std::string out = std::exchange(surplus_, {});
    // Kept bytes count as the first byte already arrived, so the long wait is skipped and only the
    // quiet collection runs.
    if (out.empty() && ReadSome(master_, out, static_cast<int>(timeout.count())) == 0) return out;
    while (ReadSome(master_, out, static_cast<int>(quiet.count())) > 0) {
    }
    return out;
}

// One read can bring up to 4096 bytes, more than asked: with n = 3 and "ABCDE" arriving together,
// "ABC" is returned and "DE" is kept for the next Read or ReadExactly, or reported by the
// destructor as 2 unread bytes.
std::string PtyPair::ReadExactly(size_t n, milliseconds timeout) {
    std::string out = std::exchange(surplus_, {});
    auto end = Clock::now() + timeout;
    while (out.size() < n) {
        int left = RemainingMs(end);
        // The deadline is fixed once, so all reads together get `timeout`; when it passes the
        // result may be short.
        if (left == 0) break;
        ReadSome(master_, out, left);
    }
    if (out.size() > n) {
        surplus_ = out.substr(n);
        out.resize(n);
    }
    return out;
}

void PtyPair::Drain() {
    surplus_.clear();
    std::string junk;
    // A zero time-out discards only what is already waiting; bytes the device writes later stay on
    // the line.
    while (ReadSome(master_, junk, 0) > 0) {
    }
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "wstest-XXXXXX").string();
    // mkdtemp fills in the six X characters inside the string's own buffer, so `path_` gets the
    // real name.
    if (::mkdtemp(tmpl.data()) == nullptr) Fail("mkdtemp");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncates existing contents; open and write failures are not reported.
void WriteFile(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

LoopbackListener::LoopbackListener() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) Fail("socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, read back with getsockname below.
    a.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail("bind");
    // The backlog lets further connections queue while Run serves one at a time.
    if (::listen(listenFd_, 8) != 0) Fail("listen");
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread starts last, once the descriptor and port are set.
    thread_ = std::thread([this] { Run(); });
}

LoopbackListener::~LoopbackListener() {
    // Run checks `stop_` at least every 50 ms, so join waits about that long; a connection still
    // open is closed without further reading.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

// Connections are served in turn: the inner loop holds one until the peer closes or a read fails,
// and only then accepts the next. `connections_` grows on accept, `closed_` after close.
void LoopbackListener::Run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        while (!stop_) {
            pollfd q{fd, POLLIN, 0};
            int r = ::poll(&q, 1, 50);
            // Only a time-out keeps waiting; a poll error falls through to read, whose failure
            // ends the connection.
            if (r == 0) continue;
            char buf[4096];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                received_.append(buf, static_cast<size_t>(n));
                // The reply is copied under the lock so the write below runs without holding it.
                reply = reply_;
            }
            // Sent after every chunk read, so a message that arrives in two chunks draws two
            // replies.
            if (!reply.empty()) {
                ssize_t w = ::write(fd, reply.data(), reply.size());
                (void)w;
            }
        }
        ::close(fd);
        ++closed_;
    }
}

std::string LoopbackListener::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void LoopbackListener::SetReply(std::string reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

bool LoopbackListener::WaitForBytes(size_t n, milliseconds timeout) {
    auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        // Needs the bytes and every accepted connection closed, and at least one: 12 bytes
        // received on a still open connection keeps waiting for n = 10.
        if (Received().size() >= n && closed_ >= connections_ && connections_ > 0) return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

bool LoopbackListener::WaitForClosedConnections(int count, milliseconds timeout) {
    auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        // Counts closures over the listener's whole life, not since the call.
        if (closed_ >= count) return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

namespace {

// The capability sets of the calling thread (the system call's two 32-bit halves).
struct Capacidades {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 splits each set over two 32-bit words: capabilities 0 to 31 in the first, 32 to 63
    // in the second.
    __user_cap_data_struct data[2] = {};
};

bool LerCapacidades(Capacidades& c) { return ::syscall(SYS_capget, &c.header, c.data) == 0; }
bool GravarCapacidades(Capacidades& c) { return ::syscall(SYS_capset, &c.header, c.data) == 0; }

}  // namespace

FilePermissionsApply::FilePermissionsApply() {
    Capacidades c;
    if (!LerCapacidades(c)) throw std::system_error(errno, std::generic_category(), "capget");
    effective_[0] = c.data[0].effective;
    effective_[1] = c.data[1].effective;
    // Both capabilities are below 32, so only the first word changes; the permitted set is left as
    // is, which lets the destructor raise them again.
    c.data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (!GravarCapacidades(c)) throw std::system_error(errno, std::generic_category(), "capset");
}

FilePermissionsApply::~FilePermissionsApply() {
    // What the thread had before: never refused.
    Capacidades c;
    // Restoring works because only effective bits were cleared; failures are dropped as a
    // destructor cannot throw.
    if (!LerCapacidades(c)) return;
    c.data[0].effective = effective_[0];
    c.data[1].effective = effective_[1];
    GravarCapacidades(c);
}

bool FailRandomSourceOfThisThread(RandomSourceFault fault) {
    // A seccomp filter without the flag that spreads it to the other threads. The process makes only
    // its architecture's native calls, so the call's number alone tells getrandom; its flags are the
    // low half of its third argument (a little-endian machine's).
    const sock_filter numero = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    const sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    std::vector<sock_filter> filtro;
    if (fault == RandomSourceFault::Always) {
        // Not getrandom skips one instruction to `allow`; getrandom falls into the ENOSYS return.
        filtro = {numero, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
                  BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)), allow};
    } else {
        // Not getrandom skips three instructions to `allow`; for getrandom, JSET falls into the
        // EINVAL return when the GRND_INSECURE bit is set, otherwise skips to `allow`.
        filtro = {numero,
                  BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 3),
                  BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
                  BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, GRND_INSECURE, 0, 1),
                  BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
                  allow};
    }
    const sock_fprog programa{static_cast<unsigned short>(filtro.size()), filtro.data()};
    // Without it only a thread with CAP_SYS_ADMIN may install a filter; it too lasts as long as the thread.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    // Flags 0 leave out SECCOMP_FILTER_FLAG_TSYNC, so the filter binds only this thread and what
    // it later starts.
    return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &programa) == 0;
}

void InChild(const std::function<int()>& body, const char* noEnvironment, const char* codes) {
    // The ASSERT macros below return from InChild on failure, so the EXPECT after them runs only
    // for a normal exit.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 99 is the exit code when `body` throws.
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << noEnvironment;
    EXPECT_EQ(WEXITSTATUS(status), 0) << codes;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    // pclose as deleter waits for the command when the pointer goes; a failed popen gives an empty
    // string.
    const std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    if (!p) return out;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
    return out;
}

// Only the exact value "1" counts; "true" or "yes" do not.
bool ServicesMayBeMissing() { return Env("STATION_TEST_SKIP_SERVICES") == "1"; }

}  // namespace testsupport

namespace perif {

// The test framework finds this printer by argument-dependent lookup in namespace perif; a value
// outside the listed kinds is printed as its number.
void PrintTo(TPerifDeviceErro tipo, std::ostream* os) {
    switch (tipo) {
        case TPerifDeviceErro::TempoEsgotado: *os << "TempoEsgotado"; return;
        case TPerifDeviceErro::ConexaoEncerrada: *os << "ConexaoEncerrada"; return;
        case TPerifDeviceErro::Abertura: *os << "Abertura"; return;
        case TPerifDeviceErro::Configuracao: *os << "Configuracao"; return;
        case TPerifDeviceErro::PortaFechada: *os << "PortaFechada"; return;
        case TPerifDeviceErro::EntradaSaida: *os << "EntradaSaida"; return;
    }
    *os << static_cast<int>(tipo);
}

}  // namespace perif
