// A port behind one file descriptor (serial line, character device, parallel port, TCP socket):
// non-blocking descriptor, every wait through poll with a bound.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/DevicePort.h"

namespace perif::portas {

// Raises EPerifDevice of kind `tipo` with `contexto` + ": " + the system's message for `erro`.
[[noreturn]] void ErroDoSistema(TPerifDeviceErro tipo, const std::string& contexto, int erro);
// The same for a failure of an open port: a line or connection that is gone (EIO, ENXIO, ENODEV,
// EPIPE, ECONNRESET: a terminal hung up, an adapter pulled out, a peer that closed) raises
// ConexaoEncerrada, any other error EntradaSaida.
[[noreturn]] void ErroNaPorta(const std::string& contexto, int erro);

// Writes all of `bytes` to the blocking descriptor `fd`, going on after a signal; 0 when done, else
// the error that stopped it (EIO when the descriptor took nothing).
int EscreverTudo(int fd, std::string_view bytes);

class FdPort : public DevicePort {
public:
    // What a read of 0 bytes means: the end of a device, or a peer that closed (a TCP peer, the other
    // side of a terminal that hung up).
    enum class Fim { Silencio, Erro };

    // Takes ownership of `fd`, which must be non-blocking.
    FdPort(int fd, std::string nome, bool legivel, Fim fim);
    ~FdPort() override;
    FdPort(const FdPort&) = delete;
    FdPort& operator=(const FdPort&) = delete;

    void Escrever(std::string_view bytes, int intervaloMs, int esperaMs) override;
    bool PodeLer() const override { return legivel_; }
    bool Ler(ByteString& destino, Instante limite, size_t maximo) override;
    int Pendentes() override;
    void Descartar() override;  // reads and drops what has arrived

protected:
    // One write attempt, as write(2) answers. Sockets override it to keep a closed peer from
    // raising SIGPIPE.
    virtual ssize_t EscreverAlgum(const char* dados, size_t n);
    int Fd() const { return fd_; }
    const std::string& Nome() const { return nome_; }

private:
    void EscreverTudo(std::string_view bytes, int esperaMs);

    int fd_;
    std::string nome_;
    bool legivel_;
    Fim fim_;
};

}  // namespace perif::portas
