// The only place that speaks to CUPS. Every exchange goes over a connection of our own with the
// limits of WaitLimits.h, and the requests are built here: the client library's shortcuts (queue
// look-up, job creation) fall back to its default connection, which waits for minutes on a
// scheduler that accepts and never answers.
#include "platform/PrintQueue.h"

#include <cups/cups.h>

#include <cerrno>
#include <chrono>

#include "platform/WaitLimits.h"

namespace perif {
namespace {

using Relogio = std::chrono::steady_clock;

constexpr const char* kSemResposta = "O serviço de impressão não respondeu";

struct LiberarIpp {
    void operator()(ipp_t* i) const { ippDelete(i); }
};
using IppPtr = std::unique_ptr<ipp_t, LiberarIpp>;

// A connection to the scheduler: connected within kConexaoImpressao, and each exchange given up
// when the scheduler has not answered it within kRespostaImpressao.
class Conexao {
public:
    Conexao()
        : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             static_cast<int>(espera::kConexaoImpressao.count()), nullptr)) {
        if (!http_) {
            // A refused connection fails at once; only one that hangs meets the limit.
            if (errno == ETIMEDOUT) throw PrintQueueError(kSemResposta);
            throw PrintQueueError(std::string("Não foi possível conectar ao serviço de impressão: ") +
                                  cupsLastErrorString());
        }
        // The library asks whether to go on waiting every quarter second.
        httpSetTimeout(http_, 0.25, &Continuar, this);
    }
    ~Conexao() { Fechar(); }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // The connection for the next exchange, whose wait starts now.
    http_t* Http() {
        prazo_ = Relogio::now() + espera::kRespostaImpressao;
        expirou_ = false;
        return http_;
    }
    void Fechar() {
        if (http_) httpClose(http_);
        http_ = nullptr;
    }
    bool Expirou() const { return expirou_; }
    // Raises for a failed exchange: the scheduler's message, or that it did not answer in time.
    [[noreturn]] void Erro(const std::string& contexto) const {
        throw PrintQueueError(contexto + ": " + (expirou_ ? kSemResposta : cupsLastErrorString()));
    }

    // A request to the scheduler; the answer is null when the exchange failed (Expirou tells a
    // scheduler that did not answer).
    IppPtr Pedir(ipp_t* pedido, const char* recurso) { return IppPtr(cupsDoRequest(Http(), pedido, recurso)); }

private:
    static int Continuar(http_t*, void* conexao) {
        auto* c = static_cast<Conexao*>(conexao);
        if (Relogio::now() < c->prazo_) return 1;
        c->expirou_ = true;
        return 0;
    }

    http_t* http_;
    Relogio::time_point prazo_ = Relogio::now() + espera::kRespostaImpressao;
    bool expirou_ = false;
};

std::string UriDaFila(const std::string& fila) {
    char uri[HTTP_MAX_URI] = {};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     fila.c_str());
    return uri;
}

// Whether the scheduler knows `fila` (a printer or a class). Raises when it does not answer.
bool Existe(Conexao& c, const std::string& fila) {
    ipp_t* pedido = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, UriDaFila(fila).c_str());
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    const IppPtr resposta = c.Pedir(pedido, "/");
    if (!resposta && c.Expirou()) throw PrintQueueError(kSemResposta);
    return resposta && ippGetStatusCode(resposta.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

}  // namespace

bool FilaExiste(const std::string& fila) {
    if (fila.empty()) return false;
    try {
        Conexao c;
        return Existe(c, fila);
    } catch (const PrintQueueError&) {
        return false;
    }
}

std::string FilaPadrao() {
    try {
        Conexao c;
        const char* padrao = cupsGetDefault2(c.Http());
        return padrao ? padrao : "";
    } catch (const PrintQueueError&) {
        return "";
    }
}

// A job has a connection of its own: the document streams over it, and an unfinished job is
// abandoned by closing it and cancelling the job over a new connection.
struct RawPrintJob::Impl {
    std::string fila;
    Conexao conexao;
    int jobId = 0;
    bool finalizado = false;

    void Cancelar() noexcept {
        conexao.Fechar();
        if (jobId <= 0) return;
        try {
            Conexao outra;
            cupsCancelJob2(outra.Http(), fila.c_str(), jobId, 0);
        } catch (const PrintQueueError&) {
            // The scheduler is gone: it has no job to print either.
        }
    }
};

RawPrintJob::RawPrintJob(const std::string& fila, const std::string& titulo) : d_(std::make_unique<Impl>()) {
    d_->fila = fila;
    Conexao& c = d_->conexao;
    if (fila.empty() || !Existe(c, fila)) throw PrintQueueError("Fila de impressão não encontrada: " + fila);

    ipp_t* pedido = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, UriDaFila(fila).c_str());
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, titulo.c_str());
    const IppPtr resposta = c.Pedir(pedido, ("/printers/" + fila).c_str());
    if (ipp_attribute_t* id = resposta ? ippFindAttribute(resposta.get(), "job-id", IPP_TAG_INTEGER) : nullptr)
        d_->jobId = ippGetInteger(id, 0);
    if (d_->jobId <= 0 || ippGetStatusCode(resposta.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        c.Erro("Não foi possível criar o trabalho de impressão na fila " + fila);

    // Raw: the scheduler hands the bytes to the printer without any filter.
    if (cupsStartDocument(c.Http(), fila.c_str(), d_->jobId, titulo.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        const std::string erro = c.Expirou() ? kSemResposta : cupsLastErrorString();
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
    if (cupsWriteRequestData(d_->conexao.Http(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
        d_->conexao.Erro("Erro ao enviar dados para a fila " + d_->fila);
}

void RawPrintJob::Finalizar() {
    if (d_->finalizado) return;
    if (cupsFinishDocument(d_->conexao.Http(), d_->fila.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        d_->conexao.Erro("Erro ao finalizar o trabalho na fila " + d_->fila);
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
