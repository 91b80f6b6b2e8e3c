// TCP ports, named "TCP:host:port" (an IPv6 address goes in brackets: "TCP:[::1]:9100"). The
// connection is made with the device's time-out; afterwards it reads and writes like a serial line.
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

#include "platform/FdPort.h"

namespace perif::portas {
namespace {

class TcpPort final : public FdPort {
public:
    TcpPort(int fd, std::string nome) : FdPort(fd, std::move(nome), true, Fim::Erro) {}

protected:
    ssize_t EscreverAlgum(const char* dados, size_t n) override { return ::send(Fd(), dados, n, MSG_NOSIGNAL); }
};

struct Endereco {
    std::string host;
    std::string servico;
};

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
    return e;
}

// One attempt on one address; the socket when connected, -1 with `erro` set otherwise.
int Conectar(const addrinfo& a, std::chrono::steady_clock::time_point limite, int& erro) {
    int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) {
        erro = errno;
        return -1;
    }
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
    erro = errno;
    while (erro == EINPROGRESS || erro == EINTR) {
        auto resto = std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(resto.count(), 0)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            erro = r == 0 ? ETIMEDOUT : errno;
            break;
        }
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
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    int r = ::getaddrinfo(e.host.c_str(), e.servico.c_str(), &dica, &lista);
    if (r != 0)
        throw EPerifDevice(TPerifDeviceErro::Abertura,
                           "Endereço não encontrado: " + e.host + " (" + ::gai_strerror(r) + ")");
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guarda(lista, &::freeaddrinfo);

    auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int erro = ECONNREFUSED;
    for (const addrinfo* a = lista; a != nullptr; a = a->ai_next) {
        int fd = Conectar(*a, limite, erro);
        if (fd < 0) continue;
        int um = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);  // printers answer short queries
        return std::make_unique<TcpPort>(fd, nome);
    }
    if (erro == ETIMEDOUT)
        throw EPerifDevice(TPerifDeviceErro::TempoEsgotado,
                           "Tempo esgotado ao conectar em " + e.host + ":" + e.servico);
    ErroDoSistema(TPerifDeviceErro::Abertura, "Erro ao conectar em " + e.host + ":" + e.servico, erro);
}

}  // namespace perif::portas
