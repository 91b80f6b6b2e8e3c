#include "platform/FdPort.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

#include "platform/Clock.h"

namespace perif::portas {
namespace {

// With a pause between sends, bytes go in blocks this small so that a slow printer without flow
// control gets its pause before its input buffer fills.
constexpr size_t kBytesPorBloco = 64;

int RestanteMs(Instante limite) {
    auto resto = std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(resto.count(), 0, INT_MAX));
}

}  // namespace

void ErroDoSistema(TPerifDeviceErro tipo, const std::string& contexto, int erro) {
    throw EPerifDevice(tipo, contexto + ": " + std::system_category().message(erro));
}

void ErroNaPorta(const std::string& contexto, int erro) {
    switch (erro) {
        case EIO:
        case ENXIO:
        case ENODEV:
        case EPIPE:
        case ECONNRESET: ErroDoSistema(TPerifDeviceErro::ConexaoEncerrada, contexto, erro);
        default: ErroDoSistema(TPerifDeviceErro::EntradaSaida, contexto, erro);
    }
}

int EscreverTudo(int fd, std::string_view bytes) {
    size_t feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        feito += static_cast<size_t>(n);
    }
    return 0;
}

FdPort::FdPort(int fd, std::string nome, bool legivel, Fim fim)
    : fd_(fd), nome_(std::move(nome)), legivel_(legivel), fim_(fim) {}

FdPort::~FdPort() { ::close(fd_); }

void FdPort::Escrever(std::string_view bytes, int intervaloMs, int esperaMs) {
    if (intervaloMs <= 0) {
        EscreverTudo(bytes, esperaMs);
        return;
    }
    for (size_t i = 0; i < bytes.size(); i += kBytesPorBloco) {
        if (i > 0) Pausa(intervaloMs);
        EscreverTudo(bytes.substr(i, kBytesPorBloco), esperaMs);
    }
}

void FdPort::EscreverTudo(std::string_view bytes, int esperaMs) {
    size_t feito = 0;
    while (feito < bytes.size()) {
        ssize_t n = EscreverAlgum(bytes.data() + feito, bytes.size() - feito);
        if (n > 0) {
            feito += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ErroNaPorta("Erro ao escrever na porta " + nome_, errno);
        // The device is not taking bytes (full buffer, flow control): wait, but not forever.
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, esperaMs);
        if (r < 0 && errno != EINTR)
            ErroDoSistema(TPerifDeviceErro::EntradaSaida, "Erro ao escrever na porta " + nome_, errno);
        if (r == 0) throw EPerifDevice(TPerifDeviceErro::TempoEsgotado, "Tempo esgotado na escrita da porta " + nome_);
    }
}

ssize_t FdPort::EscreverAlgum(const char* dados, size_t n) { return ::write(fd_, dados, n); }

bool FdPort::Ler(ByteString& destino, Instante limite, size_t maximo) {
    // A read that may wait stops at its deadline even while bytes keep flowing; one that takes only
    // what is there stops at `maximo`.
    const bool espera = std::chrono::steady_clock::now() < limite;
    bool recebeu = false;
    while (destino.size() < maximo) {
        if (recebeu && espera && std::chrono::steady_clock::now() >= limite) break;
        // Once the first bytes are in, only what is already there is taken.
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, recebeu ? 0 : RestanteMs(limite));
        if (r < 0) {
            if (errno == EINTR) continue;
            ErroDoSistema(TPerifDeviceErro::EntradaSaida, "Erro ao ler a porta " + nome_, errno);
        }
        if (r == 0) break;
        char buf[4096];
        ssize_t n = ::read(fd_, buf, std::min(sizeof buf, maximo - destino.size()));
        if (n > 0) {
            destino.append(buf, static_cast<size_t>(n));
            recebeu = true;
            continue;
        }
        if (n == 0) {
            // What came before the end is delivered; the next read reports a closed peer.
            if (fim_ == Fim::Erro && !recebeu)
                throw EPerifDevice(TPerifDeviceErro::ConexaoEncerrada,
                                   "Conexão encerrada pelo equipamento na porta " + nome_);
            break;  // a device at its end: nothing more will come
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        ErroNaPorta("Erro ao ler a porta " + nome_, errno);
    }
    return recebeu;
}

int FdPort::Pendentes() {
    if (!legivel_) return 0;
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) == 0) return n;
    if (errno == ENOTTY || errno == EINVAL) return 0;  // a device that cannot tell
    ErroNaPorta("Erro ao consultar a porta " + nome_, errno);
}

void FdPort::Descartar() {
    if (!legivel_) return;
    ByteString lixo;
    Ler(lixo, Instante{}, kLimiteLeituraBytes);
}

}  // namespace perif::portas
