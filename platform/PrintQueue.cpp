// The only place that speaks to CUPS. Every exchange goes over a connection of our own whose waits
// all end at one deadline (WaitLimits.h), and the requests are built here: the client library's
// shortcuts (queue look-up, job creation, cancelling) fall back to its default connection, which
// waits for minutes on a scheduler that accepts and never answers, or report the status of an
// earlier request when the last one got no answer.
#include "platform/PrintQueue.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/WaitLimits.h"

namespace perif {
namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kSemResposta = "O serviço de impressão não respondeu";

// Before sending a request's body the client library waits up to a second for the scheduler's
// go-ahead, without asking whether to go on. A request is not begun with less than that left, so
// that the deadline holds.
constexpr milliseconds kEsperaPeloAval{1000};

struct LiberarIpp {
    void operator()(ipp_t* i) const { ippDelete(i); }
};
using IppPtr = std::unique_ptr<ipp_t, LiberarIpp>;

bool Aceito(const IppPtr& resposta) { return ippGetStatusCode(resposta.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// A connection to the scheduler on which every wait (connecting, sending, each answer) ends at one
// deadline. A failed step raises PrintQueueError: what was being done, then why.
class Conexao {
public:
    explicit Conexao(Relogio::time_point prazo) : prazo_(prazo) {
        const auto resta = std::chrono::duration_cast<milliseconds>(prazo_ - Relogio::now()).count();
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             static_cast<int>(std::max<long long>(resta, 1)), nullptr);
        if (!http_) {
            // A refused connection fails at once; only one that hangs meets the deadline.
            if (errno == ETIMEDOUT || Expirou()) throw PrintQueueError(kSemResposta);
            throw PrintQueueError(std::string("Não foi possível conectar ao serviço de impressão: ") +
                                  cupsLastErrorString());
        }
        // The library asks whether to go on waiting every quarter second.
        httpSetTimeout(http_, 0.25, &Continuar, this);
    }
    ~Conexao() { Fechar(); }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    void Fechar() {
        if (http_) httpClose(http_);
        http_ = nullptr;
    }

    // The scheduler's answer to `pedido`, refusals included; raises when none came.
    IppPtr Pedir(ipp_t* pedido, const std::string& recurso, const std::string& contexto) {
        IppPtr p(pedido);
        http_t* http = ParaPedido(contexto);
        IppPtr resposta(cupsDoRequest(http, p.release(), recurso.c_str()));
        if (!resposta) Falha(contexto);
        return resposta;
    }
    // A request that must be accepted.
    IppPtr Exigir(ipp_t* pedido, const std::string& recurso, const std::string& contexto) {
        IppPtr resposta = Pedir(pedido, recurso, contexto);
        if (!Aceito(resposta)) throw PrintQueueError(contexto + ": " + cupsLastErrorString());
        return resposta;
    }

    // The document of job `id`, sent in pieces: begun, written, then ended with the scheduler's
    // acceptance of the whole.
    void IniciarDocumento(const std::string& fila, int id, const std::string& titulo, const std::string& contexto) {
        // Raw: the scheduler hands the bytes to the printer without any filter.
        if (cupsStartDocument(ParaPedido(contexto), fila.c_str(), id, titulo.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE)
            Falha(contexto);
    }
    void EscreverDocumento(std::string_view bytes, const std::string& contexto) {
        if (cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) Falha(contexto);
    }
    void TerminarDocumento(const std::string& fila, const std::string& contexto) {
        const IppPtr resposta(cupsGetResponse(http_, ("/printers/" + fila).c_str()));
        if (!resposta) Falha(contexto);
        if (!Aceito(resposta)) throw PrintQueueError(contexto + ": " + cupsLastErrorString());
    }

    // The connection for the next request; raises when too little is left of the deadline to begin it.
    http_t* ParaPedido(const std::string& contexto) {
        if (prazo_ - Relogio::now() < kEsperaPeloAval) {
            expirou_ = true;
            Falha(contexto);
        }
        return http_;
    }
    bool Expirou() const { return expirou_ || Relogio::now() >= prazo_; }

private:
    [[noreturn]] void Falha(const std::string& contexto) const {
        throw PrintQueueError(contexto.empty() ? Causa() : contexto + ": " + Causa());
    }

    // Why the last step failed. The library keeps the status of the last request it got an answer to,
    // so a step that got none is told by the deadline or the connection's own error.
    std::string Causa() const {
        if (Expirou()) return kSemResposta;
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return cupsLastErrorString();
        const int erro = httpError(http_);
        return std::strerror(erro != 0 ? erro : EIO);
    }

    static int Continuar(http_t*, void* conexao) {
        auto* c = static_cast<Conexao*>(conexao);
        if (Relogio::now() < c->prazo_) return 1;
        c->expirou_ = true;
        return 0;
    }

    Relogio::time_point prazo_;
    http_t* http_ = nullptr;
    bool expirou_ = false;
};

Relogio::time_point PrazoDoTrabalho() { return Relogio::now() + espera::kTrabalhoImpressao; }

std::string UriDaFila(const std::string& fila) {
    char uri[HTTP_MAX_URI] = {};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     fila.c_str());
    return uri;
}

ipp_t* PedidoNaFila(ipp_op_t operacao, const std::string& fila) {
    ipp_t* pedido = ippNewRequest(operacao);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, UriDaFila(fila).c_str());
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return pedido;
}

// Whether the scheduler knows `fila` (a printer or a class).
bool Existe(Conexao& c, const std::string& fila) {
    ipp_t* pedido = PedidoNaFila(IPP_OP_GET_PRINTER_ATTRIBUTES, fila);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    return Aceito(c.Pedir(pedido, "/", "Erro ao consultar a fila " + fila));
}

// Cancels job `id` over a connection of its own, within its own limit. Returns why the scheduler may
// still hold the job; "" when it holds it no more (cancelled now, or unknown to it).
std::string CancelarTrabalho(const std::string& fila, int id) {
    try {
        Conexao c(Relogio::now() + espera::kCancelamentoImpressao);
        ipp_t* pedido = PedidoNaFila(IPP_OP_CANCEL_JOB, fila);
        ippAddInteger(pedido, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        const IppPtr resposta = c.Pedir(pedido, "/jobs/", "");
        if (Aceito(resposta) || ippGetStatusCode(resposta.get()) == IPP_STATUS_ERROR_NOT_FOUND) return "";
        return cupsLastErrorString();
    } catch (const PrintQueueError& e) {
        return e.what();
    }
}

}  // namespace

bool FilaExiste(const std::string& fila) {
    if (fila.empty()) return false;
    Conexao c(PrazoDoTrabalho());
    return Existe(c, fila);
}

std::string FilaPadrao() {
    Conexao c(PrazoDoTrabalho());
    // The library also honours the user's own choice (LPDEST, PRINTER, lpoptions) before asking.
    const char* padrao = cupsGetDefault2(c.ParaPedido("Erro ao consultar a fila padrão"));
    if (!padrao && c.Expirou()) throw PrintQueueError(std::string("Erro ao consultar a fila padrão: ") + kSemResposta);
    return padrao ? padrao : "";
}

// A job has a connection of its own, with the job's deadline: the document streams over it. A job
// that fails or is abandoned before the scheduler accepted it whole is cancelled, so that nothing
// half-sent is printed.
struct RawPrintJob::Impl {
    enum class Estado { Aberto, Finalizado, Cancelado };

    explicit Impl(std::string f) : fila(std::move(f)), conexao(PrazoDoTrabalho()) {}
    ~Impl() {
        if (estado != Estado::Aberto) return;
        try {
            Cancelar();
        } catch (const std::exception&) {
            // Nothing to tell here: an abandoned job was never reported as printed.
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Why the scheduler may still hold the job; "" when it holds it no more.
    std::string Cancelar() {
        estado = Estado::Cancelado;
        conexao.Fechar();
        return jobId > 0 ? CancelarTrabalho(fila, jobId) : "";
    }

    // Runs one step of the job; when it fails the job is cancelled, and the error says so when the
    // cancel did not get through and the job was left in the queue.
    template <class F>
    void Passo(F&& passo) {
        try {
            passo();
        } catch (const PrintQueueError& e) {
            const std::string restou = Cancelar();
            if (restou.empty()) throw;
            throw PrintQueueError(std::string(e.what()) + "; o trabalho " + std::to_string(jobId) + " da fila " +
                                  fila + " não foi cancelado: " + restou);
        }
    }

    std::string fila;
    Conexao conexao;
    int jobId = 0;
    Estado estado = Estado::Aberto;
};

RawPrintJob::RawPrintJob(const std::string& fila, const std::string& titulo)
    : d_(std::make_unique<Impl>(fila)) {
    Conexao& c = d_->conexao;
    if (fila.empty() || !Existe(c, fila)) throw PrintQueueError("Fila de impressão não encontrada: " + fila);

    d_->Passo([&] {
        ipp_t* pedido = PedidoNaFila(IPP_OP_CREATE_JOB, fila);
        ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, titulo.c_str());
        const std::string contexto = "Não foi possível criar o trabalho de impressão na fila " + fila;
        const IppPtr resposta = c.Exigir(pedido, "/printers/" + fila, contexto);
        ipp_attribute_t* id = ippFindAttribute(resposta.get(), "job-id", IPP_TAG_INTEGER);
        d_->jobId = id ? ippGetInteger(id, 0) : 0;
        if (d_->jobId <= 0) throw PrintQueueError(contexto + ": o serviço de impressão não informou o trabalho");
        c.IniciarDocumento(fila, d_->jobId, titulo, "Não foi possível iniciar o documento na fila " + fila);
    });
}

RawPrintJob::~RawPrintJob() = default;

void RawPrintJob::Escrever(std::string_view bytes) {
    if (d_->estado == Impl::Estado::Finalizado) throw PrintQueueError("O trabalho de impressão já foi finalizado");
    if (d_->estado == Impl::Estado::Cancelado) throw PrintQueueError("O trabalho de impressão foi cancelado");
    if (bytes.empty()) return;
    d_->Passo([&] { d_->conexao.EscreverDocumento(bytes, "Erro ao enviar dados para a fila " + d_->fila); });
}

void RawPrintJob::Finalizar() {
    if (d_->estado == Impl::Estado::Finalizado) return;
    if (d_->estado == Impl::Estado::Cancelado) throw PrintQueueError("O trabalho de impressão foi cancelado");
    d_->Passo([&] { d_->conexao.TerminarDocumento(d_->fila, "Erro ao finalizar o trabalho na fila " + d_->fila); });
    d_->estado = Impl::Estado::Finalizado;
}

int RawPrintJob::JobId() const { return d_->jobId; }

int ImprimirRaw(const std::string& fila, const std::string& titulo, std::string_view dados) {
    RawPrintJob job(fila, titulo);
    job.Escrever(dados);
    job.Finalizar();
    return job.JobId();
}

}  // namespace perif
