// The only place that speaks to CUPS. Every exchange goes over a connection of our own whose waits
// all end at one deadline (WaitLimits.h), and the requests are built here: the client library's
// shortcuts (queue look-up, job creation, cancelling) fall back to its default connection, which
// waits for minutes on a scheduler that accepts and never answers, or report the status of an
// earlier request when the last one got no answer.
#include "platform/PrintQueue.h"

#include <cups/cups.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/WaitLimits.h"

namespace perif {
namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kSemResposta = "O serviço de impressão não respondeu";
constexpr const char* kConexaoFechada = "O serviço de impressão fechou a conexão sem responder";

// Before sending a request's body the client library waits up to a second for the scheduler's
// go-ahead, without asking whether to go on. A request is not begun with less than that left, so
// that the deadline holds.
constexpr milliseconds kEsperaPeloAval{1000};

struct LiberarIpp {
    void operator()(ipp_t* i) const { ippDelete(i); }
};
using IppPtr = std::unique_ptr<ipp_t, LiberarIpp>;

bool Aceito(const IppPtr& resposta) { return ippGetStatusCode(resposta.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// The scheduler's own reason for a refusal, read from its answer: the library's "last error" may be
// an earlier request's.
std::string Razao(const IppPtr& resposta) {
    ipp_attribute_t* m = ippFindAttribute(resposta.get(), "status-message", IPP_TAG_TEXT);
    const char* texto = m ? ippGetString(m, 0, nullptr) : nullptr;
    return texto ? texto : ippErrorString(ippGetStatusCode(resposta.get()));
}

// A request whose answer never came (the deadline passed, or the connection ended first): what it
// did is unknown, unlike a refusal.
class SemResposta : public PrintQueueError {
public:
    using PrintQueueError::PrintQueueError;
};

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

    // The scheduler's answer to `pedido`, refusals included; raises when none came. `enviado` tells
    // whether the request was begun, and so may have been carried out.
    IppPtr Pedir(ipp_t* pedido, const std::string& recurso, const std::string& contexto, bool* enviado = nullptr) {
        IppPtr p(pedido);
        http_t* http = ParaPedido(contexto);
        if (enviado) *enviado = true;
        IppPtr resposta(cupsDoRequest(http, p.release(), recurso.c_str()));
        if (!resposta) Falha(contexto);
        return resposta;
    }
    // A request that must be accepted.
    IppPtr Exigir(ipp_t* pedido, const std::string& recurso, const std::string& contexto, bool* enviado = nullptr) {
        IppPtr resposta = Pedir(pedido, recurso, contexto, enviado);
        if (!Aceito(resposta)) throw PrintQueueError(contexto + ": " + Razao(resposta));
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
    IppPtr TerminarDocumento(const std::string& fila, const std::string& contexto) {
        IppPtr resposta(cupsGetResponse(http_, ("/printers/" + fila).c_str()));
        if (!resposta) Falha(contexto);
        if (!Aceito(resposta)) throw PrintQueueError(contexto + ": " + Razao(resposta));
        return resposta;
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
    // A step that got no IPP answer: refused at the HTTP level (forbidden, unavailable, ...), or left
    // without an answer.
    [[noreturn]] void Falha(const std::string& contexto) const {
        const std::string texto = contexto.empty() ? Causa() : contexto + ": " + Causa();
        if (!Expirou() && httpGetStatus(http_) >= HTTP_STATUS_BAD_REQUEST) throw PrintQueueError(texto);
        throw SemResposta(texto);
    }

    // Why the last step failed. The library keeps the status of the last request it got an answer to
    // (or "Success"), so a step that got none is told by the deadline, the HTTP status of this one, or
    // the connection's own error.
    std::string Causa() const {
        if (Expirou()) return kSemResposta;
        const http_status_t status = httpGetStatus(http_);
        if (status >= HTTP_STATUS_BAD_REQUEST) return httpStatus(status);
        const int erro = httpError(http_);
        if (erro == 0 || erro == EPIPE || erro == ECONNRESET) return kConexaoFechada;
        return std::strerror(erro);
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

// What the queue's look-up tells the job made on it.
struct Consulta {
    int relogio = 0;       // the scheduler's clock (seconds since 1970, as it dates its jobs); 0: not told
    std::string retencao;  // the queue's hold on every job (job-hold-until-default); "" for none

    // Every job waits there, document and all, until its hold ends or someone releases it.
    bool Retem() const { return !retencao.empty(); }
};

// Whether the scheduler knows `fila` (a printer or a class). Only its "not found" is a missing queue;
// any other refusal raises with its reason.
bool Existe(Conexao& c, const std::string& fila, Consulta* consulta = nullptr) {
    ipp_t* pedido = PedidoNaFila(IPP_OP_GET_PRINTER_ATTRIBUTES, fila);
    static const char* const kAtributos[] = {"printer-name", "printer-up-time", "job-hold-until-default"};
    ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kAtributos);
    const std::string contexto = "Erro ao consultar a fila " + fila;
    const IppPtr resposta = c.Pedir(pedido, "/", contexto);
    if (ippGetStatusCode(resposta.get()) == IPP_STATUS_ERROR_NOT_FOUND) return false;
    if (!Aceito(resposta)) throw PrintQueueError(contexto + ": " + Razao(resposta));
    if (consulta) {
        ipp_attribute_t* a = ippFindAttribute(resposta.get(), "printer-up-time", IPP_TAG_INTEGER);
        consulta->relogio = a ? ippGetInteger(a, 0) : 0;
        ipp_attribute_t* h = ippFindAttribute(resposta.get(), "job-hold-until-default", IPP_TAG_ZERO);
        const char* retencao = h ? ippGetString(h, 0, nullptr) : nullptr;
        consulta->retencao = retencao && std::string_view(retencao) != "no-hold" ? retencao : "";
    }
    return true;
}

std::string Trabalho(const std::string& fila, int id) { return "trabalho " + std::to_string(id) + " da fila " + fila; }

std::string NaoFoiImpresso(const std::string& fila, int id, const std::string& porque) {
    return "o " + Trabalho(fila, id) + " não foi impresso" + (porque.empty() ? "" : ": " + porque);
}

// Two notes of the log as one.
std::string Juntar(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return a + b;
    return a + "; " + b;
}

// A job's own identifier (job-uuid), which the scheduler keeps with the job and reports back: the
// only mark that tells a job from another client's of the same user and name. A version 4 UUID of
// the kernel's random bytes, so that no two receipts share one. The kernel's source is asked
// directly, never waited for: a receipt is not held up by it, and its failure is the job's. The
// identifier must be unique, not secret, so the source that is ready from boot on serves (kernels
// before 5.6 lack it and wait for nothing either, but fail until their pool is ready).
std::string IdentificadorNovo() {
    std::array<unsigned char, 16> b{};
    unsigned int fonte = GRND_INSECURE;
    for (size_t lidos = 0; lidos < b.size();) {
        const ssize_t n = ::getrandom(b.data() + lidos, b.size() - lidos, fonte);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EINVAL && fonte == GRND_INSECURE) {
            fonte = GRND_NONBLOCK;
            continue;
        }
        if (n < 0)
            throw PrintQueueError(std::string("Não foi possível gerar o identificador do trabalho de impressão: ") +
                                  std::strerror(errno));
        lidos += static_cast<size_t>(n);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char texto[64];
    std::snprintf(texto, sizeof texto,
                  "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return texto;
}

// Whether a hold (a job-hold-until value; "" when not told) can end without anyone releasing the
// job: at a time of day, at night, at the weekend. Only "indefinite" waits for someone.
bool TerminaSozinha(std::string_view ate) { return ate != "indefinite"; }

// A job's state as the scheduler tells it, in its answer about the job or in a list of jobs.
struct EstadoDoTrabalho {
    int estado = 0;               // job-state; 0 when not told
    bool chegando = false;        // "job-incoming": held only until its document comes
    bool retencaoPedida = false;  // "job-hold-until-specified": held until its hold ends, document or not
    std::string ate;              // its hold (job-hold-until, told only when asked about); "" when not told

    // Takes in one of the job's attributes (a named one); the others are ignored.
    void Ler(ipp_attribute_t* a) {
        const std::string_view nome = ippGetName(a);
        if (nome == "job-state") estado = ippGetInteger(a, 0);
        if (nome == "job-hold-until") {
            const char* texto = ippGetString(a, 0, nullptr);
            ate = texto ? texto : "";
        }
        if (nome == "job-state-reasons")
            for (int i = 0; i < ippGetCount(a); ++i) {
                const char* r = ippGetString(a, i, nullptr);
                const std::string_view razao = r ? r : "";
                chegando = chegando || razao == "job-incoming";
                retencaoPedida = retencaoPedida || razao == "job-hold-until-specified";
            }
    }

    // Held back now: it prints only when its hold ends or someone releases it, whoever holds it (the
    // queue's default, a hold put on the job, one the scheduler applies). A stopped queue's jobs are
    // pending, not held.
    bool Retido() const { return estado == IPP_JSTATE_HELD && !chegando; }

    // Why it will never print (cancelled or aborted); "" when it may. Its reasons tell nothing more:
    // the scheduler leaves "processing-to-stop-point" on jobs that printed.
    std::string Interrompido() const {
        switch (estado) {
            case IPP_JSTATE_CANCELED: return "foi cancelado";
            case IPP_JSTATE_ABORTED: return "foi abortado";
            default: return "";
        }
    }
};

EstadoDoTrabalho EstadoNaResposta(const IppPtr& resposta) {
    EstadoDoTrabalho e;
    for (ipp_attribute_t* a = ippFirstAttribute(resposta.get()); a; a = ippNextAttribute(resposta.get()))
        if (ippGetName(a)) e.Ler(a);
    return e;
}

// Job `id` as the scheduler tells it now, over `c`; raises PrintQueueError when it does not tell.
EstadoDoTrabalho PerguntarEstado(Conexao& c, const std::string& fila, int id) {
    ipp_t* pedido = PedidoNaFila(IPP_OP_GET_JOB_ATTRIBUTES, fila);
    ippAddInteger(pedido, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    static const char* const kAtributos[] = {"job-state", "job-state-reasons", "job-hold-until"};
    ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kAtributos);
    const IppPtr resposta = c.Pedir(pedido, "/jobs/", "");
    if (!Aceito(resposta)) throw PrintQueueError(Razao(resposta));
    return EstadoNaResposta(resposta);
}

// The scheduler's answer to the cancel of job `id` over `c`; raises PrintQueueError when none came.
IppPtr PedirCancelamento(Conexao& c, const std::string& fila, int id) {
    ipp_t* pedido = PedidoNaFila(IPP_OP_CANCEL_JOB, fila);
    ippAddInteger(pedido, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    return c.Pedir(pedido, "/jobs/", "");
}

bool Desconhecido(const IppPtr& resposta) { return ippGetStatusCode(resposta.get()) == IPP_STATUS_ERROR_NOT_FOUND; }

// Cancelled now, or unknown to the scheduler: either way it holds the job no more, though one it does
// not know may have printed (a scheduler that keeps no job history forgets a job once it completes).
bool CanceladoOuDesconhecido(const IppPtr& resposta) { return Aceito(resposta) || Desconhecido(resposta); }

// Cancels job `id` over `c`, a job that cannot have printed: its document never came whole, so one
// the scheduler no longer knows went without printing. Returns why the scheduler may still hold the
// job; "" when it holds it no more.
std::string Cancelar(Conexao& c, const std::string& fila, int id) {
    try {
        const IppPtr resposta = PedirCancelamento(c, fila, id);
        return CanceladoOuDesconhecido(resposta) ? "" : Razao(resposta);
    } catch (const PrintQueueError& e) {
        return e.what();
    }
}

// Cancel, on a connection of its own within the cancel's limit.
std::string CancelarAParte(const std::string& fila, int id) {
    try {
        Conexao c(Relogio::now() + espera::kCancelamentoImpressao);
        return Cancelar(c, fila, id);
    } catch (const PrintQueueError& e) {
        return e.what();
    }
}

// Cancels job `id` within the cancel's limit. Returns what the log must say of a job the scheduler may
// still hold; "" when it holds it no more.
std::string CancelarTrabalho(const std::string& fila, int id) {
    const std::string restou = CancelarAParte(fila, id);
    return restou.empty() ? "" : "o " + Trabalho(fila, id) + " não foi cancelado: " + restou;
}

// What the log says of a job held back and cancelled, naming it when the cancel did not get through
// (`restou`, why) and it may be left held.
std::string RetidoCancelado(const std::string& fila, int id, const std::string& restou) {
    const std::string texto = NaoFoiImpresso(fila, id, "foi retido");
    return restou.empty() ? texto : texto + " e pode ter ficado na fila: " + restou;
}

// What became of a job whose document went whole, when its answer was lost or told of a hold.
struct Destino {
    enum { Impresso, NaoImpresso, Incerto } fim;
    std::string texto;  // printed: how the scheduler has it; not printed: why; uncertain: why it could not be learnt
};

// The fate of a job that is not held back, as its state tells it. A job the scheduler prints, has
// printed or will print in its turn (a stopped queue keeps it) is a printed receipt; `porque` then
// says why it prints after all.
Destino PeloEstado(const std::string& fila, int id, const EstadoDoTrabalho& visto, const std::string& porque = "") {
    const auto impresso = [&](const char* como) {
        return Destino{Destino::Impresso, porque.empty() ? como : como + (": " + porque)};
    };
    switch (visto.estado) {
        case IPP_JSTATE_PENDING: return impresso("está na fila para impressão");
        case IPP_JSTATE_PROCESSING:
        case IPP_JSTATE_STOPPED: return impresso("está sendo impresso");
        case IPP_JSTATE_COMPLETED: return impresso("foi impresso");
        case IPP_JSTATE_CANCELED:
        case IPP_JSTATE_ABORTED: return {Destino::NaoImpresso, NaoFoiImpresso(fila, id, visto.Interrompido())};
        default: return {Destino::Incerto, "o serviço de impressão não informou o estado do trabalho"};
    }
}

// A job held back is a receipt not printed, however the station learnt of the hold: it is cancelled
// (over `c`, else on a connection of its own within the cancel's limit), so that no one releases
// later a receipt the customer was told is lost. `ate` is the hold (job-hold-until; "" when not told).
// A hold that ends by itself may have ended first: when the cancel is refused, or finds a job the
// scheduler no longer knows (one that keeps no job history forgets a job once printed), the job's
// state tells. Printed, or printing, it is a printed receipt; one the scheduler cannot tell of, or a
// cancel that does not get through, leaves a receipt that may still print. Only under a hold for good
// is a job gone from the scheduler, or one the cancel may have left in place, a receipt not printed.
Destino CancelarRetido(const std::string& fila, int id, const std::string& ate, Conexao* c = nullptr) {
    std::string restou;
    try {
        std::optional<Conexao> propria;
        Conexao& conexao = c ? *c : propria.emplace(Relogio::now() + espera::kCancelamentoImpressao);
        const IppPtr resposta = PedirCancelamento(conexao, fila, id);
        // Held for good, a job gone from the scheduler cannot have printed: someone cancelled it.
        if (Aceito(resposta) || (Desconhecido(resposta) && !TerminaSozinha(ate)))
            return {Destino::NaoImpresso, RetidoCancelado(fila, id, "")};
        restou = Razao(resposta);
        // Refused, or not known: the hold may have ended meanwhile (the scheduler refuses to cancel a
        // job it printed, or has forgotten it).
        const EstadoDoTrabalho visto = PerguntarEstado(conexao, fila, id);
        if (visto.estado != 0 && visto.estado != IPP_JSTATE_HELD)
            return PeloEstado(fila, id, visto, "a retenção terminou antes do cancelamento");
    } catch (const PrintQueueError& e) {
        if (restou.empty()) restou = e.what();
    }
    if (TerminaSozinha(ate)) return {Destino::Incerto, "foi retido e não foi cancelado: " + restou};
    return {Destino::NaoImpresso, RetidoCancelado(fila, id, restou)};
}

// What became of job `id`, learnt within the cancel's limit: one held back is cancelled, one still
// waiting for its document is cancelled as one it did not accept whole, any other goes by its state.
// `retencao` is a hold that the station knows the job is under without asking (none: it asks): the
// job is then cancelled at once, the whole limit left for the cancel.
Destino DestinoDoTrabalho(const std::string& fila, int id, const std::optional<std::string>& retencao) {
    if (retencao) return CancelarRetido(fila, id, *retencao);
    try {
        Conexao c(Relogio::now() + espera::kCancelamentoImpressao);
        const EstadoDoTrabalho visto = PerguntarEstado(c, fila, id);
        if (visto.Retido()) return CancelarRetido(fila, id, visto.ate, &c);
        if (visto.estado == IPP_JSTATE_HELD) {  // its document did not come whole
            // The scheduler may still be taking in the document that went: a job it no longer knows
            // may have printed since, and been forgotten.
            const IppPtr resposta = PedirCancelamento(c, fila, id);
            if (Aceito(resposta)) return {Destino::NaoImpresso, NaoFoiImpresso(fila, id, "")};
            return {Destino::Incerto, Razao(resposta)};
        }
        return PeloEstado(fila, id, visto);
    } catch (const PrintQueueError& e) {
        return {Destino::Incerto, e.what()};
    }
}

// A job of this user's on a queue, as a list of jobs tells it.
struct TrabalhoListado {
    int id = 0;
    std::string nome;
    std::string identificador;  // "" when the scheduler reports none
    int criado = 0;             // by the scheduler's clock
    int documentos = -1;        // -1 when not told
    EstadoDoTrabalho estado;
};

// The jobs in the scheduler's answer to Get-Jobs, in its order.
std::vector<TrabalhoListado> Listados(const IppPtr& lista) {
    std::vector<TrabalhoListado> trabalhos;
    TrabalhoListado t;
    const auto fim = [&] {
        if (t.id > 0) trabalhos.push_back(std::move(t));
        t = {};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(lista.get()); a; a = ippNextAttribute(lista.get())) {
        const char* n = ippGetName(a);
        if (!n) {  // between two jobs
            fim();
            continue;
        }
        const std::string_view atributo = n;
        const char* texto = ippGetString(a, 0, nullptr);  // none for a number
        if (atributo == "job-id") t.id = ippGetInteger(a, 0);
        if (atributo == "time-at-creation") t.criado = ippGetInteger(a, 0);
        if (atributo == "number-of-documents") t.documentos = ippGetInteger(a, 0);
        if (atributo == "job-name") t.nome = texto ? texto : "";
        if (atributo == "job-uuid") t.identificador = texto ? texto : "";
        t.estado.Ler(a);
    }
    fim();
    return trabalhos;
}

// The job that a creation without an answer may have left on `fila`, empty, is found by its
// identifier, whatever its state, and cancelled within the cancel's limit. Another client of the same
// user may be between its own job's creation and its document: a job not known to be this one is
// never cancelled, but when none carries this one's identifier, the empty jobs of its name made since
// the queue's look-up are named. `consulta` is what that look-up told: the scheduler's clock then,
// and the queue's hold.
// Returns what the log must say of a job left; "" when there is none.
std::string CancelarTrabalhoVazio(const std::string& fila, const std::string& titulo, const Consulta& consulta,
                                  const std::string& identificador) {
    const std::string talvez = "a fila " + fila + " pode guardar um trabalho vazio, criado sem resposta: ";
    // Unless the job is seen, the look-up's word on the queue's hold is all the log can tell of it.
    const std::string retem = consulta.Retem() ? "a fila " + fila + " retém os trabalhos" : "";
    try {
        Conexao c(Relogio::now() + espera::kCancelamentoImpressao);
        ipp_t* pedido = PedidoNaFila(IPP_OP_GET_JOBS, fila);
        ippAddBoolean(pedido, IPP_TAG_OPERATION, "my-jobs", 1);
        static const char* const kAtributos[] = {"job-id",   "job-name",         "job-state", "job-state-reasons",
                                                 "job-uuid", "time-at-creation", "number-of-documents"};
        ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 7, nullptr, kAtributos);
        const IppPtr lista = c.Pedir(pedido, "/", "");
        if (!Aceito(lista)) return Juntar(talvez + Razao(lista), retem);
        std::vector<int> vazios;
        for (const TrabalhoListado& t : Listados(lista)) {
            if (t.identificador == identificador) {
                // No document was sent for it: gone from the scheduler, it went without printing.
                const std::string r = Cancelar(c, fila, t.id);
                // Empty, it would never print: a hold on it only names what the cancel may leave.
                if (t.estado.Retido()) return RetidoCancelado(fila, t.id, r);
                return r.empty() ? "" : "o " + Trabalho(fila, t.id) + ", criado sem resposta, não foi cancelado: " + r;
            }
            if (t.nome == titulo && t.criado >= consulta.relogio && t.estado.estado == IPP_JSTATE_HELD && t.documentos <= 0) {
                vazios.push_back(t.id);
            }
        }
        if (vazios.empty()) return retem;
        std::string ids;
        for (const int id : vazios) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        // Any of them may be this one, made by a scheduler that did not keep its identifier: none is
        // cancelled by guess.
        return Juntar(talvez + "nenhum trabalho tem o seu identificador, e pode ser " +
                          (vazios.size() == 1 ? "o trabalho " : "um dos trabalhos ") + ids,
                      retem);
    } catch (const PrintQueueError& e) {
        return Juntar(talvez + e.what(), retem);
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
// half-sent is printed; one whose answer is lost once the document went whole is asked about.
struct RawPrintJob::Impl {
    enum class Estado { Aberto, Finalizado, Cancelado };

    Impl(std::string f, std::string t)
        : fila(std::move(f)), titulo(std::move(t)), identificador(IdentificadorNovo()), conexao(PrazoDoTrabalho()) {}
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

    // What the log must say of a job the scheduler may still hold; "" when it holds it no more. The
    // job's document never came whole, or was refused: a job the scheduler no longer knows is gone.
    std::string Cancelar() {
        estado = Estado::Cancelado;
        conexao.Fechar();
        if (jobId > 0) return CancelarTrabalho(fila, jobId);
        return criacaoSemResposta ? CancelarTrabalhoVazio(fila, titulo, consulta, identificador) : "";
    }

    // The job failed: it is cancelled, and the error says so when the cancel did not get through
    // and the job was left in the queue.
    [[noreturn]] void Falhou(const PrintQueueError& e) {
        const std::string restou = Cancelar();
        throw PrintQueueError(restou.empty() ? std::string(e.what()) : std::string(e.what()) + "; " + restou);
    }

    // Runs one step of the job; a step that fails fails the job.
    template <class F>
    void Passo(F&& passo) {
        try {
            passo();
        } catch (const PrintQueueError& e) {
            Falhou(e);
        }
    }

    // A hold that the station knows the job is under without asking, and that outlives its document:
    // the queue's own, or the one the creation's answer says was asked for (that answer does not tell
    // its value: ""). None when neither says so; a job held only on its creation (a queue that holds
    // new jobs) is released by its document.
    std::optional<std::string> RetencaoSabida() const {
        if (consulta.Retem()) return consulta.retencao;
        if (retencaoPedida) return std::string();
        return std::nullopt;
    }

    // Ends the job as `d` tells, once the station heard `ouvido` of its document: returns the log's
    // note on a receipt that prints, raises for one that does not, or may. `perda` follows the note
    // of a receipt that prints: what the station did not hear.
    std::string Concluir(const Destino& d, const std::string& ouvido, const std::string& perda) {
        const std::string trabalho = Trabalho(fila, jobId);
        switch (d.fim) {
            case Destino::Impresso: estado = Estado::Finalizado; return "O " + trabalho + " " + d.texto + perda;
            case Destino::NaoImpresso: throw PrintQueueError(ouvido + d.texto);
            case Destino::Incerto: break;
        }
        throw PrintJobUncertain(ouvido + "o " + trabalho + " pode ainda ser impresso: " + d.texto);
    }

    // The document went whole and its answer was lost: the scheduler tells whether it prints, unless
    // the station knows already that it holds the job back.
    std::string Desfecho(const SemResposta& e) {
        estado = Estado::Cancelado;
        conexao.Fechar();
        const Destino d = DestinoDoTrabalho(fila, jobId, RetencaoSabida());
        return Concluir(d, std::string(e.what()) + "; ", std::string("; a resposta ao seu envio se perdeu (") + e.what() + ")");
    }

    // The document was accepted whole, but the answer tells that the job will not print as it is:
    // cancelled or aborted meanwhile, it is over; held back, it is cancelled. Returns the log's note
    // on a job whose hold ended before the cancel, "" on one that simply went on.
    std::string Conferir(const IppPtr& resposta, const std::string& contexto) {
        const EstadoDoTrabalho visto = EstadoNaResposta(resposta);
        const std::string porque = visto.Interrompido();
        if (porque.empty() && !visto.Retido()) return "";
        estado = Estado::Cancelado;
        conexao.Fechar();
        if (!visto.Retido()) throw PrintQueueError(contexto + ": " + NaoFoiImpresso(fila, jobId, porque));
        // The answer to a document does not tell the hold: the queue's is the job's, unless someone
        // else put it on ("" when the queue has none: a hold whose value is not known).
        const Destino d = CancelarRetido(fila, jobId, consulta.retencao);
        return Concluir(d, contexto + ": ", "");
    }

    std::string fila;
    std::string titulo;
    std::string identificador;  // the job's own, told to the scheduler at its creation
    Conexao conexao;
    int jobId = 0;
    Estado estado = Estado::Aberto;
    Consulta consulta;
    bool retencaoPedida = false;  // the answer to its creation says a hold was asked for
    bool criacaoSemResposta = false;  // the job's creation was asked and got no answer
};

RawPrintJob::RawPrintJob(const std::string& fila, const std::string& titulo)
    : d_(std::make_unique<Impl>(fila, titulo)) {
    Conexao& c = d_->conexao;
    if (fila.empty() || !Existe(c, fila, &d_->consulta))
        throw PrintQueueError("Fila de impressão não encontrada: " + fila);

    d_->Passo([&] {
        ipp_t* pedido = PedidoNaFila(IPP_OP_CREATE_JOB, fila);
        ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, titulo.c_str());
        ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uuid", nullptr, d_->identificador.c_str());
        const std::string contexto = "Não foi possível criar o trabalho de impressão na fila " + fila;
        bool enviado = false;
        IppPtr resposta;
        try {
            resposta = c.Exigir(pedido, "/printers/" + fila, contexto, &enviado);
        } catch (const SemResposta&) {
            d_->criacaoSemResposta = enviado;
            throw;
        }
        ipp_attribute_t* id = ippFindAttribute(resposta.get(), "job-id", IPP_TAG_INTEGER);
        d_->jobId = id ? ippGetInteger(id, 0) : 0;
        if (d_->jobId <= 0) throw PrintQueueError(contexto + ": o serviço de impressão não informou o trabalho");
        d_->retencaoPedida = EstadoNaResposta(resposta).retencaoPedida;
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

std::string RawPrintJob::Finalizar() {
    if (d_->estado == Impl::Estado::Finalizado) return "";
    if (d_->estado == Impl::Estado::Cancelado) throw PrintQueueError("O trabalho de impressão foi cancelado");
    const std::string contexto = "Erro ao finalizar o trabalho na fila " + d_->fila;
    IppPtr resposta;
    try {
        resposta = d_->conexao.TerminarDocumento(d_->fila, contexto);
    } catch (const SemResposta& e) {
        return d_->Desfecho(e);
    } catch (const PrintQueueError& e) {
        d_->Falhou(e);
    }
    std::string nota = d_->Conferir(resposta, contexto);
    d_->estado = Impl::Estado::Finalizado;
    return nota;
}

int RawPrintJob::JobId() const { return d_->jobId; }

int ImprimirRaw(const std::string& fila, const std::string& titulo, std::string_view dados) {
    RawPrintJob job(fila, titulo);
    job.Escrever(dados);
    job.Finalizar();
    return job.JobId();
}

}  // namespace perif
