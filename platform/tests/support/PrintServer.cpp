/*
 * Drives a private print scheduler for tests in two ways. The job helpers each open a fresh
 * connection, build an IPP request on a queue and throw std::runtime_error when the answer is
 * refused, while queue holds go through the administrator's command-line tools. The proxy accepts
 * clients on a socket of its own and pairs each with a connection to the scheduler. One thread
 * polls them all, parses each client's bytes one by one into HTTP requests, numbers them across
 * connections and decides for each one whether it passes, is refused, cut or frozen, or has its
 * answer dropped or delayed. Answers wait in a queue on their link until they are due, and links
 * whose client is gone are removed at the end of each round.
 */
#include "platform/tests/support/PrintServer.h"

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace testsupport {

// Keeps the variable's previous value so the destructor can put it back.
PrintServerOverride::PrintServerOverride(const std::string& server) : before_(Env("CUPS_SERVER")) {
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(nullptr);  // the client reads the variable again
}

PrintServerOverride::~PrintServerOverride() {
    // An empty previous value is treated as unset, so a variable that was set but empty ends up
    // removed.
    if (before_.empty()) {
        ::unsetenv("CUPS_SERVER");
    } else {
        ::setenv("CUPS_SERVER", before_.c_str(), 1);
    }
    // The client is reset again so it takes up the restored value instead of keeping the override.
    cupsSetServer(nullptr);
}

PrintServerOfThisThread::PrintServerOfThisThread(const std::string& server) { cupsSetServer(server.c_str()); }

// Returns this thread's client to its default server.
PrintServerOfThisThread::~PrintServerOfThisThread() { cupsSetServer(nullptr); }

namespace {

// Deleters so that answers and connections are released on every path, including the throws below.
struct FreeIpp {
    void operator()(ipp_t* i) const { ippDelete(i); }
};
using Ipp = std::unique_ptr<ipp_t, FreeIpp>;

struct CloseHttp {
    void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, CloseHttp>;

// A connection of its own to the scheduler at `server`, whose waits end after a few seconds.
Http ConnectTo(const std::string& server) {
    // Blocking connect that gives up after 5000 ms; the address family is left open.
    Http http(httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000,
                           nullptr));
    if (!http) throw std::runtime_error("cannot reach the scheduler at " + server);
    // Later waits on this connection end after 5 seconds, so a scheduler that stalls makes the
    // call fail instead of hanging.
    httpSetTimeout(http.get(), 5.0, nullptr, nullptr);
    return http;
}

// Names the queue by URI and the user of this process. The caller owns the request until it is
// given to Ask, whose cupsDoRequest frees it.
ipp_t* RequestOn(ipp_op_t operation, const std::string& queue) {
    char uri[HTTP_MAX_URI] = {};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

Ipp Ask(http_t* http, ipp_t* request, const char* resource, const std::string& what) {
    Ipp answer(cupsDoRequest(http, request, resource));
    // The code counts any status above IPP_STATUS_OK_EVENTS_COMPLETE, or no answer at all, as a
    // refusal and reports it with the client's last error.
    if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw std::runtime_error(what + ": " + cupsLastErrorString());
    return answer;
}

}  // namespace

int JobWaitingForItsDocument(const std::string& server, const std::string& queue, const std::string& title) {
    const Http http = ConnectTo(server);
    ipp_t* request = RequestOn(IPP_OP_CREATE_JOB, queue);
    // Create-Job carries no document, so the job stays waiting for one.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    const Ipp answer = Ask(http.get(), request, ("/printers/" + queue).c_str(), "Create-Job on " + queue);
    ipp_attribute_t* id = ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER);
    if (!id) throw std::runtime_error("Create-Job on " + queue + ": no job-id");
    // Returns the first value of the answer's integer job-id; an answer without one throws instead
    // of returning 0.
    return ippGetInteger(id, 0);
}

void SendDocument(const std::string& server, const std::string& queue, int job, const std::string& bytes) {
    const Http http = ConnectTo(server);
    const std::string what = "Send-Document for job " + std::to_string(job);
    // The three steps run in this order on one connection: start a raw document marked as the last
    // one, stream the bytes, then finish. The first two must get HTTP continue and the last an IPP
    // success; anything else throws.
    if (cupsStartDocument(http.get(), queue.c_str(), job, "document", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE ||
        cupsFinishDocument(http.get(), queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw std::runtime_error(what + ": " + cupsLastErrorString());
}

namespace {

// The jobs on `queue` that have not ended, with their number of documents, from the scheduler's list
// (whose default is the jobs not completed).
std::vector<std::pair<int, int>> JobsAndDocuments(const std::string& server, const std::string& queue) {
    const Http http = ConnectTo(server);
    ipp_t* request = RequestOn(IPP_OP_GET_JOBS, queue);
    // Only these two attributes are requested, and the loop reads nothing else.
    static const char* const kAttributes[] = {"job-id", "number-of-documents"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kAttributes);
    const Ipp answer = Ask(http.get(), request, "/", "Get-Jobs on " + queue);
    std::vector<std::pair<int, int>> jobs;
    // The job being collected: an id of 0 means no job-id seen yet, and -1 documents means no
    // count seen.
    std::pair<int, int> job{0, -1};
    const auto end = [&] {
        // Flushes the job collected so far; a group without a job-id, such as the operation
        // attributes, is skipped.
        if (job.first > 0) jobs.push_back(job);
        job = {0, -1};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(answer.get()); a; a = ippNextAttribute(answer.get())) {
        const char* name = ippGetName(a);
        // A nameless attribute marks the boundary between two groups and closes the job before it.
        if (!name) {
            end();
        } else if (std::string_view(name) == "job-id") {
            job.first = ippGetInteger(a, 0);
        } else if (std::string_view(name) == "number-of-documents") {
            job.second = ippGetInteger(a, 0);
        }
    }
    // The last job has no boundary after it, so it is flushed here. Example: [charset, language |
    // job-id 7, documents 0 | job-id 9, documents 1] gives {7,0} and {9,1}.
    end();
    return jobs;
}

// `operation` on `job`; with `purge`, the job is also removed from the scheduler's history.
void OnJob(ipp_op_t operation, const std::string& server, const std::string& queue, int job, const std::string& what,
           bool purge = false) {
    const Http http = ConnectTo(server);
    ipp_t* request = RequestOn(operation, queue);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    if (purge) ippAddBoolean(request, IPP_TAG_OPERATION, "purge-job", 1);
    // Job operations go to the /jobs/ resource; only the status of the answer is checked.
    Ask(http.get(), request, "/jobs/", what + " " + std::to_string(job));
}

}  // namespace

std::vector<int> JobsNotEnded(const std::string& server, const std::string& queue) {
    std::vector<int> ids;
    for (const auto& [id, documents] : JobsAndDocuments(server, queue)) ids.push_back(id);
    return ids;
}

std::vector<int> JobsWaitingForTheirDocument(const std::string& server, const std::string& queue) {
    std::vector<int> ids;
    for (const auto& [id, documents] : JobsAndDocuments(server, queue))
        if (documents == 0) ids.push_back(id);
    return ids;
}

void HoldJob(const std::string& server, const std::string& queue, int job) {
    OnJob(IPP_OP_HOLD_JOB, server, queue, job, "Hold-Job");
}

void ReleaseJob(const std::string& server, const std::string& queue, int job) {
    OnJob(IPP_OP_RELEASE_JOB, server, queue, job, "Release-Job");
}

void ForgetJob(const std::string& server, const std::string& queue, int job) {
    OnJob(IPP_OP_CANCEL_JOB, server, queue, job, "Cancel-Job with purge-job", true);
}

void SetQueueHold(const std::string& queue, QueueHold hold) {
    std::string commands;
    switch (hold) {
        case QueueHold::None:
            // Lifting the hold takes both commands: the default hold for new jobs, and the release
            // of what the queue already keeps.
            commands = "lpadmin -p " + queue + " -o job-hold-until-default=no-hold && cupsenable --release " + queue;
            break;
        case QueueHold::ForGood: commands = "lpadmin -p " + queue + " -o job-hold-until-default=indefinite"; break;
        case QueueHold::UntilLater: {
            // The scheduler takes a time of day in UTC, the next one to come: twelve hours on, it never
            // comes during a test.
            const std::time_t later = std::time(nullptr) + 12 * 3600;
            std::tm utc{};
            ::gmtime_r(&later, &utc);
            char time[8];
            // Example: at 09:30 UTC the hold becomes "21:30", and its 6 bytes with the terminator
            // fit the buffer of 8.
            std::strftime(time, sizeof time, "%H:%M", &utc);
            commands = "lpadmin -p " + queue + " -o job-hold-until-default=" + time;
            break;
        }
        case QueueHold::NewJobs: commands = "cupsdisable --hold " + queue; break;
    }
    // All output is discarded; a non-zero exit of the shell, from either command joined by &&,
    // throws and names the commands.
    if (std::system((commands + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + commands);
}

namespace {

using Clock = std::chrono::steady_clock;

// errno is read when the exception is built, so Fail must be called right after the failing system
// call.
[[noreturn]] void Fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_un LocalAddress(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The path and its terminating null must both fit in sun_path, so a path of sun_path's size or
    // more is refused.
    if (path.size() >= sizeof a.sun_path) throw std::invalid_argument("socket path too long: " + path);
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

void WriteAll(int fd, std::string_view bytes) {
    // Writes can be partial, so the loop goes on after the bytes already taken.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the peer left; its side of the link closes on the next read
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void Close(int& fd) {
    // Setting -1 makes a second close harmless and tells the loop that side is gone: clients at -1
    // are erased, and schedulers at -1 are no longer polled.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Where a client's byte stream stands in the HTTP requests it carries: headers, then a body of a
// stated length or in chunks.
enum class Part { Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

}  // namespace

// One per accepted client: its own connection to the scheduler, plus parsing state that carries
// over between reads, since a request can span many reads or share one with the next.
struct PrintServiceProxy::Link {
    int client = -1;
    int scheduler = -1;  // -1 once frozen: nothing more reaches the scheduler
    bool mute = false;   // the request under way, and all after it, go unanswered
    bool dropping = false;   // the scheduler's answer to the request under way ends the link instead
    bool answering = false;  // the request under way is the proxy's to refuse
    bool cutting = false;    // the request under way is lost on the way
    int request = 0;         // the number of the request under way
    std::string recent;      // the last bytes of its body, to misspell `hidden`
    std::string dropped;     // what the scheduler answered while `dropping`, up to its final answer
    Part part = Part::Headers;
    std::string line;  // the headers, a chunk's size line or a trailer line so far
    size_t left = 0;   // bytes left of the body or chunk
    std::string bodyStart;  // the IPP request's version, operation and request id
    std::deque<std::pair<Clock::time_point, std::string>> answers;  // held back by `delay`
    bool schedulerClosed = false;

    ~Link() {
        Close(client);
        Close(scheduler);
    }
};

// socket_ is built from dir_, which the class declares before it, so the temporary directory
// exists first.
PrintServiceProxy::PrintServiceProxy(Behaviour behaviour)
    : behaviour_(std::move(behaviour)), upstream_(Env("CUPS_SERVER")), socket_((dir_ / "cups.sock").string()) {
    // The scheduler must be named by an absolute path, because the proxy reaches it only over a
    // local socket.
    if (upstream_.empty() || upstream_[0] != '/')
        throw std::invalid_argument("the proxy needs CUPS_SERVER to name the scheduler's local socket");
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) Fail("socket");
    const sockaddr_un a = LocalAddress(socket_);
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) Fail("bind " + socket_);
    // Clients that connect before the thread's first poll wait in the backlog of 16.
    if (::listen(listenFd_, 16) != 0) Fail("listen");
    // The thread starts last, once the socket listens; it alone touches links_, requests_ and
    // frozen_.
    thread_ = std::thread([this] { Run(); });
}

PrintServiceProxy::~PrintServiceProxy() {
    // The loop checks stop_ once per round, and each poll waits at most 50 ms.
    stop_ = true;
    thread_.join();
    // Links are closed only after the thread has ended, since it uses them without a lock.
    links_.clear();
    Close(listenFd_);
}

std::vector<int> PrintServiceProxy::Operations() const {
    // Copied under the lock, since the proxy thread appends as requests begin.
    std::lock_guard lock(mutex_);
    return operations_;
}

void PrintServiceProxy::Run() {
    while (!stop_) {
        // Slot 0 is the listening socket; link i takes slot 2i+1 for its client and slot 2i+2 for
        // its scheduler.
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
        for (const auto& l : links_) {
            fds.push_back({l->client, POLLIN, 0});
            // A frozen link's scheduler is -1 and asks for no events; poll ignores negative
            // descriptors, so the slots stay aligned.
            fds.push_back({l->scheduler, static_cast<short>(l->scheduler >= 0 ? POLLIN : 0), 0});
        }
        // The wait is at most 50 ms, shortened to the earliest held-back answer so that it goes
        // out on time: an answer due in 12.3 ms gives 13, one already due gives 0.
        int espera = 50;
        for (const auto& l : links_) {
            if (l->answers.empty()) continue;
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(l->answers.front().first - Clock::now());
            espera = std::clamp(static_cast<int>(ms.count()), 0, espera);
        }
        // A poll failure other than an interruption ends the loop for good.
        if (::poll(fds.data(), fds.size(), espera) < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) Accept();
        // A link that Accept has just added has no slots in this round, and the size check skips
        // it.
        for (size_t i = 0; i < links_.size() && 2 * i + 2 < fds.size(); ++i) {
            Link& l = *links_[i];
            if (fds[2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR)) FromClient(l);
            if (l.scheduler >= 0 && (fds[2 * i + 2].revents & (POLLIN | POLLHUP | POLLERR))) FromScheduler(l);
            // Release runs every round, not only when a socket is ready, so delayed answers go out
            // once they are due.
            Release(l);
        }
        // Links whose client is gone are dropped, and the Link destructor closes their scheduler
        // side.
        std::erase_if(links_, [](const auto& l) { return l->client < 0; });
    }
}

void PrintServiceProxy::Accept() {
    auto l = std::make_unique<Link>();
    l->client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (l->client < 0) return;
    if (frozen_) {
        l->mute = true;  // a stopped scheduler's backlog: accepted, never served
    } else {
        l->scheduler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un a = LocalAddress(upstream_);
        // A link whose scheduler cannot be reached is not kept; the unique_ptr closes its sockets
        // on return.
        if (l->scheduler < 0 || ::connect(l->scheduler, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return;
    }
    links_.push_back(std::move(l));
}

// Passes the client's bytes on, request by request, and counts each request as it begins.
void PrintServiceProxy::FromClient(Link& l) {
    char buf[8192];
    const ssize_t n = ::read(l.client, buf, sizeof buf);
    // End of file or an error closes the client side, and the link is erased at the end of the
    // round.
    if (n <= 0) {
        Close(l.client);
        return;
    }
    // Collects the bytes that pass, so that one write after the parse carries them all to the
    // scheduler.
    std::string out;
    const std::string& hidden = behaviour_.hidden;
    auto body = [&](char c, bool passes) {
        // The first 8 body bytes are kept. At the 4th, bytes 2 and 3 form the operation, recorded
        // under the lock: a body starting 02 00 00 05 is recorded as 5, Create-Job.
        if (l.bodyStart.size() < 8 && (l.bodyStart += c).size() == 4) {
            std::lock_guard lock(mutex_);
            operations_.push_back((static_cast<unsigned char>(l.bodyStart[2]) << 8) |
                                  static_cast<unsigned char>(l.bodyStart[3]));
        }
        // There is no misspelling without `hidden`, nor in any request other than hiddenAt when
        // hiddenAt is set.
        if (hidden.empty() || (behaviour_.hiddenAt != 0 && l.request != behaviour_.hiddenAt)) return;
        l.recent += c;
        // When the window equals `hidden`, the byte just added to `out` is replaced: with
        // "job-foo" the last 'o' goes out as 'x', and an 'x' would go out as 'y', so it always
        // differs. Only bytes that pass are changed, because otherwise out.back() would be an
        // earlier byte.
        if (passes && l.recent == hidden) out.back() = c == 'x' ? 'y' : 'x';
        // Kept one byte short of `hidden` so that the next byte completes the next comparison; the
        // window runs across chunk boundaries.
        if (l.recent.size() == hidden.size()) l.recent.erase(0, 1);
    };
    for (const char c : std::string_view(buf, static_cast<size_t>(n))) {
        // A request begins at the first header byte while the line buffer is empty; its number and
        // fate are fixed here.
        if (l.part == Part::Headers && l.line.empty()) {
            l.bodyStart.clear();
            l.recent.clear();
            // While frozen_ is set, requests are not counted: with freezeAt 3, the later requests
            // all keep number 3. With onlyThatOne, frozen_ stays false, counting goes on, and only
            // this link stays mute.
            if (frozen_ || ++requests_ == behaviour_.freezeAt) {
                l.mute = true;
                if (!behaviour_.onlyThatOne) frozen_ = true;
            } else {
                l.dropping = requests_ == behaviour_.dropAt;
                l.answering = requests_ == behaviour_.answerAt;
                l.cutting = requests_ == behaviour_.cutAt;
                if (requests_ == behaviour_.hookAt && behaviour_.hook) behaviour_.hook();
            }
            // Kept so that answers can be judged against delayFrom, and bytes against hiddenAt,
            // while the request is under way.
            l.request = requests_;
        }
        // Muted, refused and cut requests are still parsed in full, but not forwarded.
        const bool passes = !l.mute && !l.answering && !l.cutting;
        if (passes) out += c;
        switch (l.part) {
            case Part::Headers:
                l.line += c;
                if (l.line.ends_with("\r\n\r\n")) {
                    std::string h = l.line;
                    // Headers are searched in a lower-cased copy, so names match in any
                    // capitalisation.
                    std::ranges::transform(h, h.begin(), [](unsigned char x) { return std::tolower(x); });
                    l.line.clear();
                    // The scheduler never sees a withheld request, so the proxy gives the go-ahead
                    // itself; without it, a client waiting for 100 Continue would not send the
                    // body.
                    if ((l.answering || l.cutting) && h.find("expect: 100-continue") != std::string::npos)
                        WriteAll(l.client, "HTTP/1.1 100 Continue\r\n\r\n");
                    if (h.find("transfer-encoding: chunked") != std::string::npos) {
                        l.part = Part::ChunkSize;
                    } else if (const auto p = h.find("content-length:"); p != std::string::npos) {
                        // Chunked takes precedence over a length. 15 is the length of
                        // "content-length:", and strtoul skips the spaces after it; a length of 0,
                        // or none, ends the request with its headers.
                        l.left = std::strtoul(h.c_str() + p + 15, nullptr, 10);
                        if (l.left > 0) l.part = Part::Body;
                    }
                    if (l.part == Part::Headers) RequestEnded(l);
                }
                break;
            case Part::Body:
                body(c, passes);
                if (--l.left == 0) {
                    l.part = Part::Headers;
                    RequestEnded(l);
                }
                break;
            case Part::ChunkSize:
                l.line += c;
                if (l.line.ends_with("\r\n")) {
                    // The size line is hexadecimal: "1a\r\n" announces 26 bytes. A size of 0 marks
                    // the last chunk, which is followed by the trailer.
                    l.left = std::strtoul(l.line.c_str(), nullptr, 16);
                    l.line.clear();
                    l.part = l.left == 0 ? Part::Trailer : Part::ChunkData;
                }
                break;
            case Part::ChunkData:
                body(c, passes);
                if (--l.left == 0) {
                    // The CRLF that closes each chunk's data is skipped as two bytes.
                    l.left = 2;
                    l.part = Part::ChunkEnd;
                }
                break;
            case Part::ChunkEnd:
                if (--l.left == 0) l.part = Part::ChunkSize;
                break;
            case Part::Trailer:
                l.line += c;
                // An empty line ends the trailer and the request; other trailer lines are dropped.
                if (l.line == "\r\n") {
                    l.line.clear();
                    l.part = Part::Headers;
                    RequestEnded(l);
                } else if (l.line.ends_with("\r\n")) {
                    l.line.clear();
                }
                break;
        }
        if (l.client < 0) break;  // the request was cut
    }
    // Written even after a cut, so that bytes of earlier requests in the same read still arrive.
    if (l.scheduler >= 0) WriteAll(l.scheduler, out);
}

void PrintServiceProxy::FromScheduler(Link& l) {
    char buf[8192];
    const ssize_t n = ::read(l.scheduler, buf, sizeof buf);
    // At end of file only the scheduler side closes; Release closes the client once every held
    // answer has gone out.
    if (n <= 0) {
        Close(l.scheduler);
        l.schedulerClosed = true;
        return;
    }
    // On muted links, and on every link once frozen, answers are read and discarded, so the socket
    // does not stay readable.
    if (l.mute || frozen_) return;
    // The delay applies once the link's request number is at or past delayFrom, so the default 0
    // delays every answer.
    const auto due = Clock::now() + (l.request >= behaviour_.delayFrom ? behaviour_.delay : Clock::duration::zero());
    if (!l.dropping) {
        l.answers.emplace_back(due, std::string(buf, static_cast<size_t>(n)));
        return;
    }
    // The go-ahead for the body passes; the final answer is lost with the connection.
    l.dropped.append(buf, static_cast<size_t>(n));
    for (;;) {
        const auto fim = l.dropped.find("\r\n\r\n");
        if (fim == std::string::npos) return;
        // A status line starts with "HTTP/1.1", 8 bytes, so bytes 8 to 12 read " 100 " on a
        // go-ahead. Those answers are queued and the search goes on; any other status is the final
        // answer.
        if (l.dropped.size() < 13 || l.dropped.compare(8, 5, " 100 ") != 0) break;
        l.answers.emplace_back(due, l.dropped.substr(0, fim + 4));
        l.dropped.erase(0, fim + 4);
    }
    // The final answer is lost by closing both sides: the client sees the connection end, while
    // the scheduler has already done the request.
    Close(l.client);
    Close(l.scheduler);
}

namespace {

// High byte first: 0x0401 gives 0x04, then 0x01.
void Append16(std::string& s, size_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

// One attribute: its tag, a 2-byte name length, the name, a 2-byte value length, then the value.
void AppendAttribute(std::string& s, char tag, std::string_view name, std::string_view value) {
    s += tag;
    Append16(s, name.size());
    s += name;
    Append16(s, value.size());
    s += value;
}

}  // namespace

// The proxy's own refusal of the request that has just ended, under the request's id; or the end of
// the connection that carried a request lost on the way.
void PrintServiceProxy::RequestEnded(Link& l) {
    // A cut request ends the connection only now, after its last byte has been read.
    if (l.cutting) {
        l.cutting = false;
        Close(l.client);
        return;
    }
    if (!l.answering) return;
    l.answering = false;
    // An HTTP status other than 200 is sent with an empty body and no IPP answer.
    if (behaviour_.answerHttp != 200) {
        WriteAll(l.client, "HTTP/1.1 " + std::to_string(behaviour_.answerHttp) + " Refused\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    std::string ipp("\x02\x00", 2);
    Append16(ipp, static_cast<size_t>(behaviour_.answerStatus));
    // The answer takes the request id from bytes 4 to 7 of the request's body, or four zeros when
    // the body gave fewer than 8 bytes.
    ipp += l.bodyStart.size() == 8 ? l.bodyStart.substr(4) : std::string(4, '\0');
    ipp += '\x01';  // operation attributes
    AppendAttribute(ipp, '\x47', "attributes-charset", "utf-8");
    AppendAttribute(ipp, '\x48', "attributes-natural-language", "en");
    AppendAttribute(ipp, '\x41', "status-message", behaviour_.answerMessage);
    ipp += '\x03';  // end of the attributes
    WriteAll(l.client, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                           std::to_string(ipp.size()) + "\r\n\r\n" + ipp);
}

// Hands the client the scheduler's answers that are due; a link the scheduler closed ends once they
// are all delivered.
void PrintServiceProxy::Release(Link& l) {
    // Answers leave in arrival order, so one that is not yet due holds back those behind it;
    // nothing is written once the client is closed.
    while (l.client >= 0 && !l.answers.empty() && l.answers.front().first <= Clock::now()) {
        WriteAll(l.client, l.answers.front().second);
        l.answers.pop_front();
    }
    // A muted link keeps its client open even after the scheduler closes, as a stopped scheduler
    // would.
    if (l.schedulerClosed && l.answers.empty() && !l.mute) Close(l.client);
}

}  // namespace testsupport
