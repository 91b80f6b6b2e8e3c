// Raw jobs on a print queue (CUPS). The bytes reach the printer unchanged: the job is sent in the raw
// format, so NUL and bytes above 127 pass untouched. CUPS is reached as its client library finds it
// (CUPS_SERVER names a private scheduler in tests).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace perif {

class PrintQueueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A job whose whole document went, but whose fate the print service did not tell in time: it may
// still print. Unlike the other errors, the receipt is not known to be lost.
class PrintJobUncertain : public PrintQueueError {
public:
    using PrintQueueError::PrintQueueError;
};

// Each call below waits espera::kTrabalhoImpressao at most in all, and raises PrintQueueError when
// the print service cannot be reached, does not answer within it, or refuses.

// True when the scheduler knows a queue of that name, false when it says it has none.
bool FilaExiste(const std::string& fila);
// The scheduler's default queue, "" when there is none.
std::string FilaPadrao();

// One raw document on a queue, step by step as a spooler job goes: open the queue, start the document,
// write, finish. The steps share one deadline, from the queue's look-up to the scheduler's acceptance
// of the whole document. Every step raises PrintQueueError with the scheduler's reason, its silence
// or the connection it closed without answering, when it fails. A job that fails, or is destroyed
// before `Finalizar`, is cancelled (within espera::kCancelamentoImpressao), so nothing half-written
// is printed; so is the empty job that a creation without an answer may have left, found by the
// identifier that each job carries (job-uuid) whatever its state, as another client of the same user
// may have a job of the same name waiting for its document. A job the scheduler does not tell apart
// that way is never cancelled: the error names the empty jobs of that name that may be it. The error
// says when a cancel did not get through. The identifier's random bytes come from the kernel; when it
// cannot give them the job fails at once, with PrintQueueError.
//
// A job that the scheduler holds back (the queue's default hold, a hold put on the job, any other it
// applies) is cancelled, so that it is not printed later, whichever way the station learns of it: from
// the document's answer, or from the scheduler asked after that answer was lost. Without asking, the
// station knows only of a hold that outlives the document: the queue's, from its look-up, or one that
// the answer to the job's creation says was asked for; a job held only on its creation (a queue that
// holds new jobs) is released by its document, and is asked about like any other. A job cancelled so
// raises PrintQueueError saying "foi retido". A hold that ends by itself (any but "indefinite") may end
// first: a cancel the scheduler refuses, or answers with a job it does not know (one that keeps no job
// history forgets a printed job), is asked about: it leaves a printed receipt when the scheduler tells
// that the job printed, or is printing, with a note saying that the hold ended, and raises
// PrintJobUncertain when the scheduler cannot tell. Only a hold for good that the cancel may have
// left in place is named in the PrintQueueError as a job that may be left held.
class RawPrintJob {
public:
    RawPrintJob(const std::string& fila, const std::string& titulo);  // queue must exist
    ~RawPrintJob();
    RawPrintJob(const RawPrintJob&) = delete;
    RawPrintJob& operator=(const RawPrintJob&) = delete;

    void Escrever(std::string_view bytes);
    // Ends the document; the job is then the scheduler's, unless its answer says that the job was
    // cancelled or aborted meanwhile (someone else cancelled it), or is held back (above). When the
    // answer to the whole document is lost (late, or the connection closed), the scheduler is asked,
    // within the cancel's limit, what became of the job, unless it is known to be held: one it prints,
    // has printed or keeps in its queue is printed, and the note returned says so for the log ("" when
    // the answer came and told of no hold); any other raises. One whose fate cannot be learnt in time
    // raises PrintJobUncertain, saying that it may still print.
    std::string Finalizar();
    int JobId() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The whole job in one call; a job printed without its last answer counts as printed.
int ImprimirRaw(const std::string& fila, const std::string& titulo, std::string_view dados);

}  // namespace perif
