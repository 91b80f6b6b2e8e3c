// Parallel ports (/dev/lpN): write-only character devices.
#include <fcntl.h>

#include <cerrno>

#include "platform/FdPort.h"

namespace perif::portas {

// Opens the parallel device at `caminho` write-only and wraps its descriptor in an FdPort named
// `nome`; a failed open raises an Abertura error carrying errno.
std::unique_ptr<DevicePort> AbrirParalela(const std::string& caminho, const std::string& nome) {
    // O_NONBLOCK keeps the open from waiting on the device, and O_NOCTTY keeps it from becoming
    // the controlling terminal.
    int fd = ::open(caminho.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ErroDoSistema(TPerifDeviceErro::Abertura, "Erro ao abrir a porta " + nome, errno);
    return std::make_unique<FdPort>(fd, nome, false, FdPort::Fim::Silencio);
}

}  // namespace perif::portas
