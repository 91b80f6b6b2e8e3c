// TCP ports, named "TCP:host:port" (an IPv6 address goes in brackets: "TCP:[::1]:9100"). The host
// name is looked up within the name look-up's limit and the connection made with the device's
// time-out; afterwards it reads and writes like a serial line.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>

#include "platform/FdPort.h"
#include "platform/ResolucaoNome.h"

namespace perif::portas {
namespace {

// Ends like the serial line does (Fim::Erro). Writes go through send with MSG_NOSIGNAL, so writing
// to a peer that has closed fails with EPIPE instead of raising SIGPIPE, whose default action ends
// the process.
class TcpPort final : public FdPort {
public:
    TcpPort(int fd, std::string nome) : FdPort(fd, std::move(nome), true, Fim::Erro) {}

protected:
    ssize_t EscreverAlgum(const char* dados, size_t n) override { return ::send(Fd(), dados, n, MSG_NOSIGNAL); }
};

struct Endereco {
    std::string host;
    std::string servico;
    uint16_t porta = 0;
};

// Splits at the last colon so an IPv6 address keeps its own colons: "TCP:[::1]:9100" gives host
// "[::1]", then "::1" once the brackets go, and service "9100". A name with no colon leaves the
// host empty and is refused. The port must be all decimal digits from 1 to 65535, so "9100x" and
// "0" fail too.
Endereco SepararEndereco(const std::string& nome) {
    std::string resto = nome.substr(4);  // after "TCP:"
    auto p = resto.rfind(':');
    Endereco e;
    if (p != std::string::npos) {
        e.host = resto.substr(0, p);
        e.servico = resto.substr(p + 1);
    }
    if (e.host.size() > 2 && e.host.front() == '[' && e.host.back() == ']') e.host = e.host.substr(1, e.host.size() - 2);
    int numero = 0;
    auto [fim, ec] = std::from_chars(e.servico.data(), e.servico.data() + e.servico.size(), numero);
    if (e.host.empty() || ec != std::errc{} || fim != e.servico.data() + e.servico.size() || numero < 1 ||
        numero > 65535)
        throw EPerifDevice(TPerifDeviceErro::Configuracao, "Porta TCP inválida: " + nome + " (use TCP:endereço:porta)");
    e.porta = static_cast<uint16_t>(numero);
    return e;
}

// One attempt on one address; the socket when connected, -1 with `erro` set otherwise.
int Conectar(TEnderecoRede a, uint16_t porta, std::chrono::steady_clock::time_point limite, int& erro) {
    // The port goes into `a`, which is a copy, so the caller's address list is not changed.
    if (a.Familia() == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(a.Endereco).sin6_port = htons(porta);
    else
        reinterpret_cast<sockaddr_in&>(a.Endereco).sin_port = htons(porta);
    int fd = ::socket(a.Familia(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        erro = errno;
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.Endereco), a.Tamanho) == 0) return fd;
    erro = errno;
    while (erro == EINPROGRESS || erro == EINTR) {
        // Rounded up to whole milliseconds and never below zero. A negative timeout makes poll
        // wait without end, so once the limit has passed the call only checks and returns.
        auto resto = std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(resto.count(), 0)));
        // An interrupted poll waits again with the remaining time recomputed, not the full time.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            erro = r == 0 ? ETIMEDOUT : errno;
            break;
        }
        // Writable means the attempt has finished, and SO_ERROR holds its outcome. A refusal such
        // as ECONNREFUSED ends the loop with that code.
        socklen_t len = sizeof erro;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &len);
        if (erro == 0) return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

std::unique_ptr<DevicePort> AbrirTCP(const std::string& nome, int timeoutMs) {
    Endereco e = SepararEndereco(nome);
    const TResolucaoNome r = ResolverNome(e.host);
    if (r.Erro != 0)
        throw EPerifDevice(TPerifDeviceErro::Abertura,
                           "Endereço não encontrado: " + e.host + " (" + ::gai_strerror(r.Erro) + ")");

    // One limit covers all addresses together. Time spent on the first address reduces what the
    // next one gets, so connecting waits at most timeoutMs after the name look-up.
    auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Holds the last attempt's error; ECONNREFUSED is reported only when no address was tried.
    int erro = ECONNREFUSED;
    for (const TEnderecoRede& a : r.Enderecos) {
        int fd = Conectar(a, e.porta, limite, erro);
        if (fd < 0) continue;
        int um = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);  // printers answer short queries
        return std::make_unique<TcpPort>(fd, nome);
    }
    // Only the last address's failure decides between a time-out and any other error.
    if (erro == ETIMEDOUT)
        throw EPerifDevice(TPerifDeviceErro::TempoEsgotado,
                           "Tempo esgotado ao conectar em " + e.host + ":" + e.servico);
    ErroDoSistema(TPerifDeviceErro::Abertura, "Erro ao conectar em " + e.host + ":" + e.servico, erro);
}

}  // namespace perif::portas
