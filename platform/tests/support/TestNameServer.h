// A name server of the test's own, for look-ups that must meet a slow or silent one: it listens on
// 127.0.0.1:53 of a private network namespace that the calling process enters for good, with a
// private mount namespace whose resolver configuration names it alone and gives it 30 seconds to
// answer, in one attempt. Only a child process (InChild) may start one.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace testsupport {

class TestNameServer {
public:
    // How the server answers a question for a name's IPv4 address: with `ipv4` after `delay`.
    // Questions of other kinds are answered at once, with no address.
    struct Answer {
        std::string ipv4;
        std::chrono::milliseconds delay{0};
    };

    // Enters the namespaces and starts the server; without `answer` it takes every question and
    // never answers. Null when this machine gives no private namespaces (the case is then skipped).
    static std::unique_ptr<TestNameServer> Start(std::optional<Answer> answer = std::nullopt);

    ~TestNameServer();
    TestNameServer(const TestNameServer&) = delete;
    TestNameServer& operator=(const TestNameServer&) = delete;

    // Questions for an IPv4 address received so far: one per look-up of a name.
    int AddressQuestions() const { return addressQuestions_.load(); }

private:
    TestNameServer(int fd, std::optional<Answer> answer);
    void Run();

    int fd_;
    std::optional<Answer> answer_;
    std::atomic<bool> stop_{false};
    std::atomic<int> addressQuestions_{0};
    std::thread thread_;
};

}  // namespace testsupport
