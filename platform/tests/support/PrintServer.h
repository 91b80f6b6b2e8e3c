// The print service as tests need it: the client of this process pointed at another scheduler, and
// a scheduler that answers late or stops answering in the middle of a job.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/support/TestSupport.h"

namespace testsupport {

// Points the print-service client of this process at another scheduler (CUPS_SERVER) for as long as
// the object lives, then back where it was.
class PrintServerOverride {
public:
    explicit PrintServerOverride(const std::string& server);
    ~PrintServerOverride();
    PrintServerOverride(const PrintServerOverride&) = delete;
    PrintServerOverride& operator=(const PrintServerOverride&) = delete;

private:
    std::string before_;
};

// IPP operations as the proxy below records them.
inline constexpr int kIppCreateJob = 0x05;
inline constexpr int kIppSendDocument = 0x06;
inline constexpr int kIppCancelJob = 0x08;
inline constexpr int kIppGetPrinterAttributes = 0x0B;

// IPP status codes with which a scheduler refuses a request.
inline constexpr int kIppForbidden = 0x0401;
inline constexpr int kIppNotFound = 0x0406;
inline constexpr int kIppServiceUnavailable = 0x0502;
inline constexpr int kIppBusy = 0x0507;

// A proxy on a local socket of its own in front of the private scheduler (the CUPS_SERVER socket
// when it is built), forwarding request by request. Requests are counted over all connections,
// from 1. From request `freezeAt` on, the proxy reads what clients send and answers nothing, as a
// scheduler stopped with SIGSTOP does; with `onlyThatOne`, only that request is lost and later
// connections pass again (so a cancel can reach the scheduler). `delay` holds back every answer of
// the scheduler that long: a slow scheduler that answers. Request `dropAt` reaches the scheduler
// whole, but the proxy closes the client's connection when the scheduler answers it: the answer is
// lost, what the request did is done. Request `answerAt` never reaches the scheduler: the proxy
// refuses it itself with the IPP status `answerStatus` and the reason `answerMessage`, or with the
// HTTP status `answerHttp` when that is not 200.
class PrintServiceProxy {
public:
    struct Behaviour {
        int freezeAt = 0;  // 0: never
        bool onlyThatOne = false;
        std::chrono::milliseconds delay{0};
        int dropAt = 0;    // 0: never
        int answerAt = 0;  // 0: never
        int answerStatus = 0;
        std::string answerMessage{};
        int answerHttp = 200;
    };

    explicit PrintServiceProxy(Behaviour behaviour);
    ~PrintServiceProxy();
    PrintServiceProxy(const PrintServiceProxy&) = delete;
    PrintServiceProxy& operator=(const PrintServiceProxy&) = delete;

    // The value of CUPS_SERVER that reaches the scheduler through the proxy.
    const std::string& Server() const { return socket_; }
    // The IPP operation of each request seen, in order (frozen ones included).
    std::vector<int> Operations() const;

private:
    struct Link;
    void Run();
    void Accept();
    void FromClient(Link& l);
    void FromScheduler(Link& l);
    void Release(Link& l);
    void RequestEnded(Link& l);

    Behaviour behaviour_;
    std::string upstream_;
    TempDir dir_;
    std::string socket_;
    int listenFd_ = -1;
    std::vector<std::unique_ptr<Link>> links_;  // the proxy's thread only
    int requests_ = 0;                          // the proxy's thread only
    bool frozen_ = false;                       // the proxy's thread only
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<int> operations_;
    std::thread thread_;
};

}  // namespace testsupport
