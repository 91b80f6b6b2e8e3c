// Peers of the remote data session that a test plays itself on loopback: a proxy in front of a real
// PostgreSQL server (without TLS) that, once the login is over, holds the server's answers back or
// answers in its place with more than any client should take; and a host that stands in for the
// server, declines TLS and asks for the password in clear text.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace stationtest {

// The little of the PostgreSQL protocol (version 3) that the peers below need.
namespace pg {

inline constexpr uint32_t kPedidoTls = 80877103;  // the code of SSLRequest
inline constexpr uint32_t kPedidoGss = 80877104;  // the code of GSSENCRequest

inline uint32_t LerInt32(std::string_view s, size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[i])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[i + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[i + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[i + 3]));
}

// The length of the first whole message in `s`, 0 while it is not whole. Before the startup message
// the client's messages have no type byte.
inline size_t MensagemInteira(std::string_view s, bool comTipo) {
    const size_t cabecalho = comTipo ? 1 : 0;
    if (s.size() < cabecalho + 4) return 0;
    const size_t n = cabecalho + LerInt32(s, cabecalho);
    return s.size() >= n ? n : 0;
}

inline void Int32(std::string& s, uint32_t v) {
    for (int desloca = 24; desloca >= 0; desloca -= 8) s += static_cast<char>((v >> desloca) & 0xFF);
}
inline void Int16(std::string& s, uint16_t v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
}

// A message of type `tipo` whose body is `corpo`; `aMais` bytes that follow it are counted in.
inline std::string Mensagem(char tipo, std::string_view corpo, size_t aMais = 0) {
    std::string m(1, tipo);
    Int32(m, static_cast<uint32_t>(4 + corpo.size() + aMais));
    m += corpo;
    return m;
}

// The end of an answer: the server waits for the next statement.
inline std::string Pronto() {
    return Mensagem('Z', "I");
}

}  // namespace pg

// What the proxy answers to each statement once the login is over.
enum class RespostaProxy {
    DoServidor,    // the server's own answer
    AvisoLongo,    // the server's, after a notice whose text has the given size
    ErroLongo,     // in the server's place, an error whose text has the given size
    LinhasSemFim,  // in the server's place, rows of three text columns until the client goes
};

namespace pg {

using Enviar = std::function<bool(std::string_view)>;

// An error ('E') or a notice ('N') whose text has `tamanho` bytes, sent through `enviar` piece by
// piece; false once a piece fails.
inline bool Relato(char tipo, size_t tamanho, const Enviar& enviar) {
    using namespace std::string_view_literals;
    const std::string_view campos = tipo == 'E' ? "SERROR\0VERROR\0CXX000\0M"sv : "SNOTICE\0VNOTICE\0C00000\0M"sv;
    if (!enviar(Mensagem(tipo, campos, tamanho + 2))) return false;
    std::string bloco;
    while (bloco.size() < 65536) bloco += "texto do servidor ";
    for (size_t falta = tamanho; falta > 0; falta -= std::min(falta, bloco.size()))
        if (!enviar(std::string_view(bloco).substr(0, std::min(falta, bloco.size())))) return false;
    return enviar(std::string("\0\0", 2));
}

// Sends the answer to one statement in the server's place; false once it fails.
inline bool Responder(RespostaProxy resposta, size_t tamanho, const Enviar& enviar) {
    if (resposta == RespostaProxy::ErroLongo) return Relato('E', tamanho, enviar) && enviar(Pronto());
    std::string inicio = Mensagem('1', "") + Mensagem('2', "");
    std::string colunas;
    Int16(colunas, 3);
    for (const char* nome : {"a", "b", "c"}) {
        colunas += nome;
        colunas += '\0';
        Int32(colunas, 0);           // no table
        Int16(colunas, 0);           // no column of one
        Int32(colunas, 25);          // text
        Int16(colunas, 0xFFFF);      // of no fixed length
        Int32(colunas, 0xFFFFFFFF);  // no modifier
        Int16(colunas, 0);           // in text form
    }
    inicio += Mensagem('T', colunas);
    if (!enviar(inicio)) return false;
    std::string linha;
    Int16(linha, 3);
    for (int i = 0; i < 3; ++i) {
        Int32(linha, 16);
        linha += "linha sem fim...";
    }
    std::string bloco;
    while (bloco.size() < 65536) bloco += Mensagem('D', linha);
    while (enviar(bloco)) {
    }
    return false;
}

}  // namespace pg

// A socket on 127.0.0.1 at a free port. Each connection accepted is served on a thread of its own
// by `atender`, which must return soon once Parando() holds. Everything ends when the object goes.
class EscutaLoopback {
public:
    explicit EscutaLoopback(std::function<void(int)> atender) : atender_(std::move(atender)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            throw std::runtime_error("no loopback socket for the test's peer");
        porta_ = ntohs(a.sin_port);
        aceitar_ = std::thread([this] { Aceitar(); });
    }
    ~EscutaLoopback() {
        parar_ = true;
        aceitar_.join();
        for (std::thread& t : conexoes_) t.join();
        ::close(fd_);
    }
    EscutaLoopback(const EscutaLoopback&) = delete;
    EscutaLoopback& operator=(const EscutaLoopback&) = delete;

    int Porta() const { return porta_; }
    bool Parando() const { return parar_; }

    // Waits up to 50 ms for `eventos` on `fd`; false when they did not come (or the peer is stopping).
    bool Esperar(int fd, short eventos) const {
        pollfd p{fd, eventos, 0};
        return !parar_ && ::poll(&p, 1, 50) > 0;
    }

    // Sends all of `dados`; false once the other side has gone or the peer is stopping.
    bool Enviar(int fd, std::string_view dados) const {
        while (!dados.empty()) {
            if (Parando()) return false;
            if (!Esperar(fd, POLLOUT)) continue;
            const ssize_t n = ::send(fd, dados.data(), dados.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            dados.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

private:
    void Aceitar() {
        while (!parar_) {
            if (!Esperar(fd_, POLLIN)) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            conexoes_.emplace_back([this, c] {
                atender_(c);
                ::close(c);
            });
        }
    }

    std::function<void(int)> atender_;
    int fd_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::thread aceitar_;
    std::list<std::thread> conexoes_;  // the accepting thread's only
};

// A proxy in front of a PostgreSQL server on 127.0.0.1 (one without TLS, so that the client's
// messages can be told apart). The login's answers reach the client AtrasarLogin's time after they
// came (none by default). Once a connection has logged in (its client sent anything but a password),
// every chunk of the server's answers reaches the client only Atrasar's time after it came; or, as
// Responder says, the proxy answers each statement itself and the server sees none. While Gotejar says
// so, what goes to the client once it has logged in goes a few bytes at a time.
class ProxyPostgres {
public:
    explicit ProxyPostgres(int portaServidor)
        : portaServidor_(portaServidor), escuta_([this](int cliente) { Atender(cliente); }) {}

    int Porta() const { return escuta_.Porta(); }
    void Atrasar(std::chrono::milliseconds atraso) { atraso_ = atraso.count(); }
    void AtrasarLogin(std::chrono::milliseconds atraso) { atrasoLogin_ = atraso.count(); }
    // `bytes` at a time, one piece every `intervalo` (at once when 0); 0 bytes: as it comes again.
    void Gotejar(size_t bytes, std::chrono::milliseconds intervalo = {}) {
        intervaloGota_ = intervalo.count();
        gota_ = bytes;
    }
    // `tamanho` is the error text's, for RespostaProxy::ErroLongo.
    void Responder(RespostaProxy resposta, size_t tamanho = 0) {
        tamanho_ = tamanho;
        resposta_ = resposta;
    }
    // How many pieces of the server's answers have come to the proxy since the logins, held back or
    // not: a test sees that the server has answered a statement whose answer the client still awaits.
    long long PedacosDoServidor() const { return pedacos_; }

private:
    using Relogio = std::chrono::steady_clock;

    int Conectar() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(portaServidor_));
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }

    // Sends `dados` to a client that has logged in, as Gotejar says; false once it fails.
    bool EnviarAoCliente(int cliente, std::string_view dados) const {
        while (!dados.empty()) {
            const size_t gota = gota_;
            const size_t n = gota > 0 ? std::min(gota, dados.size()) : dados.size();
            if (!escuta_.Enviar(cliente, dados.substr(0, n))) return false;
            dados.remove_prefix(n);
            if (gota > 0) std::this_thread::sleep_for(std::chrono::milliseconds(intervaloGota_.load()));
        }
        return true;
    }

    void Atender(int cliente) {
        const int servidor = Conectar();
        if (servidor < 0) return;
        Repassar(cliente, servidor);
        ::close(servidor);
    }

    void Repassar(int cliente, int servidor) {
        std::string doCliente;  // what has not made a whole message yet
        bool inicio = true;     // no startup message yet: messages without a type byte
        bool logado = false;
        bool servidorAberto = true;
        std::deque<std::pair<Relogio::time_point, std::string>> retidas;  // the server's, in order
        char buffer[65536];
        while (!escuta_.Parando() && (servidorAberto || !retidas.empty())) {
            while (!retidas.empty() && retidas.front().first <= Relogio::now()) {
                if (!(logado ? EnviarAoCliente(cliente, retidas.front().second) : escuta_.Enviar(cliente, retidas.front().second)))
                    return;
                retidas.pop_front();
            }
            pollfd p[2] = {{cliente, POLLIN, 0}, {servidorAberto ? servidor : -1, POLLIN, 0}};
            if (::poll(p, 2, 10) <= 0) continue;
            if (p[0].revents) {
                const ssize_t n = ::recv(cliente, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                doCliente.append(buffer, static_cast<size_t>(n));
                for (size_t m; (m = pg::MensagemInteira(doCliente, !inicio)) != 0; doCliente.erase(0, m)) {
                    if (inicio) {
                        const uint32_t codigo = pg::LerInt32(doCliente, 4);
                        inicio = codigo == pg::kPedidoTls || codigo == pg::kPedidoGss;
                    } else if (doCliente[0] != 'p') {
                        logado = true;
                    }
                    const RespostaProxy resposta = logado ? resposta_.load() : RespostaProxy::DoServidor;
                    const auto enviar = [&](std::string_view d) { return EnviarAoCliente(cliente, d); };
                    // A statement begins with Parse and ends with Sync.
                    if (resposta == RespostaProxy::AvisoLongo && doCliente[0] == 'P' && !pg::Relato('N', tamanho_, enviar))
                        return;
                    if (resposta == RespostaProxy::ErroLongo || resposta == RespostaProxy::LinhasSemFim) {
                        if (doCliente[0] == 'S' && !pg::Responder(resposta, tamanho_, enviar)) return;
                        continue;
                    }
                    if (!escuta_.Enviar(servidor, std::string_view(doCliente).substr(0, m))) return;
                }
            }
            if (p[1].revents) {
                const ssize_t n = ::recv(servidor, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    servidorAberto = false;  // what it sent before still goes, in its time
                    continue;
                }
                const std::chrono::milliseconds atraso(logado ? atraso_.load() : atrasoLogin_.load());
                retidas.emplace_back(Relogio::now() + atraso, std::string(buffer, static_cast<size_t>(n)));
                if (logado) ++pedacos_;
            }
        }
    }

    int portaServidor_;
    std::atomic<long long> atraso_{0};
    std::atomic<long long> atrasoLogin_{0};
    std::atomic<size_t> gota_{0};
    std::atomic<long long> intervaloGota_{0};
    std::atomic<RespostaProxy> resposta_{RespostaProxy::DoServidor};
    std::atomic<size_t> tamanho_{0};
    std::atomic<long long> pedacos_{0};
    EscutaLoopback escuta_;  // last: its threads use the members above
};

// A host at the server's address that is not the server: it declines TLS, asks for the password in
// clear text, keeps what it is sent and refuses the login.
class ServidorTextoClaro {
public:
    ServidorTextoClaro() : escuta_([this](int cliente) { Atender(cliente); }) {}

    int Porta() const { return escuta_.Porta(); }
    int Conexoes() const { return conexoes_; }
    // Every password received.
    std::vector<std::string> Senhas() const {
        std::lock_guard trava(mutex_);
        return senhas_;
    }

private:
    // The next whole message, or nothing once the client has gone (or after 10 s).
    std::optional<std::string> Ler(int cliente, std::string& recebido, bool comTipo) const {
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[4096];
        while (pg::MensagemInteira(recebido, comTipo) == 0) {
            if (std::chrono::steady_clock::now() > fim || escuta_.Parando()) return std::nullopt;
            if (!escuta_.Esperar(cliente, POLLIN)) continue;
            const ssize_t n = ::recv(cliente, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            recebido.append(buffer, static_cast<size_t>(n));
        }
        const size_t n = pg::MensagemInteira(recebido, comTipo);
        std::string m = recebido.substr(0, n);
        recebido.erase(0, n);
        return m;
    }

    void Atender(int cliente) {
        ++conexoes_;
        std::string recebido;
        for (;;) {
            const auto m = Ler(cliente, recebido, false);
            if (!m) return;
            const uint32_t codigo = pg::LerInt32(*m, 4);
            if (codigo != pg::kPedidoTls && codigo != pg::kPedidoGss) break;  // the startup message
            if (!escuta_.Enviar(cliente, "N")) return;
        }
        std::string pedido;
        pg::Int32(pedido, 3);  // the password in clear text
        if (!escuta_.Enviar(cliente, pg::Mensagem('R', pedido))) return;
        const auto m = Ler(cliente, recebido, true);
        if (!m || (*m)[0] != 'p') return;
        {
            std::lock_guard trava(mutex_);
            senhas_.push_back(m->substr(5, m->size() - 6));  // without its closing null
        }
        using namespace std::string_view_literals;
        escuta_.Enviar(cliente, pg::Mensagem('E', "SFATAL\0VFATAL\0C28P01\0Mpassword authentication failed\0\0"sv));
    }

    std::atomic<int> conexoes_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> senhas_;
    EscutaLoopback escuta_;  // last: its threads use the members above
};

}  // namespace stationtest
