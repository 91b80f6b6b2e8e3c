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

// True when the scheduler knows a queue of that name.
bool FilaExiste(const std::string& fila);
// The scheduler's default queue, "" when there is none.
std::string FilaPadrao();

// One raw document on a queue, step by step as a spooler job goes: open the queue, start the document,
// write, finish. Every step raises PrintQueueError with the scheduler's message when it fails; a job
// destroyed before `Finalizar` is cancelled, so nothing half-written is printed.
class RawPrintJob {
public:
    RawPrintJob(const std::string& fila, const std::string& titulo);  // queue must exist
    ~RawPrintJob();
    RawPrintJob(const RawPrintJob&) = delete;
    RawPrintJob& operator=(const RawPrintJob&) = delete;

    void Escrever(std::string_view bytes);
    void Finalizar();  // ends the document; the job is then the scheduler's
    int JobId() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The whole job in one call.
int ImprimirRaw(const std::string& fila, const std::string& titulo, std::string_view dados);

}  // namespace perif
