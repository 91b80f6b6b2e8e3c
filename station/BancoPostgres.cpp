// Remote databases: PostgreSQL through libpq. One connection per open database; the tables are read
// on it. The server is reached by a host name or a numeric address, never by anything else a
// connection parameter could take (a socket folder, further options), since both come from settings.
//
// libpq's own calls wait for the server as long as it takes, and a server that is alive but does not
// answer (stopped, swapping) keeps the link open, so neither the server's statement limit nor the
// keep-alives end such a wait. Every exchange therefore runs without blocking, and the station waits
// for the socket itself, up to the limits of WaitLimits.h; past a limit the connection is given up
// (a cancel request would go unread too) and the database is connected again at its next use.
//
// libpq also takes, at each read, all that has come (a whole long message at once, on a fast link),
// and copies a message several times over before the station sees it. Once logged in, it therefore
// reads from one end of a socket pair, and the station moves the bytes between the other end and
// the server itself: it counts what the server sends and hands libpq no more than an answer may take.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Descritor.h"
#include "platform/WaitLimits.h"
#include "station/Banco.h"
#include "station/BancoMotor.h"
#include "station/ConexaoSql.h"
#include "station/Registro.h"
#include "station/Uteis.h"
#include "station/ValoresPg.h"

namespace station {

namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Results come in binary form (libpq's format code 1).
constexpr int kBinario = 1;

// The server's code for a column that does not exist (undefined_column).
constexpr std::string_view kColunaInexistente = "42703";

// The server ends a statement itself this much before a whole unit of work's limit, so that a
// statement which only waits (on a lock held elsewhere) fails with the server's reason and the
// connection stays.
constexpr milliseconds kAntecedenciaServidor{1000};
static_assert(perif::espera::kTrabalhoBanco > kAntecedenciaServidor);

// A dotted IPv4 address: four numbers of 0 to 255.
bool EnderecoValido(const std::string& endereco) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = re.match(QString::fromStdString(endereco));
    if (!m.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255) return false;
    return true;
}

bool NomeDeHostValido(const std::string& host) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return re.match(QString::fromStdString(host)).hasMatch();
}

long long Segundos(milliseconds m) { return std::max<long long>(1, m.count() / 1000); }

// libpq's message on one line and cut short (it may carry the server's text, of any length).
std::string MotivoPg(const char* mensagem, const std::vector<std::string>& segredos) {
    const std::string m = TextoDoServidor(mensagem, segredos);
    return m.empty() ? "the server gave no reason" : m;
}

// TLS as libpq's own environment asks for it (PGSSLMODE, PGSSLROOTCERT, PGSSLCERT, ...): libpq
// reads every variable that the station does not set itself, and an empty value here is one it does
// not set. The station's own mode, `prefer`, stands only where the environment names none, so that a
// server without TLS still serves it.
const char* ModoTls() {
    const auto definida = [](const char* nome) {
        const char* v = std::getenv(nome);
        return v && *v;
    };
    return definida("PGSSLMODE") || definida("PGREQUIRESSL") ? "" : "prefer";
}

// The system's receive buffer for the connection, in bytes: far above the station's answers.
constexpr int kJanelaRecepcao = 64 * 1024;

// The most that the station moves between libpq and the server at one time, in bytes.
constexpr size_t kLance = 64 * 1024;

// How the station sends on either socket: never waiting, whatever mode the socket is in (libpq sets
// its own, and a send to a peer that is gone fails instead of raising SIGPIPE).
constexpr int kSemEsperar = MSG_NOSIGNAL | MSG_DONTWAIT;

std::string MotivoExcesso() {
    return "the server's answer is larger than " + std::to_string(kMaximoRespostaBanco / (1024 * 1024)) + " MiB";
}

// Every byte the server has sent on the connection so far, read or still waiting in the system (on
// Linux 4.1 and later; 0 where the system does not count them).
uint64_t BytesRecebidos(int socket) {
    tcp_info info{};
    socklen_t n = sizeof info;
    if (socket < 0 || ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &n) != 0 ||
        n < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return 0;
    return info.tcpi_bytes_received;
}

std::string MotivoTempo(milliseconds limite) {
    return "timeout expired: the server did not answer within " + std::to_string(Segundos(limite)) + " s";
}

struct TFecharPg {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct TLiberarResultado {
    void operator()(PGresult* r) const { PQclear(r); }
};
using TResultado = std::unique_ptr<PGresult, TLiberarResultado>;

// Waits until the socket is ready for `eventos`, or until `fim`; false when `fim` came first. A socket
// in error counts as ready: libpq then meets the error itself.
bool EsperarSocket(int socket, short eventos, Relogio::time_point fim) {
    if (socket < 0) return true;
    for (;;) {
        const auto resta = std::chrono::ceil<milliseconds>(fim - Relogio::now()).count();
        if (resta <= 0) return false;
        pollfd p{socket, eventos, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(resta, INT_MAX)));
        if (r > 0 || (r < 0 && errno != EINTR)) return true;
    }
}

// The value at (linha, coluna) of a result, as its bytes.
std::string_view BytesPg(const PGresult* r, int linha, int coluna) {
    return {PQgetvalue(r, linha, coluna), static_cast<size_t>(PQgetlength(r, linha, coluna))};
}

// A row of a result. A value is read only as its type, the one the server gives it; the check of the
// fields decides whether the field takes that type.
TLinhaLida Linha(const PGresult* r, int linha) {
    TLinhaLida valores;
    for (int c = 0; c < PQnfields(r); ++c) {
        TValorLido v{PQfname(r, c), std::string(NomeTipoPg(PQftype(r, c))), QVariant()};
        if (!PQgetisnull(r, linha, c)) v.Valor = ValorPg(PQftype(r, c), BytesPg(r, linha, c));
        valores.push_back(std::move(v));
    }
    return valores;
}

QByteArray TextoDoParametro(const QVariant& v) {
    if (v.typeId() == QMetaType::Double) return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return v.toString().toUtf8();
}

// One connection to the server. Every wait on it has its limit, and every answer (the login's too)
// its size; a connection that passed one, or that the server or the link broke, is finished and stays
// so. The server's texts reach messages and the log cut short.
class TConexaoPg {
public:
    struct TDestino {
        std::string Servidor;  // as named in the settings, for messages
        std::string Endereco;
        int Porta = 0;
        std::string Usuario;
        std::string Senha;
        std::string Banco;
    };

    TConexaoPg(const TDestino& d, std::vector<std::string> segredos) : segredos_(std::move(segredos)) {
        using namespace perif::espera;
        const std::string contexto =
            "Cannot connect to database '" + d.Banco + "' on the server " + d.Servidor + ":" + std::to_string(d.Porta) + ": ";
        const std::string porta = std::to_string(d.Porta);
        const std::string enlace = std::to_string(kEnlaceBanco.count());
        const std::string sondas = std::to_string(std::max<long long>(1, Segundos(kEnlaceBanco) - 1));
        const std::string opcoes = "-c statement_timeout=" + std::to_string((kTrabalhoBanco - kAntecedenciaServidor).count());
        // A dead link is noticed by the system: data left unacknowledged, or silence once the connection
        // is idle (a probe every second after one idle second).
        const char* const chaves[] = {"host",    "hostaddr", "port",     "user",           "password",
                                      "dbname",  "sslmode",  "options",  "client_encoding", "tcp_user_timeout",
                                      "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count", nullptr};
        const char* const valores[] = {d.Servidor.c_str(), d.Endereco.c_str(), porta.c_str(), d.Usuario.c_str(),
                                       d.Senha.c_str(),    d.Banco.c_str(),    ModoTls(),    opcoes.c_str(),
                                       "UTF8",             enlace.c_str(),     "1",          "1",
                                       "1",                sondas.c_str(),     nullptr};
        // The parameters are taken as they stand: a database name is never read as a connection text.
        conn_.reset(PQconnectStartParams(chaves, valores, 0));
        if (!conn_) throw EDatabaseError(contexto + "out of memory");
        // libpq would write the server's notices to standard error whole.
        PQsetNoticeProcessor(conn_.get(), &TConexaoPg::Aviso, this);
        // Until the login is over libpq reads the server itself: a small window keeps what one read
        // takes small, as long as the server cannot send faster than the link acknowledges.
        const int janela = kJanelaRecepcao;
        ::setsockopt(PQsocket(conn_.get()), SOL_SOCKET, SO_RCVBUF, &janela, sizeof janela);
        // Inside a unit of work (a sale) connecting again is part of it, and ends by its limit too.
        const TEsperaServidor espera;
        const auto fim = std::min(Relogio::now() + kConexaoBanco, espera.Fim());
        PostgresPollingStatusType estado = PGRES_POLLING_WRITING;
        while (PQstatus(conn_.get()) != CONNECTION_BAD && estado != PGRES_POLLING_OK && estado != PGRES_POLLING_FAILED) {
            if (!EsperarSocket(PQsocket(conn_.get()), estado == PGRES_POLLING_READING ? POLLIN : POLLOUT, fim))
                throw EDatabaseError(Limpar(contexto + MotivoTempo(std::min(kConexaoBanco, kTrabalhoBanco))));
            estado = PQconnectPoll(conn_.get());
            if (BytesRecebidos(PQsocket(conn_.get())) > kMaximoRespostaBanco)
                throw EDatabaseError(Limpar(contexto + MotivoExcesso()));
        }
        if (estado != PGRES_POLLING_OK)
            throw EDatabaseError(Limpar(contexto + MotivoPg(PQerrorMessage(conn_.get()), segredos_)));
        // From here on a send never blocks either: what the socket does not take waits for the flush.
        if (PQsetnonblocking(conn_.get(), 1) != 0)
            throw EDatabaseError(Limpar(contexto + MotivoPg(PQerrorMessage(conn_.get()), segredos_)));
        if (!Intermediar())
            throw EDatabaseError(Limpar(contexto + "cannot make a socket pair: " + std::strerror(errno)));
    }

    ~TConexaoPg() { Encerrar(); }
    TConexaoPg(const TConexaoPg&) = delete;
    TConexaoPg& operator=(const TConexaoPg&) = delete;

    // The rows of `sql`, with `parametro` (when valid) as its parameter $1, in binary form. Failures
    // raise EDatabaseError with `contexto` followed by the reason (EColunaAusente for a column that
    // does not exist).
    TResultado Executar(const QString& sql, const QVariant& parametro, const std::string& contexto) {
        if (!conn_) throw EDatabaseError(Limpar(contexto + "the connection to the server was given up"));
        PGconn* c = conn_.get();
        const QByteArray texto = sql.toUtf8();
        const QByteArray valor = parametro.isValid() ? TextoDoParametro(parametro) : QByteArray();
        const char* const valores[] = {valor.constData()};
        const TEsperaServidor espera;
        const auto fim = espera.Fim();
        // The answer is measured as it comes, before libpq takes it: the station's statements read
        // one row of small columns, and a server that sends more would fill the memory.
        const uint64_t antes = recebidos_;
        const auto receber = [&] {
            // Mover returns as soon as it has moved anything, and once the server has closed: the
            // deadline ends the statement however the answer comes (a byte at a time, say).
            if (Relogio::now() >= fim) Desistir(contexto);
            if (PQflush(c) < 0) Falhar(contexto);
            if (!Mover(fim)) Desistir(contexto);
            if (recebidos_ - antes > kMaximoRespostaBanco) Exceder(contexto);
            if (!PQconsumeInput(c)) Falhar(contexto);
        };
        if (!PQsendQueryParams(c, texto.constData(), parametro.isValid() ? 1 : 0, nullptr, valores, nullptr, nullptr, kBinario))
            Falhar(contexto);
        // The server may be sending while it reads: what comes in is taken, so that neither side stalls.
        while (PQflush(c) != 0) receber();
        TResultado resultado;
        for (;;) {
            while (PQisBusy(c)) receber();
            TResultado r(PQgetResult(c));
            if (!r) break;
            // The first failure is the one to tell; otherwise the rows.
            if (!resultado || PQresultStatus(resultado.get()) == PGRES_TUPLES_OK) resultado = std::move(r);
        }
        if (resultado && PQresultStatus(resultado.get()) == PGRES_TUPLES_OK) return resultado;
        Falhar(contexto, resultado.get());
    }

    // False once the connection was given up or is found broken: the server closed it (a restart) or
    // the system found the link dead. Takes what the server sent meanwhile, never waiting.
    bool Viva() {
        if (!conn_) return false;
        PGconn* c = conn_.get();
        const TPrazoBanco unidade;  // the notices it takes are bounded as a statement's
        // A server that goes sends its farewell and then closes: two reads at most tell it. The bound
        // keeps a server that keeps sending from holding the check.
        for (int i = 0; i < 4 && PQstatus(c) == CONNECTION_OK; ++i)
            if (!Mover(Relogio::now()) || !PQconsumeInput(c)) break;
        if (PQstatus(c) == CONNECTION_OK) return true;
        Encerrar();
        return false;
    }

private:
    std::string Limpar(const std::string& mensagem) const { return OcultarSegredos(mensagem, segredos_); }

    // Puts a socket pair between libpq and the server: libpq's descriptor becomes one end of it, the
    // server's socket stays the station's.
    bool Intermediar() {
        const int libpq = PQsocket(conn_.get());
        int par[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, par) != 0) return false;
        perif::TDescritor seu(par[0]);
        ponte_ = perif::TDescritor(par[1]);
        servidor_ = perif::TDescritor(::fcntl(libpq, F_DUPFD_CLOEXEC, 0));
        return servidor_.Fd() >= 0 && ::dup3(seu.Fd(), libpq, O_CLOEXEC) >= 0;
    }

    // Moves what waits between libpq and the server, at most kLance bytes of the server's at a time
    // and only once libpq has taken the last: waits until something has moved, or until `fim` (false
    // then). A server that closed or failed is passed on as an end of the data. No call on either
    // socket waits by itself: only the poll below does, up to `fim`.
    bool Mover(Relogio::time_point fim) {
        for (;;) {
            bool moveu = false;
            char lance[kLance];
            if (paraServidor_.size() < kLance) {
                const ssize_t n = ::recv(ponte_.Fd(), lance, sizeof lance, MSG_DONTWAIT);
                if (n > 0) paraServidor_.append(lance, static_cast<size_t>(n));
            }
            if (!paraServidor_.empty()) {
                const ssize_t n = ::send(servidor_.Fd(), paraServidor_.data(), paraServidor_.size(), kSemEsperar);
                if (n > 0) {
                    paraServidor_.erase(0, static_cast<size_t>(n));
                    moveu = true;
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    paraServidor_.clear();  // the link is gone: the reading side tells the end
                }
            }
            if (paraLibpq_.empty() && !fimDoServidor_) {
                const ssize_t n = ::recv(servidor_.Fd(), lance, sizeof lance, MSG_DONTWAIT);
                if (n > 0) {
                    paraLibpq_.assign(lance, static_cast<size_t>(n));
                    recebidos_ += static_cast<uint64_t>(n);
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    fimDoServidor_ = true;
                }
            }
            if (!paraLibpq_.empty()) {
                const ssize_t n = ::send(ponte_.Fd(), paraLibpq_.data(), paraLibpq_.size(), kSemEsperar);
                if (n > 0) {
                    paraLibpq_.erase(0, static_cast<size_t>(n));
                    moveu = true;
                }
            }
            if (fimDoServidor_ && paraLibpq_.empty()) {
                ::shutdown(ponte_.Fd(), SHUT_WR);  // libpq reads the end and finds the connection broken
                return true;
            }
            // What libpq has not read yet is for it to read first: it reads only when this returns.
            pollfd doLibpq{PQsocket(conn_.get()), POLLIN, 0};
            if (moveu || ::poll(&doLibpq, 1, 0) > 0) return true;
            const auto resta = std::chrono::ceil<milliseconds>(fim - Relogio::now()).count();
            if (resta <= 0) return false;
            pollfd p[2] = {{ponte_.Fd(), static_cast<short>((paraServidor_.size() < kLance ? POLLIN : 0) |
                                                            (paraLibpq_.empty() ? 0 : POLLOUT)),
                            0},
                           {servidor_.Fd(), static_cast<short>((paraLibpq_.empty() ? POLLIN : 0) |
                                                               (paraServidor_.empty() ? 0 : POLLOUT)),
                            0}};
            if (::poll(p, 2, static_cast<int>(std::min<long long>(resta, INT_MAX))) < 0 && errno != EINTR) return false;
        }
    }

    // The connection is finished. libpq says farewell into the pair; it goes on to the server when the
    // server takes it at once.
    void Encerrar() {
        conn_.reset();
        if (ponte_.Fd() >= 0 && !fimDoServidor_) {
            char despedida[256];
            const ssize_t n = ::recv(ponte_.Fd(), despedida, sizeof despedida, MSG_DONTWAIT);
            if (n > 0 && paraServidor_.empty()) ::send(servidor_.Fd(), despedida, static_cast<size_t>(n), kSemEsperar);
        }
        ponte_.Fechar();
        servidor_.Fechar();
    }

    static void Aviso(void* conexao, const char* mensagem) {
        if (!AvisoRegistravel()) return;
        const std::string texto = TextoDoServidor(mensagem, static_cast<const TConexaoPg*>(conexao)->segredos_);
        RegistrarNoLog("Banco de dados: " + texto);
    }

    // A failure with the reason of the statement's `resultado`, or else the connection's last one; a
    // connection that it broke is finished.
    [[noreturn]] void Falhar(const std::string& contexto, const PGresult* resultado = nullptr) {
        const std::string motivo =
            MotivoPg(resultado ? PQresultErrorMessage(resultado) : PQerrorMessage(conn_.get()), segredos_);
        const char* estado = resultado ? PQresultErrorField(resultado, PG_DIAG_SQLSTATE) : nullptr;
        if (PQstatus(conn_.get()) == CONNECTION_BAD) Encerrar();
        if (estado && std::string_view(estado) == kColunaInexistente) throw EColunaAusente(Limpar(contexto + motivo));
        throw EDatabaseError(Limpar(contexto + motivo));
    }

    // The server did not answer in time: closing the socket is the only thing that ends the wait.
    [[noreturn]] void Desistir(const std::string& contexto) {
        Encerrar();
        throw EDatabaseError(Limpar(contexto + MotivoTempo(perif::espera::kTrabalhoBanco)));
    }

    // The server sent more than any answer of the station's may take: the rest is never read.
    [[noreturn]] void Exceder(const std::string& contexto) {
        Encerrar();
        throw EDatabaseError(Limpar(contexto + MotivoExcesso()));
    }

    std::vector<std::string> segredos_;
    perif::TDescritor servidor_;  // the socket to the server, once libpq reads from the pair
    perif::TDescritor ponte_;     // the station's end of the pair
    std::string paraServidor_;
    std::string paraLibpq_;
    bool fimDoServidor_ = false;
    uint64_t recebidos_ = 0;  // bytes the server sent since the login
    std::unique_ptr<PGconn, TFecharPg> conn_;  // finished first: libpq may still report a notice
};

class TArmazemPostgres final : public TArmazemTabela {
public:
    // The connection is the database's: after it has been given up, a read fails until the table is
    // opened again (on the database's new connection).
    TArmazemPostgres(std::shared_ptr<TConexaoPg> conexao, std::string nome, std::string armazenado,
                     std::vector<TColunaArmazenada> colunas)
        : conexao_(std::move(conexao)), nome_(std::move(nome)), armazenado_(std::move(armazenado)), colunas_(std::move(colunas)) {}

    const std::string& NomeArmazenado() const override { return armazenado_; }
    const std::vector<TColunaArmazenada>& Colunas() const override { return colunas_; }
    QString Parametro() const override { return QStringLiteral("$1"); }
    // The columns named: a column of a type without a binary form would fail every read of the table.
    QString Selecao(const std::vector<std::string>& colunas) const override {
        QStringList nomes;
        for (const std::string& c : colunas) nomes << IdentificadorSql(c);
        return nomes.join(QStringLiteral(", "));
    }

    std::optional<TLinhaLida> PrimeiraLinha(const QString& sql, const QVariant& parametro) override {
        const TResultado r = conexao_->Executar(sql, parametro, "Table '" + nome_ + "': ");
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return Linha(r.get(), 0);
    }

private:
    std::shared_ptr<TConexaoPg> conexao_;
    std::string nome_;
    std::string armazenado_;
    std::vector<TColunaArmazenada> colunas_;
};

class TMotorPostgres final : public TMotorBanco {
public:
    explicit TMotorPostgres(const TParametrosRemotos& p) {
        std::vector<std::string> segredos = p.Segredos;
        segredos.push_back(p.Senha);
        std::string servidor;
        std::string endereco = p.Endereco;
        if (!p.Host.empty()) {
            if (!NomeDeHostValido(p.Host)) throw EDatabaseError("Invalid remote host name '" + p.Host + "'");
            servidor = p.Host;
            endereco = ResolverIPHost(p.Host);
            if (endereco.empty()) throw EDatabaseError("Cannot resolve the remote host name '" + p.Host + "'");
        } else {
            if (!EnderecoValido(p.Endereco))
                throw EDatabaseError("Invalid remote address '" + p.Endereco + "'");
            servidor = p.Endereco;
        }
        conexao_ = std::make_shared<TConexaoPg>(
            TConexaoPg::TDestino{servidor, endereco, p.Porta, p.Usuario, p.Senha, p.Banco}, std::move(segredos));
    }

    // The stored columns are asked of the server once per connection: a sale then spends no statements
    // on the catalogue, and a new connection (after a restart, say) asks again.
    std::unique_ptr<TArmazemTabela> AbrirTabela(const std::string& nome) override {
        auto conhecida = estruturas_.find(nome);
        if (conhecida == estruturas_.end()) conhecida = estruturas_.emplace(nome, Estrutura(nome)).first;
        const auto& [armazenado, colunas] = conhecida->second;
        return std::make_unique<TArmazemPostgres>(conexao_, nome, armazenado, colunas);
    }

    void EsquecerTabela(const std::string& nome) override { estruturas_.erase(nome); }
    bool Utilizavel() override { return conexao_->Viva(); }

private:
    // The table's name as stored and its columns.
    using TEstrutura = std::pair<std::string, std::vector<TColunaArmazenada>>;

    TEstrutura Estrutura(const std::string& nome) {
        const std::string contexto = "Table '" + nome + "' cannot be opened: ";
        const TResultado r = conexao_->Executar(
            QStringLiteral("SELECT table_name, column_name, data_type FROM information_schema.columns "
                           "WHERE table_schema = current_schema() AND lower(table_name) = lower($1) "
                           "ORDER BY table_name, ordinal_position"),
            QString::fromStdString(nome), contexto);
        // Names and type names, all texts: a value of another type is no answer to this statement.
        const auto texto = [&](int linha, int coluna) {
            const auto v = PQgetisnull(r.get(), linha, coluna)
                               ? std::nullopt
                               : ValorPg(PQftype(r.get(), coluna), BytesPg(r.get(), linha, coluna));
            if (!v || v->typeId() != QMetaType::QString)
                throw EDatabaseError(contexto + "the server described its columns in values that are not texts");
            return v->toString().toStdString();
        };
        std::string armazenado;
        std::vector<TColunaArmazenada> colunas;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const std::string tabela = texto(i, 0);
            if (armazenado.empty()) armazenado = tabela;
            if (tabela != armazenado) continue;  // two tables differing only in case: the first one
            colunas.push_back({texto(i, 1), texto(i, 2)});
        }
        if (colunas.empty()) throw EDatabaseError("Table '" + nome + "' does not exist");
        return {armazenado, std::move(colunas)};
    }

    std::shared_ptr<TConexaoPg> conexao_;
    std::map<std::string, TEstrutura> estruturas_;
};

}  // namespace

std::unique_ptr<TMotorBanco> ConectarPostgres(const TParametrosRemotos& p) {
    return std::make_unique<TMotorPostgres>(p);
}

}  // namespace station
