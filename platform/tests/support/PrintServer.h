// The print service as tests need it: the client of this process pointed at another scheduler, and
// a scheduler that answers late or stops answering in the middle of a job.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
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

// Points the print-service client of the calling thread alone at another scheduler for as long as
// the object lives (the client keeps its server per thread): two print paths of one process, each
// through a scheduler of its own, without touching the environment they share.
class PrintServerOfThisThread {
public:
    explicit PrintServerOfThisThread(const std::string& server);
    ~PrintServerOfThisThread();
    PrintServerOfThisThread(const PrintServerOfThisThread&) = delete;
    PrintServerOfThisThread& operator=(const PrintServerOfThisThread&) = delete;
};

// Another client's job on `queue` of the scheduler at `server` (a CUPS_SERVER value), of the user of
// this process, named `title`: created, and waiting for its document until SendDocument. Returns its
// id; raises std::runtime_error when the scheduler refuses.
int JobWaitingForItsDocument(const std::string& server, const std::string& queue, const std::string& title);
void SendDocument(const std::string& server, const std::string& queue, int job, const std::string& bytes);
// The jobs on `queue` that have not ended (pending, held, printing or stopped), by id; and those of
// them that still wait for their document, held back or not.
std::vector<int> JobsNotEnded(const std::string& server, const std::string& queue);
std::vector<int> JobsWaitingForTheirDocument(const std::string& server, const std::string& queue);
// Holds `job` back (Hold-Job), as an operator does, or releases it (Release-Job).
void HoldJob(const std::string& server, const std::string& queue, int job);
void ReleaseJob(const std::string& server, const std::string& queue, int job);
// Cancels `job` and removes it from the scheduler's history (purge-job), as a scheduler that keeps no
// job history forgets a job once it ends: afterwards it knows no job of that id.
void ForgetJob(const std::string& server, const std::string& queue, int job);

// How a queue holds the jobs sent to it, as its administrator sets it.
enum class QueueHold {
    None,
    ForGood,     // every job, until someone releases it (job-hold-until-default=indefinite)
    UntilLater,  // every job, until a time of day some hours away: a hold that ends by itself
    NewJobs,     // new jobs, until their document is whole (cupsdisable --hold); the queue still prints
};
// Sets the hold of `queue` on the scheduler that CUPS_SERVER names, with the administrator's
// commands; None lifts both kinds, releasing what a queue holding new jobs keeps. Raises
// std::runtime_error when a command fails.
void SetQueueHold(const std::string& queue, QueueHold hold);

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
// HTTP status `answerHttp` when that is not 200. Request `cutAt` is lost on the way: it never reaches
// the scheduler, and the proxy closes the client's connection once it has come whole. With
// `delayFrom`, only the answers to that request and the later ones are late. Before request `hookAt`
// passes on, the proxy runs `hook` on its own thread (which must not use the proxy). The attribute
// named `hidden` is misspelt in every request that passes (its last letter changed), so the scheduler
// neither keeps it nor reports it, as one that does not know it; with `hiddenAt`, in that request only.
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
        int cutAt = 0;      // 0: never
        int delayFrom = 0;  // 0: every answer is late
        int hookAt = 0;     // 0: never
        std::function<void()> hook{};
        std::string hidden{};
        int hiddenAt = 0;  // 0: every request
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
