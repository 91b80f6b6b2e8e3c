// File ports: the printer's bytes go into a file (a receipt rendered for the spooler, a test).
// Every send opens the file for appending, writes and closes, so the file always holds what was sent
// so far. Links are never followed: a link planted where the receipt goes could otherwise send it
// into any file the station can write.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FdPort.h"

namespace perif::portas {
namespace {

class FilePort final : public DevicePort {
public:
    explicit FilePort(std::string caminho) : caminho_(std::move(caminho)) {}

    void Escrever(std::string_view bytes, int /*intervaloMs*/, int /*esperaMs*/) override {
        int fd = Abrir(caminho_, O_APPEND);
        size_t feito = 0;
        while (feito < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                int erro = n < 0 ? errno : EIO;
                ::close(fd);
                ErroDoSistema(TPerifDeviceErro::EntradaSaida, "Erro ao gravar o arquivo " + caminho_, erro);
            }
            feito += static_cast<size_t>(n);
        }
        if (::close(fd) != 0)
            ErroDoSistema(TPerifDeviceErro::EntradaSaida, "Erro ao gravar o arquivo " + caminho_, errno);
    }

    static int Abrir(const std::string& caminho, int modo) {
        int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | modo, 0666);
        if (fd >= 0) return fd;
        if (errno == ELOOP)
            throw EPerifDevice(TPerifDeviceErro::Abertura,
                               "O arquivo " + caminho + " é um link simbólico e não será usado como porta");
        ErroDoSistema(TPerifDeviceErro::Abertura, "Erro ao abrir o arquivo " + caminho, errno);
    }

private:
    std::string caminho_;
};

}  // namespace

std::unique_ptr<DevicePort> AbrirArquivo(const std::string& caminho, bool esvaziar) {
    // Opening proves the file can be written now rather than at the first send.
    ::close(FilePort::Abrir(caminho, esvaziar ? O_TRUNC : O_APPEND));
    return std::make_unique<FilePort>(caminho);
}

}  // namespace perif::portas
