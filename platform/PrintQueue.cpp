// The only place that speaks to CUPS.
#include "platform/PrintQueue.h"

#include <cups/cups.h>

namespace perif {
namespace {

[[noreturn]] void ErroCups(const std::string& contexto) {
    throw PrintQueueError(contexto + ": " + cupsLastErrorString());
}

// The scheduler's entry for `fila` (the default queue for nullptr), or none.
struct Destino {
    explicit Destino(const char* fila) : dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, fila, nullptr)) {}
    ~Destino() {
        if (dest) cupsFreeDests(1, dest);
    }
    Destino(const Destino&) = delete;
    Destino& operator=(const Destino&) = delete;
    cups_dest_t* dest;
};

}  // namespace

bool FilaExiste(const std::string& fila) {
    if (fila.empty()) return false;
    return Destino(fila.c_str()).dest != nullptr;
}

std::string FilaPadrao() {
    Destino d(nullptr);
    return d.dest && d.dest->name ? d.dest->name : "";
}

// A job has a connection of its own: the document streams over it, and an unfinished job is
// abandoned by closing it, which leaves the shared connection free to cancel the job.
struct RawPrintJob::Impl {
    std::string fila;
    http_t* http = nullptr;
    int jobId = 0;
    bool finalizado = false;

    ~Impl() {
        if (http) httpClose(http);
    }

    void Cancelar() {
        if (http) {
            httpClose(http);
            http = nullptr;
        }
        if (jobId > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.c_str(), jobId, 0);
    }
};

RawPrintJob::RawPrintJob(const std::string& fila, const std::string& titulo) : d_(std::make_unique<Impl>()) {
    d_->fila = fila;
    if (!FilaExiste(fila)) throw PrintQueueError("Fila de impressão não encontrada: " + fila);
    d_->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!d_->http) ErroCups("Não foi possível conectar ao serviço de impressão");
    d_->jobId = cupsCreateJob(d_->http, fila.c_str(), titulo.c_str(), 0, nullptr);
    if (d_->jobId == 0) ErroCups("Não foi possível criar o trabalho de impressão na fila " + fila);
    // Raw: the scheduler hands the bytes to the printer without any filter.
    if (cupsStartDocument(d_->http, fila.c_str(), d_->jobId, titulo.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        std::string erro = cupsLastErrorString();
        d_->Cancelar();
        throw PrintQueueError("Não foi possível iniciar o documento na fila " + fila + ": " + erro);
    }
}

RawPrintJob::~RawPrintJob() {
    if (!d_->finalizado) d_->Cancelar();
}

void RawPrintJob::Escrever(std::string_view bytes) {
    if (d_->finalizado) throw PrintQueueError("O trabalho de impressão já foi finalizado");
    if (bytes.empty()) return;
    if (cupsWriteRequestData(d_->http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
        ErroCups("Erro ao enviar dados para a fila " + d_->fila);
}

void RawPrintJob::Finalizar() {
    if (d_->finalizado) return;
    if (cupsFinishDocument(d_->http, d_->fila.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        ErroCups("Erro ao finalizar o trabalho na fila " + d_->fila);
    d_->finalizado = true;
}

int RawPrintJob::JobId() const { return d_->jobId; }

int ImprimirRaw(const std::string& fila, const std::string& titulo, std::string_view dados) {
    RawPrintJob job(fila, titulo);
    job.Escrever(dados);
    job.Finalizar();
    return job.JobId();
}

}  // namespace perif
