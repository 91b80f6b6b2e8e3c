// A stand-in for the suite's server: a loopback socket of the benchmark's own that answers every
// request with the same HTTP reply, from a thread of its own.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace bench {

class ServidorFixo {
public:
    explicit ServidorFixo(std::string resposta) : resposta_(std::move(resposta)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            std::abort();
        porta_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Servir(); });
    }
    ~ServidorFixo() {
        parar_ = true;
        thread_.join();
        ::close(fd_);
    }
    ServidorFixo(const ServidorFixo&) = delete;
    ServidorFixo& operator=(const ServidorFixo&) = delete;
    int Porta() const { return porta_; }

private:
    void Servir() {
        while (!parar_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            // The request ends with its body's closing root element.
            std::string pedido;
            char buf[4096];
            while (pedido.find("</mkm>") == std::string::npos) {
                const ssize_t r = ::read(c, buf, sizeof buf);
                if (r <= 0) break;
                pedido.append(buf, static_cast<size_t>(r));
            }
            for (size_t feito = 0; feito < resposta_.size();) {
                const ssize_t w = ::write(c, resposta_.data() + feito, resposta_.size() - feito);
                if (w <= 0) break;
                feito += static_cast<size_t>(w);
            }
            ::close(c);
        }
    }

    std::string resposta_;
    int fd_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

// The HTTP reply that carries `corpo`, the server's XML, as the suite's server sends it.
inline std::string RespostaXml(const std::string& corpo) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=ISO-8859-1\r\nContent-Length: " +
           std::to_string(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
}

}  // namespace bench
