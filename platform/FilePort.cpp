// File ports: the printer's bytes go into a file (a receipt rendered for the spooler, a test).
// The file is opened once when the port opens and closed when it closes. Sends are gathered in
// memory and written in one go when the port closes, or as soon as they pass kLoteArquivoBytes:
// a receipt of thirty lines then costs one write, not thirty, and the file is complete when it is
// spooled. A failed write raises where it happens, so the error of a receipt's last bytes comes
// from the close. Links are never followed: a link planted where the receipt goes could otherwise
// send it into any file the station can write, and one planted later changes nothing, since the
// file is not looked up again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FdPort.h"

namespace perif::portas {
namespace {

// Gathered bytes past this are written at once: a long print (an image, a cheque batch) holds
// little memory, while a receipt, far smaller, is written whole when the port closes.
constexpr size_t kLoteArquivoBytes = 64 * 1024;

class FilePort final : public DevicePort {
public:
    FilePort(int fd, std::string caminho) : fd_(fd), caminho_(std::move(caminho)) {}
    ~FilePort() override {
        if (fd_ < 0) return;
        // Only reached when the port was never closed: what was gathered still goes out, quietly.
        try {
            Gravar();
        } catch (...) {
        }
        ::close(fd_);
    }
    FilePort(const FilePort&) = delete;
    FilePort& operator=(const FilePort&) = delete;

    void Escrever(std::string_view bytes, int /*intervaloMs*/, int /*esperaMs*/) override {
        pendentes_.append(bytes);
        if (pendentes_.size() >= kLoteArquivoBytes) Gravar();
    }

    void Descarregar() override { Gravar(); }

    void Fechar() override {
        const int fd = fd_;
        try {
            Gravar();
        } catch (const EPerifDevice&) {
            fd_ = -1;
            ::close(fd);
            throw;
        }
        fd_ = -1;
        if (::close(fd) != 0)
            ErroDoSistema(TPerifDeviceErro::EntradaSaida, "Erro ao gravar o arquivo " + caminho_, errno);
    }

private:
    // Writes what was gathered. The bytes go whether the write succeeds or not, as with a write
    // that fails halfway: the next send does not carry the failed ones along.
    void Gravar() {
        std::string lote;
        lote.swap(pendentes_);
        if (const int erro = EscreverTudo(fd_, lote))
            ErroDoSistema(TPerifDeviceErro::EntradaSaida, "Erro ao gravar o arquivo " + caminho_, erro);
        // The buffer's memory serves the next batch of this activation.
        lote.clear();
        pendentes_.swap(lote);
    }

    int fd_;
    std::string caminho_;
    std::string pendentes_;
};

}  // namespace

std::unique_ptr<DevicePort> AbrirArquivo(const std::string& caminho, bool esvaziar) {
    auto recusarLink = [&] {
        throw EPerifDevice(TPerifDeviceErro::Abertura,
                           "O arquivo " + caminho + " é um link simbólico e não será usado como porta");
    };
    int modo = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    if (esvaziar) {
        // The old file is deleted and a new one created, rather than emptied: a file emptied and
        // then written is flushed to the disk when it closes (ext4 does so to guard replaced files),
        // which would make every receipt wait for the disk.
        struct stat st {};
        if (::lstat(caminho.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) recusarLink();
        if (::unlink(caminho.c_str()) != 0 && errno != ENOENT)
            ErroDoSistema(TPerifDeviceErro::Abertura, "Erro ao apagar o arquivo " + caminho, errno);
        modo |= O_EXCL;  // a link planted since is not followed, and a file made since is not taken
    }
    const int fd = ::open(caminho.c_str(), modo, 0666);
    if (fd < 0 && errno == ELOOP) recusarLink();
    if (fd < 0) ErroDoSistema(TPerifDeviceErro::Abertura, "Erro ao abrir o arquivo " + caminho, errno);
    return std::make_unique<FilePort>(fd, caminho);
}

}  // namespace perif::portas
