// Serial lines over the kernel's termios2 interface, which takes any baud rate (BOTHER) besides the
// standard ones. This file uses the kernel's termios structures, so it must not include <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FdPort.h"

namespace perif::portas {
namespace {

struct Velocidade {
    int baud;
    unsigned codigo;
};

constexpr Velocidade kVelocidades[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

unsigned CodigoVelocidade(int baud) {
    for (const auto& v : kVelocidades)
        if (v.baud == baud) return v.codigo;
    return BOTHER;  // any other rate, given in c_ispeed/c_ospeed
}

unsigned BitsDeDados(int bits) {
    switch (bits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

void AplicarModoRaw(termios2& t) {
    // No translation, echo or signals: the bytes of a scale or printer pass as they are.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXOFF | IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

void AplicarConfig(termios2& t, const ConfigSerial& cfg) {
    AplicarModoRaw(t);
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL | CodigoVelocidade(cfg.Baud) | BitsDeDados(cfg.Data);
    t.c_ispeed = t.c_ospeed = static_cast<speed_t>(cfg.Baud);

    switch (cfg.Parity) {
        case pNone: break;
        case pOdd: t.c_cflag |= PARENB | PARODD; break;
        case pEven: t.c_cflag |= PARENB; break;
        case pMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case pSpace: t.c_cflag |= PARENB | CMSPAR; break;
    }
    // Linux has no 1.5 stop bits setting; the UART sends 1.5 for "2" with 5 data bits anyway.
    if (cfg.Stop != s1) t.c_cflag |= CSTOPB;

    switch (cfg.HandShake) {
        case hsNenhum: break;
        case hsXON_XOFF: t.c_iflag |= IXON | IXOFF; break;
        case hsRTS_CTS: t.c_cflag |= CRTSCTS; break;
        case hsDTR_DSR:
            // termios has no DTR/DSR flow control: the setting is kept, the line runs without flow
            // control.
            break;
    }
}

// In raw mode a terminal reads 0 bytes only once it has hung up (the other side of a
// pseudo-terminal closed, a USB adapter pulled out): the line is gone, as a closed peer is.
class SerialPort final : public FdPort {
public:
    SerialPort(int fd, std::string nome) : FdPort(fd, std::move(nome), true, Fim::Erro) {}

    void Configurar(const ConfigSerial& cfg) override {
        if (const int erro = Aplicar(cfg)) ErroNaPorta("Erro ao configurar a porta " + Nome(), erro);
    }

    // 0, or the error with which the line refused the settings.
    int Aplicar(const ConfigSerial& cfg) {
        termios2 t{};
        if (::ioctl(Fd(), TCGETS2, &t) != 0) return errno;
        AplicarConfig(t, cfg);
        return ::ioctl(Fd(), TCSETS2, &t) == 0 ? 0 : errno;
    }

    // Only what was received is stale. A write returns before the line has sent its bytes, so
    // flushing the output too would throw away the command sent just before a query.
    void Descartar() override {
        if (::ioctl(Fd(), TCFLSH, TCIFLUSH) != 0) ErroNaPorta("Erro ao limpar a porta " + Nome(), errno);
    }
};

}  // namespace

std::unique_ptr<DevicePort> AbrirSerial(const std::string& caminho, const std::string& nome,
                                        const ConfigSerial& cfg) {
    // A COM name stands for a device path: the message names the path that was tried.
    const std::string contexto = "Erro ao abrir a porta " + nome + (caminho == nome ? "" : " (" + caminho + ")");
    int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ErroDoSistema(TPerifDeviceErro::Abertura, contexto, errno);
    // A regular file is no line: writing requests into it would overwrite what it holds.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EPerifDevice(TPerifDeviceErro::Abertura, contexto + ": um arquivo comum não é uma linha serial");
    }
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) {
        int erro = errno;
        if (erro == ENOTTY) return std::make_unique<FdPort>(fd, nome, true, FdPort::Fim::Silencio);  // not a tty
        ::close(fd);
        ErroDoSistema(TPerifDeviceErro::Abertura, contexto, erro);
    }
    auto porta = std::make_unique<SerialPort>(fd, nome);
    // A line that cannot take its settings while it opens is a port that could not be opened.
    if (const int erro = porta->Aplicar(cfg))
        ErroDoSistema(TPerifDeviceErro::Abertura, "Erro ao configurar a porta " + nome, erro);
    return porta;
}

}  // namespace perif::portas
