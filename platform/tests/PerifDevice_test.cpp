// The device transport over real pseudo-terminals: port names and their kinds, the settings rules,
// serial settings as the line sees them, the three read modes, time-outs and discarding input.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/PerifDevice.h"
#include "platform/tests/support/TestSupport.h"

namespace {

using namespace perif;
using std::chrono::milliseconds;
using testing::HasSubstr;
using Relogio = std::chrono::steady_clock;

// Runs `acao` on another thread after `atraso`, joined at the end of the scope.
class Depois {
public:
    Depois(milliseconds atraso, std::function<void()> acao)
        : t_([atraso, acao = std::move(acao)] {
              std::this_thread::sleep_for(atraso);
              acao();
          }) {}
    ~Depois() { t_.join(); }

private:
    std::thread t_;
};

using testsupport::Raised;

// The device error that `f` raises, for tests that expect one.
EPerifDevice ErroDe(const std::function<void()>& f) {
    auto e = Raised<EPerifDevice>(f);
    if (!e) {
        ADD_FAILURE() << "no device error was raised";
        return EPerifDevice(TPerifDeviceErro::EntradaSaida, "(nothing raised)");
    }
    return *e;
}

// ---- port names -------------------------------------------------------------------------------

TEST(PerifDevicePort, NameSetsTheKindAndTheStoredForm) {
    struct Caso {
        const char* dado;
        const char* guardado;
        TPerifDeviceType tipo;
    };
    const Caso casos[] = {
        {"", "", dtNenhum},
        {"   ", "", dtNenhum},
        {"*", "*", dtRawPrinter},
        {"null", "null", dtNenhum},
        {"NULL:qualquer", "NULL:qualquer", dtNenhum},
        {"tcp:192.168.0.5:9100", "tcp:192.168.0.5:9100", dtTCP},
        {"raw:Balcao", "raw:Balcao", dtRawPrinter},
        {"bth:00:11:22", "bth:00:11:22", dtBlueTooth},
        {"cupom.txt", "cupom.txt", dtFile},
        {"com1.txt", "COM1.TXT", dtFile},  // the .TXT rule comes before COM
        {"file:/tmp/recibo.prn", "file:/tmp/recibo.prn", dtFile},
        {" lpt1 ", "LPT1", dtParallel},
        {"com3", "COM3", dtSerial},
        {"Com10", "COM10", dtSerial},
        {"dll:elgin", "dll:elgin", dtHook},
        {"usb001", "usb001", dtUSB},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", dtSerial},
        {"/dev/serial/../ttyUSB0", "/dev/serial/../ttyUSB0", dtSerial},
        {"/dev/../var/spool/cupom", "/dev/../var/spool/cupom", dtFile},  // names a path outside /dev
        {"/var/spool/recibo.prn", "/var/spool/recibo.prn", dtFile},
        {"EPSON_TM_T20", "EPSON_TM_T20", dtRawPrinter},
    };
    for (const auto& c : casos) {
        TPerifDevice d;
        d.SetPorta(c.dado);
        EXPECT_EQ(d.Porta(), c.guardado) << c.dado;
        EXPECT_EQ(NomeDeviceType(d.DeviceType()), NomeDeviceType(c.tipo)) << c.dado;
    }
}

TEST(PerifDevicePort, LinkToADeviceIsASerialLine) {
    testsupport::PtyPair pty;
    testsupport::TempDir dir;
    auto link = dir / "balanca";
    std::filesystem::create_symlink(pty.SlavePath(), link);
    TPerifDevice d;
    d.SetPorta(link.string());
    EXPECT_EQ(d.DeviceType(), dtSerial);
    d.Ativar();
    d.EnviaString("\x05");
    EXPECT_EQ(pty.ReadExactly(1), "\x05");
}

// A regular file is never taken for a serial line: requests written into it would overwrite it.
TEST(PerifDevicePort, RegularFileUnderDevIsNoSerialLine) {
    if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
    const std::string arquivo = "/dev/shm/wstest-porta-" + std::to_string(::getpid());
    struct Apagar {
        const std::string& caminho;
        ~Apagar() {
            std::error_code ec;
            std::filesystem::remove(caminho, ec);
        }
    } apagar{arquivo};
    testsupport::WriteFile(arquivo, "intacto");
    TPerifDevice d;
    d.SetPorta(arquivo);
    ASSERT_EQ(d.DeviceType(), dtSerial);
    auto e = ErroDe([&] { d.Ativar(); });
    EXPECT_EQ(e.Tipo(), TPerifDeviceErro::Abertura);
    EXPECT_FALSE(d.Ativo());
    EXPECT_EQ(testsupport::ReadFile(arquivo), "intacto");
}

// A link to a device that went away (socat removes its links when it ends, a driver its alias) is
// a serial line that does not open: nothing is created where the link stood, so the device's link
// can be made again.
TEST(PerifDevicePort, LinkOfAVanishedDeviceStaysASerialLine) {
    namespace fs = std::filesystem;
    for (bool linkRemovido : {false, true}) {
        SCOPED_TRACE(linkRemovido ? "link removed after the name was set" : "dangling link");
        testsupport::TempDir dir;
        testsupport::PtyPair pty;
        const auto link = dir / "balanca";
        fs::create_symlink(linkRemovido ? fs::path(pty.SlavePath()) : dir / "pts-que-sumiu", link);
        TPerifDevice d;
        d.SetPorta(link.string());
        if (linkRemovido) fs::remove(link);
        EXPECT_EQ(d.DeviceType(), dtSerial);
        EXPECT_EQ(ErroDe([&] { d.Ativar(); }).Tipo(), TPerifDeviceErro::Abertura);
        EXPECT_FALSE(d.Ativo());
        EXPECT_EQ(fs::is_symlink(link), !linkRemovido);
        EXPECT_EQ(fs::exists(fs::symlink_status(link)), !linkRemovido) << "a file stands where the link was";
    }
}

// A scale's port is a line, a TCP port or none: what a printer's device would take for a file, a
// print queue or a printer's port is refused with the message that names it, by the rule and by the
// scale's device alike, and nothing is ever created on disk for it.
TEST(PerifDevicePort, ScalePortIsNeverAFileOrAPrintQueue) {
    struct Caso {
        std::string porta;  // "{tmp}" stands for a temporary folder
        std::string recusa;
        std::string caminho;
    };
    const Caso casos[] = {
        {"ttyUSB0", "Porta inválida para a balança: ttyUSB0 (use /dev/ttyUSB0)", ""},
        {"balanca", "Porta inválida para a balança: balanca (use /dev/balanca)", ""},
        {"*", "Porta inválida para a balança: *", ""},
        {"RAW:Balcao", "Porta inválida para a balança: RAW:Balcao", ""},
        {"EPSON TM-T20", "Porta inválida para a balança: EPSON TM-T20", ""},
        {"{tmp}/peso.txt", "Porta inválida para a balança: {tmp}/peso.txt", ""},
        {"FILE:{tmp}/peso", "Porta inválida para a balança: FILE:{tmp}/peso", ""},
        {" lpt1 ", "Porta inválida para a balança: LPT1", ""},
        {"DLL:TOLEDO", "Porta inválida para a balança: DLL:TOLEDO", ""},
        {"usb0", "Portas USB não são suportadas neste sistema: usb0", ""},
        {"COMX", "Porta inválida: COMX", ""},
        {"com3", "", "/dev/ttyS2"},
        {"/dev/ttyUSB0", "", "/dev/ttyUSB0"},
        {"/dev/serial/../ttyUSB0", "", "/dev/ttyUSB0"},
        {"{tmp}/balanca", "", "{tmp}/balanca"},  // a link not made yet: a line that does not open
        {"TCP:127.0.0.1:9100", "", ""},
        {"NULL", "", ""},
        {"", "", ""},
    };
    for (const Caso& c : casos) {
        testsupport::TempDir dir;
        auto local = [&](std::string t) {
            if (const auto p = t.find("{tmp}"); p != std::string::npos) t.replace(p, 5, dir.Path().string());
            return t;
        };
        const std::string porta = local(c.porta);
        SCOPED_TRACE(porta);
        const TPortaDeBalanca regra = ConferirPortaDeBalanca(porta);
        EXPECT_EQ(regra.recusa, local(c.recusa));
        EXPECT_EQ(regra.caminho, local(c.caminho));
        if (c.recusa.empty() && c.caminho.rfind("{tmp}", 0) != 0) continue;  // these open as they always did

        TPerifDevice d;
        d.SetPortaDeBalanca(true);
        d.SetPorta(porta);
        auto e = ErroDe([&] { d.Ativar(); });
        if (!c.recusa.empty()) {
            EXPECT_EQ(e.Tipo(), TPerifDeviceErro::Configuracao);
            EXPECT_EQ(e.what(), regra.recusa);
        } else {
            EXPECT_EQ(e.Tipo(), TPerifDeviceErro::Abertura);
            EXPECT_THAT(e.what(), HasSubstr("Erro ao abrir a porta " + porta + ": No such file or directory"));
        }
        EXPECT_FALSE(d.Ativo());
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "something was created for a scale";
    }

    // A file where the scale's line should be is left as it is.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "balanca", "intacto");
    TPerifDevice d;
    d.SetPortaDeBalanca(true);
    d.SetPorta((dir / "balanca").string());
    EXPECT_THAT(ErroDe([&] { d.Ativar(); }).what(), HasSubstr("um arquivo comum não é uma linha serial"));
    EXPECT_EQ(testsupport::ReadFile(dir / "balanca"), "intacto");
}

TEST(PerifDevicePort, ChangingWhileOpenIsRefused) {
    testsupport::PtyPair pty;
    TPerifDevice d;
    d.SetPorta(pty.SlavePath());
    d.Ativar();
    auto e = ErroDe([&] { d.SetPorta("COM2"); });
    EXPECT_EQ(e.Tipo(), TPerifDeviceErro::Configuracao);
    EXPECT_STREQ(e.what(), "Não é possível mudar a Porta com o Dispositivo Ativo");
    EXPECT_EQ(d.Porta(), pty.SlavePath());
    d.SetPorta(" " + pty.SlavePath() + " ");  // the same name: nothing happens
    EXPECT_TRUE(d.Ativo());
    d.Desativar();
    d.SetPorta("com2");
    EXPECT_EQ(d.Porta(), "COM2");
}

TEST(PerifDevicePort, PortsThatDoNotOpen) {
    struct Caso {
        const char* porta;
        TPerifDeviceErro tipo;
        const char* mensagem;  // part of the message: the fixed text, the name or the system's detail
    };
    const Caso casos[] = {
        {"", TPerifDeviceErro::Configuracao, "Porta não definida"},
        {"DLL:ELGIN", TPerifDeviceErro::Configuracao, "Porta não definida"},  // a hook port nobody serves
        {"USB001", TPerifDeviceErro::Configuracao, "USB"},
        {"BTH:00:11:22:33", TPerifDeviceErro::Configuracao, "Bluetooth"},
        {"COMX", TPerifDeviceErro::Configuracao, "COMX"},
        {"/dev/nao-existe-ws", TPerifDeviceErro::Abertura, "No such file or directory"},
        {"TCP:127.0.0.1", TPerifDeviceErro::Configuracao, "TCP:127.0.0.1"},
        {"TCP:127.0.0.1:porta", TPerifDeviceErro::Configuracao, "TCP:127.0.0.1:porta"},
    };
    for (const auto& c : casos) {
        TPerifDevice d;
        d.SetPorta(c.porta);
        auto e = ErroDe([&] { d.Ativar(); });
        EXPECT_EQ(e.Tipo(), c.tipo) << c.porta;
        EXPECT_THAT(e.what(), HasSubstr(c.mensagem)) << c.porta;
        EXPECT_FALSE(d.Ativo()) << c.porta;
    }
    TPerifDevice semPorta;
    EXPECT_STREQ(ErroDe([&] { semPorta.Ativar(); }).what(), "Porta não definida");
}

TEST(PerifDevicePort, WithoutAPortNothingGoesOutOrComesIn) {
    TPerifDevice vazia;
    vazia.EnviaString("abc");
    EXPECT_EQ(vazia.LeString(5000), "");
    EXPECT_EQ(vazia.BytesParaLer(), 0);

    TPerifDevice nula;
    nula.SetPorta("NULL");
    nula.Ativar();
    EXPECT_TRUE(nula.Ativo());
    nula.EnviaString("abc");
    EXPECT_EQ(nula.LeString(5000), "");
}

TEST(PerifDevicePort, ClosedPortNeitherReadsNorTakesWrites) {
    testsupport::PtyPair pty;
    TPerifDevice d;
    d.SetPorta(pty.SlavePath());
    auto inicio = Relogio::now();
    EXPECT_EQ(d.LeString(5000), "");
    EXPECT_LT(Relogio::now() - inicio, milliseconds(1000));
    EXPECT_EQ(d.BytesParaLer(), 0);
    auto e = ErroDe([&] { d.EnviaString("x"); });
    EXPECT_EQ(e.Tipo(), TPerifDeviceErro::PortaFechada);
    EXPECT_THAT(e.what(), HasSubstr(pty.SlavePath()));
}

TEST(PerifDevicePort, DeviceThatIsNoTerminal) {
    TPerifDevice d;
    d.SetPorta("/dev/null");
    d.Ativar();
    d.SetBaud(4800);  // no line to configure: kept, nothing fails
    d.EnviaString("abc");
    EXPECT_EQ(d.BytesParaLer(), 0);
}

TEST(PerifDevicePort, HookPortCallsTheFourEvents) {
    TPerifDevice d;
    d.SetPorta("DLL:EPSON");
    std::string log;
    d.HookAtivar = [&](const std::string& porta, const std::string&) { log += "ativar " + porta + ";"; };
    d.HookDesativar = [&](const std::string& porta) { log += "desativar " + porta + ";"; };
    d.HookEnviaString = [&](const ByteString& b) { log += "envia " + b + ";"; };
    d.HookLeString = [&](int n, int t, ByteString& r) {
        log += "le " + std::to_string(n) + " " + std::to_string(t) + ";";
        r = "OK";
    };
    d.Ativar();
    d.EnviaString("abc");
    EXPECT_EQ(d.LeString(700, 3), "OK");
    d.Desativar();
    EXPECT_EQ(log, "ativar DLL:EPSON;envia abc;le 3 700;desativar DLL:EPSON;");
}

// ---- settings ---------------------------------------------------------------------------------

TEST(PerifDeviceSettings, OutOfRangeIsRefusedAndNotStored) {
    const std::string msgBaud = "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600";
    const std::string msgData = "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8";
    TPerifDevice d;
    for (int baud : {49, 0, -9600, 4000001}) {
        auto e = ErroDe([&] { d.SetBaud(baud); });
        EXPECT_EQ(e.Tipo(), TPerifDeviceErro::Configuracao) << baud;
        EXPECT_EQ(e.what(), msgBaud) << baud;
        EXPECT_EQ(d.Baud(), 9600);
    }
    for (int bits : {4, 9, 0}) {
        auto e = ErroDe([&] { d.SetData(bits); });
        EXPECT_EQ(e.Tipo(), TPerifDeviceErro::Configuracao) << bits;
        EXPECT_EQ(e.what(), msgData) << bits;
        EXPECT_EQ(d.Data(), 8);
    }
    for (int baud : {50, 4000000}) {
        d.SetBaud(baud);
        EXPECT_EQ(d.Baud(), baud);
    }
    for (int bits : {5, 8}) {
        d.SetData(bits);
        EXPECT_EQ(d.Data(), bits);
    }
}

TEST(PerifDeviceSettings, TimeOutInSecondsIsClamped) {
    TPerifDevice d;
    EXPECT_EQ(d.TimeOutMilissegundos(), 3000);
    struct Caso {
        int segundos, ms;
    };
    // Seconds past what milliseconds in an int can hold stop at the largest whole second that fits.
    const int maior = std::numeric_limits<int>::max();
    for (auto c : {Caso{-3, 1000}, Caso{0, 1000}, Caso{1, 1000}, Caso{2, 2000}, Caso{7, 7000},
                   Caso{maior / 1000, maior / 1000 * 1000}, Caso{maior / 1000 + 1, maior / 1000 * 1000},
                   Caso{maior, maior / 1000 * 1000}}) {
        d.SetTimeOut(c.segundos);
        EXPECT_EQ(d.TimeOutMilissegundos(), c.ms) << c.segundos;
        EXPECT_EQ(d.TimeOut(), c.ms / 1000) << c.segundos;
    }
}

TEST(PerifDeviceSettings, DefaultsKeepThePortAndTheTimeOut) {
    testsupport::PtyPair pty;
    TPerifDevice d;
    d.SetPorta(pty.SlavePath());
    d.SetTimeOutMilissegundos(450);
    d.SetBaud(4800);
    d.SetData(7);
    d.SetParity(pMark);
    d.SetStop(s2);
    d.SetHandShake(hsRTS_CTS);
    d.Ativar();
    d.SetDefaultValues();

    EXPECT_EQ(d.DeviceToString(), "9600,8,N,1,hsNenhum,TimeOut:450");
    EXPECT_EQ(d.Porta(), pty.SlavePath());
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS), 0u);
}

// What the line holds (tcgetattr on the other side of the pseudo-terminal) for each set of settings,
// whether they were set before the port opened or changed while it is open.
TEST(PerifDeviceSettings, SerialSettingsReachTheLine) {
    struct Caso {
        int baud;
        int data;
        TPerifSerialParity paridade;
        TPerifSerialStop stop;
        TPerifHandShake hs;
        speed_t velocidade;
        tcflag_t cflag;  // of PARODD | CMSPAR | CSTOPB | CRTSCTS
        tcflag_t iflag;  // of IXON | IXOFF
        const char* resumo;
    };
    // A pseudo-terminal always keeps CS8 and clears PARENB, so data bits and the parity switch itself
    // cannot be seen here; the kind of parity, the stop bits and the flow control can.
    const Caso casos[] = {
        {9600, 8, pNone, s1, hsNenhum, B9600, 0, 0, "9600,8,N,1,hsNenhum"},
        {4800, 7, pEven, s1, hsNenhum, B4800, 0, 0, "4800,7,E,1,hsNenhum"},
        {19200, 8, pOdd, s2, hsXON_XOFF, B19200, PARODD | CSTOPB, IXON | IXOFF, "19200,8,O,2,hsXON_XOFF"},
        {115200, 5, pMark, s1eMeio, hsRTS_CTS, B115200, PARODD | CMSPAR | CSTOPB | CRTSCTS, 0,
         "115200,5,M,1.5,hsRTS_CTS"},
        // no DTR/DSR flow control on Linux: kept as a setting, the line has none
        {2400, 6, pSpace, s1, hsDTR_DSR, B2400, CMSPAR, 0, "2400,6,S,1,hsDTR_DSR"},
    };
    const tcflag_t mascaraC = PARODD | CMSPAR | CSTOPB | CRTSCTS;
    for (const auto& c : casos) {
        for (bool aberta : {false, true}) {
            testsupport::PtyPair pty;
            TPerifDevice d;
            d.SetPorta(pty.SlavePath());
            if (aberta) d.Ativar();
            d.SetBaud(c.baud);
            d.SetData(c.data);
            d.SetParity(c.paridade);
            d.SetStop(c.stop);
            d.SetHandShake(c.hs);
            if (!aberta) d.Ativar();

            SCOPED_TRACE(std::string(c.resumo) + (aberta ? " changed while open" : " set before opening"));
            termios t{};
            ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &t), 0);
            EXPECT_EQ(::cfgetospeed(&t), c.velocidade);
            EXPECT_EQ(t.c_cflag & mascaraC, c.cflag);
            EXPECT_EQ(t.c_iflag & static_cast<tcflag_t>(IXON | IXOFF), c.iflag);
            EXPECT_EQ(t.c_lflag & static_cast<tcflag_t>(ICANON | ECHO | ISIG), 0u);  // raw
            EXPECT_EQ(t.c_oflag & static_cast<tcflag_t>(OPOST), 0u);
            EXPECT_EQ(d.DeviceToString(), std::string(c.resumo) + ",TimeOut:3000");
        }
    }
}

TEST(PerifDeviceSettings, NonStandardBaudRate) {
    testsupport::PtyPair pty;
    TPerifDevice d;
    d.SetPorta(pty.SlavePath());
    d.SetBaud(14400);
    d.Ativar();
    d.SetBaud(250000);
    EXPECT_EQ(d.Baud(), 250000);
    d.EnviaString("ok");
    EXPECT_EQ(pty.ReadExactly(2), "ok");
}

// ---- reading and writing ----------------------------------------------------------------------

class PerifDeviceSerial : public ::testing::Test {
protected:
    void SetUp() override {
        dev.SetPorta(pty.SlavePath());
        dev.Ativar();
    }

    // Waits (bounded) until the device sees `n` bytes waiting.
    void Chegaram(int n) {
        auto fim = Relogio::now() + milliseconds(2000);
        while (dev.BytesParaLer() < n && Relogio::now() < fim) std::this_thread::sleep_for(milliseconds(2));
        ASSERT_EQ(dev.BytesParaLer(), n);
    }

    testsupport::PtyPair pty;
    TPerifDevice dev;
};

TEST_F(PerifDeviceSerial, WithoutCountOrTerminatorReturnsWhatHasArrived) {
    pty.Write("\x02 1.234\x03");
    Chegaram(8);
    auto inicio = Relogio::now();
    EXPECT_EQ(dev.LeString(3000), "\x02 1.234\x03");
    EXPECT_LT(Relogio::now() - inicio, milliseconds(1000));  // no waiting for more
    EXPECT_EQ(dev.BytesParaLer(), 0);
}

TEST_F(PerifDeviceSerial, WithoutCountOrTerminatorWaitsForTheFirstBytes) {
    Depois escreve(milliseconds(100), [&] { pty.Write("PESO"); });
    EXPECT_EQ(dev.LeString(3000), "PESO");
}

TEST_F(PerifDeviceSerial, ExactCountOverSeveralArrivals) {
    pty.Write("12");
    {
        Depois escreve(milliseconds(100), [&] { pty.Write("345678"); });
        EXPECT_EQ(dev.LeString(3000, 5), "12345");
    }
    EXPECT_EQ(dev.LeString(3000, 3), "678");
}

TEST_F(PerifDeviceSerial, TerminatorDroppedAndTheRestKept) {
    pty.Write("P1\rP2\rP3");
    EXPECT_EQ(dev.LeString(3000, 0, "\r"), "P1");
    EXPECT_EQ(dev.LeString(3000, 0, "\r"), "P2");
    Chegaram(2);
    EXPECT_EQ(dev.LeString(3000), "P3");
}

// The terminator's two bytes come in two arrivals: "\n" is written only once the read has taken
// "AB\r" off the line.
TEST_F(PerifDeviceSerial, TerminatorSplitOverTwoArrivals) {
    // Bytes waiting on the line that no read has taken yet (the test's slave shares the device's queue).
    auto naLinhaChegaA = [&](int n) {
        const auto fim = Relogio::now() + milliseconds(2000);
        int pendentes = -1;
        while ((::ioctl(pty.SlaveFd(), FIONREAD, &pendentes) != 0 || pendentes != n) && Relogio::now() < fim)
            std::this_thread::sleep_for(milliseconds(1));
        return pendentes == n;
    };
    pty.Write("AB\r");
    ASSERT_TRUE(naLinhaChegaA(3));
    bool partido = false;
    {
        Depois escreve(milliseconds(0), [&] {
            partido = naLinhaChegaA(0);
            pty.Write("\nCD");
        });
        EXPECT_EQ(dev.LeString(3000, 0, "\r\n"), "AB");
    }
    EXPECT_TRUE(partido) << "the read never took the first part on its own";
    Chegaram(2);
    EXPECT_EQ(dev.LeString(3000, 0, ""), "CD");
}

TEST_F(PerifDeviceSerial, TimeOutInEveryMode) {
    struct Caso {
        const char* modo;
        int numBytes;
        const char* terminador;
    };
    for (auto c : {Caso{"first bytes", 0, ""}, Caso{"count", 4, ""}, Caso{"terminator", 0, "\r"}}) {
        SCOPED_TRACE(c.modo);
        const bool algunsBytes = c.numBytes > 0 || *c.terminador;
        if (algunsBytes) pty.Write("AB");  // some bytes, never enough
        auto inicio = Relogio::now();
        auto e = ErroDe([&] { dev.LeString(150, c.numBytes, c.terminador); });
        EXPECT_EQ(e.Tipo(), TPerifDeviceErro::TempoEsgotado);
        EXPECT_THAT(e.what(), HasSubstr(pty.SlavePath()));
        auto passou = Relogio::now() - inicio;
        EXPECT_GE(passou, milliseconds(150));
        EXPECT_LT(passou, milliseconds(3000));
        if (algunsBytes) {
            EXPECT_EQ(dev.LeString(1000), "AB");  // nothing received is lost
        }
    }
}

TEST_F(PerifDeviceSerial, ZeroTimeOutUsesTheDevicesOwn) {
    dev.SetTimeOutMilissegundos(200);
    auto inicio = Relogio::now();
    EXPECT_EQ(ErroDe([&] { dev.LeString(0); }).Tipo(), TPerifDeviceErro::TempoEsgotado);
    EXPECT_GE(Relogio::now() - inicio, milliseconds(200));
}

// A line that streams without a pause: every read ends by its deadline and holds a bounded amount,
// whatever keeps coming.
class LinhaQueNaoPara {
public:
    explicit LinhaQueNaoPara(testsupport::PtyPair& pty) : pty_(pty), t_([this] { Rodar(); }) {}
    ~LinhaQueNaoPara() {
        parar_ = true;
        t_.join();
    }

private:
    void Rodar() {
        const int fd = pty_.MasterFd();
        const int antes = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, antes | O_NONBLOCK);  // so that a full line never keeps it from stopping
        const std::string bloco(512, 'x');
        const auto fim = Relogio::now() + std::chrono::seconds(10);
        while (!parar_ && Relogio::now() < fim) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 10) == 1) (void)!::write(fd, bloco.data(), bloco.size());
        }
        ::fcntl(fd, F_SETFL, antes);
    }

    testsupport::PtyPair& pty_;
    std::atomic<bool> parar_{false};
    std::thread t_;
};

TEST_F(PerifDeviceSerial, EndlessStreamNeitherHoldsAReadNorFillsTheMemory) {
    LinhaQueNaoPara linha(pty);
    auto ate = Relogio::now() + milliseconds(2000);
    while (dev.BytesParaLer() == 0 && Relogio::now() < ate) std::this_thread::sleep_for(milliseconds(2));
    const auto prazo = milliseconds(300);
    {
        SCOPED_TRACE("terminator that never comes");
        auto inicio = Relogio::now();
        auto e = ErroDe([&] { dev.LeString(300, 0, "\r"); });
        EXPECT_LT(Relogio::now() - inicio, prazo + milliseconds(700));
        EXPECT_THAT(e.Tipo(), testing::AnyOf(TPerifDeviceErro::TempoEsgotado, TPerifDeviceErro::EntradaSaida));
    }
    {
        SCOPED_TRACE("whatever has arrived");
        auto inicio = Relogio::now();
        EXPECT_LE(dev.LeString(300).size(), kLimiteLeituraBytes);
        EXPECT_LT(Relogio::now() - inicio, prazo + milliseconds(700));
    }
    {
        SCOPED_TRACE("a count");
        EXPECT_EQ(dev.LeString(300, 10), std::string(10, 'x'));
    }
}

TEST_F(PerifDeviceSerial, LimparDiscardsOldAndKeptBytes) {
    pty.Write("X\rvelho");
    EXPECT_EQ(dev.LeString(3000, 0, "\r"), "X");
    Chegaram(5);
    dev.Limpar();
    EXPECT_EQ(dev.BytesParaLer(), 0);
    pty.Write("novo");
    EXPECT_EQ(dev.LeString(3000, 4), "novo");
}

// A query sends its command and clears the line before reading the reply: the command must still
// reach the other end.
TEST_F(PerifDeviceSerial, LimparKeepsWhatWasAlreadySent) {
    dev.EnviaString("\x1B\x76");
    dev.Limpar();
    EXPECT_EQ(pty.ReadExactly(2), "\x1B\x76");
}

TEST_F(PerifDeviceSerial, SendsEveryByteUnchanged) {
    std::string todos;
    for (int i = 0; i < 256; ++i) todos += static_cast<char>(i);
    dev.EnviaString(todos);
    EXPECT_EQ(pty.ReadExactly(256), todos);

    // More than the line's buffer holds: partial writes must all go out, in order.
    std::string grande;
    for (int i = 0; i < 300000; ++i) grande += static_cast<char>('a' + i % 26);
    std::string recebido;
    {
        Depois le(milliseconds(0), [&] { recebido = pty.ReadExactly(grande.size(), milliseconds(10000)); });
        dev.EnviaString(grande);
    }
    EXPECT_TRUE(recebido == grande) << recebido.size() << " bytes received";
}

// With a send interval the bytes go in blocks of 64 with that pause between them: the test clock
// takes each pause and sees what has reached the other end by then.
TEST_F(PerifDeviceSerial, SendIntervalGoesInBlocksWithPauses) {
    class RelogioDaLinha final : public Clock {
    public:
        explicit RelogioDaLinha(testsupport::PtyPair& pty) : pty_(pty) {}
        SteadyClock::time_point Now() const override { return agora_; }
        void Sleep(Millis ms) override {
            pausas.push_back(ms);
            blocos.push_back(pty_.Read(milliseconds(1000), milliseconds(30)));
            agora_ += ms;
        }
        std::vector<Millis> pausas;
        std::vector<std::string> blocos;

    private:
        testsupport::PtyPair& pty_;
        SteadyClock::time_point agora_{};
    };
    std::string dados;
    for (int i = 0; i < 200; ++i) dados += static_cast<char>(i);
    RelogioDaLinha relogio(pty);
    {
        ClockOverride usar(relogio);
        dev.SetSendBytesInterval(7);
        dev.EnviaString(dados);
    }
    relogio.blocos.push_back(pty.Read());
    EXPECT_EQ(relogio.pausas, (std::vector<Millis>{Millis(7), Millis(7), Millis(7)}));
    EXPECT_EQ(relogio.blocos, (std::vector<std::string>{dados.substr(0, 64), dados.substr(64, 64),
                                                          dados.substr(128, 64), dados.substr(192)}));
}

TEST_F(PerifDeviceSerial, SurplusOfAnExactReadIsKeptForTheNext) {
    dev.EnviaString("ABCD");
    EXPECT_EQ(pty.ReadExactly(2), "AB");
    EXPECT_EQ(pty.ReadExactly(2), "CD");
}

// ---- a line that goes away --------------------------------------------------------------------

// Whichever operation meets the hung-up line first reports a line that went away. A scale's device
// closes the port there and fails every read and send as the line did until it opens again, which
// reaches the device now behind the name; any other device keeps its port as it was.
TEST(PerifDeviceLostLine, ScaleLineThatHangsUpIsClosedAndOpensAgainBehindItsName) {
    struct Caso {
        const char* nome;
        std::function<void(TPerifDevice&)> operacao;
    };
    const Caso casos[] = {
        {"read", [](TPerifDevice& d) { d.LeString(2000); }},
        {"read_to_a_terminator", [](TPerifDevice& d) { d.LeString(2000, 0, "\r"); }},
        {"bytes_waiting", [](TPerifDevice& d) { d.BytesParaLer(); }},
        {"purge", [](TPerifDevice& d) { d.Limpar(); }},
        {"send", [](TPerifDevice& d) { d.EnviaString("x"); }},
        {"settings", [](TPerifDevice& d) { d.SetBaud(4800); }},
    };
    for (const Caso& c : casos) {
        for (bool balanca : {true, false}) {
            SCOPED_TRACE(std::string(c.nome) + (balanca ? ", a scale's port" : ", a printer's port"));
            testsupport::PtyBehindLink linha;
            TPerifDevice d;
            d.SetPortaDeBalanca(balanca);
            d.SetPorta(linha.link.string());
            d.Ativar();
            linha.Unplug();

            const auto inicio = Relogio::now();
            auto e = ErroDe([&] { c.operacao(d); });
            EXPECT_EQ(e.Tipo(), TPerifDeviceErro::ConexaoEncerrada);
            EXPECT_THAT(e.what(), HasSubstr(linha.link.string()));
            EXPECT_LT(Relogio::now() - inicio, milliseconds(1500)) << "told at once, not at the time-out";
            EXPECT_EQ(d.Ativo(), !balanca);
            if (!balanca) continue;

            EXPECT_EQ(ErroDe([&] { d.LeString(100); }).Tipo(), TPerifDeviceErro::ConexaoEncerrada);
            EXPECT_EQ(ErroDe([&] { d.EnviaString("x"); }).Tipo(), TPerifDeviceErro::ConexaoEncerrada);
            EXPECT_EQ(d.BytesParaLer(), 0);
            linha.Plug();
            d.Ativar();
            d.EnviaString("\x05");
            EXPECT_EQ(linha.pty->ReadExactly(1), "\x05");
            d.Desativar();
        }
    }
}

// A line closed on purpose is no lost line: a closed port reads nothing, as before.
TEST(PerifDeviceLostLine, ClosingOnPurposeForgetsTheLoss) {
    testsupport::PtyBehindLink linha;
    TPerifDevice d;
    d.SetPortaDeBalanca(true);
    d.SetPorta(linha.link.string());
    d.Ativar();
    linha.Unplug();
    EXPECT_EQ(ErroDe([&] { d.Limpar(); }).Tipo(), TPerifDeviceErro::ConexaoEncerrada);
    d.Desativar();
    EXPECT_EQ(d.LeString(100), "");
    EXPECT_EQ(ErroDe([&] { d.EnviaString("x"); }).Tipo(), TPerifDeviceErro::PortaFechada);
}

}  // namespace
