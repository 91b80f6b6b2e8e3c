#include "platform/tests/support/TestNameServer.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace testsupport {
namespace {

// The private namespaces, with the loopback interface up and the resolver pointed at it.
bool EnterPrivateNetwork() {
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    char path[] = "/tmp/resolv-conf-XXXXXX";
    const int conf = ::mkstemp(path);
    if (conf < 0) return false;
    const std::string_view text = "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
    const bool written = ::write(conf, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(conf);
    // The bind mount keeps the file for as long as the namespace lives.
    const bool mounted = written && ::mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    ::unlink(path);
    if (!mounted) return false;
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) return false;
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    lo.ifr_flags = IFF_UP;
    const bool up = ::ioctl(control, SIOCSIFFLAGS, &lo) == 0;
    ::close(control);
    return up;
}

}  // namespace

std::unique_ptr<TestNameServer> TestNameServer::Start(std::optional<Answer> answer) {
    if (!EnterPrivateNetwork()) return nullptr;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TestNameServer>(new TestNameServer(fd, std::move(answer)));
}

TestNameServer::TestNameServer(int fd, std::optional<Answer> answer)
    : fd_(fd), answer_(std::move(answer)), thread_([this] { Run(); }) {}

TestNameServer::~TestNameServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
}

void TestNameServer::Run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        unsigned char question[512];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, question, sizeof question, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 12) continue;
        // After the 12-byte header: the name as labels ending in a zero byte, its type and its class.
        size_t end = 12;
        while (end < static_cast<size_t>(n) && question[end] != 0) end += question[end] + 1u;
        end += 5;
        if (end > static_cast<size_t>(n)) continue;
        const bool address = question[end - 4] == 0 && question[end - 3] == 1;  // type A
        if (address) ++addressQuestions_;
        if (!answer_) continue;
        if (address) std::this_thread::sleep_for(answer_->delay);

        std::string reply(reinterpret_cast<const char*>(question), end);
        reply[2] = '\x81';  // an answer to a recursive question
        reply[3] = '\x80';  // recursion available, no error
        reply[6] = 0;
        reply[7] = address ? 1 : 0;  // answer records
        std::fill(reply.begin() + 8, reply.begin() + 12, '\0');
        if (address) {
            in_addr ip{};
            ::inet_pton(AF_INET, answer_->ipv4.c_str(), &ip);
            // The question's name by pointer, type A, class IN, 60 seconds, 4 bytes of address.
            reply.append("\xC0\x0C\x00\x01\x00\x01\x00\x00\x00\x3C\x00\x04", 12);
            reply.append(reinterpret_cast<const char*>(&ip), sizeof ip);
        }
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
    }
}

}  // namespace testsupport
