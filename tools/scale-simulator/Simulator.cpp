// scale-simulator: a checkout scale on a pseudo-terminal. Prints the terminal's path on the first
// line of its output, then answers the drivers' requests in the chosen model's framing with the
// current reading, which changes from standard input or from a script.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/scale-simulator/ScaleFrames.h"

namespace {

using namespace scalesim;
using Relogio = std::chrono::steady_clock;

// Printed to standard output by --help and, after every refused option, to standard error by Uso.
const char* const kAjuda = R"(Usage: scale-simulator --model MODEL [options]

A checkout scale on a pseudo-terminal. The first line of output is the terminal's path; open it as
the scale's port. Requests of the model's driver are answered with the current reading.

Options:
  --model MODEL    the scale model, by number (0..36) or name (Toledo, Filizola, ...); required
  --list-models    print the models' numbers and names, then end
  --weight W       the reading at start (default 0)
  --link PATH      also make a symbolic link PATH to the terminal (removed at exit)
  --script FILE    change the reading from FILE: one "reading [duration-ms]" per line, in order; a
                   line without a duration holds for good; blank lines and lines starting with #
                   are skipped. Standard input is then not read.
  --monitor MS     also send a frame every MS milliseconds without being asked. Models whose
                   driver never asks (11 Lider, 17 Libratek) send every 200 ms unless set.
  --help           this text

A reading is a weight in kilograms ("1.234", "-0.5"; a comma also serves as the separator),
"unstable", "overload" or "silent" (no reply at all). Without --script each line of standard input
is a new reading. At the end of standard input (or started with </dev/null) the last reading stays
and the simulator runs on: only SIGTERM or SIGINT (Ctrl-C) end it.

A status the model has no frame for comes out as the nearest frame it has: Toledo 2090 unstable
reads -9; Toledo 2180, Urano, UranoPOP, Magna, Lider and LucasTec overload read 0; Magna unstable
and Lider below zero read 0. Models read with the generic cut (0, 16, 18-34, 36) send STX, six
bytes of signed grams or six status letters, ETX: read them with PosIni 2 and PosFim 6.
)";

// One line of a script; when duracaoMs is empty the reading holds for good and no later step is
// reached.
struct Passo {
    Leitura leitura;
    std::optional<int> duracaoMs;
};

// -1 in modelo and monitorMs means the option was not given: LerOpcoes refuses a missing model,
// and the Simulador constructor picks the monitor default.
struct Opcoes {
    int modelo = -1;
    Leitura inicial;
    std::string link;
    std::string script;
    int monitorMs = -1;
};

// A self-pipe from the signal handler to the poll loop: the handler writes a byte to [1], and
// Rodar polls [0] and returns 0, so the link and the terminal are closed in main instead of inside
// the handler.
int sinalPipe[2] = {-1, -1};

void AoSinal(int) {
    const char c = 1;
    // write may be called from a signal handler. The pipe is non-blocking, so a full pipe drops
    // the byte instead of stalling, and one unread byte already ends the loop.
    [[maybe_unused]] auto n = ::write(sinalPipe[1], &c, 1);
}

// Exits with status 2 after the message and the help text.
[[noreturn]] void Uso(const std::string& erro) {
    std::cerr << "scale-simulator: " << erro << "\n\n" << kAjuda;
    std::exit(2);
}

// Accepts only a whole decimal text from 0 to 1000000000. "", "-5", "12ms" and values that
// overflow long end the run; errno is cleared first so that an overflow is seen.
int Inteiro(const std::string& opcao, const char* texto) {
    char* fim = nullptr;
    errno = 0;
    const long v = std::strtol(texto, &fim, 10);
    if (*texto == '\0' || *fim != '\0' || errno != 0 || v < 0 || v > 1000000000) Uso("bad value for " + opcao);
    return static_cast<int>(v);
}

// Every option except --help and --list-models takes the next argument, so a last option without a
// value is reported before its name is checked. A repeated option keeps its last value.
Opcoes LerOpcoes(int argc, char** argv) {
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kAjuda;
            std::exit(0);
        }
        if (a == "--list-models") {
            for (int m = 0; m <= perif::kPerifBALModeloMax; ++m) std::cout << m << '\t' << perif::NomeModeloBAL(m) << '\n';
            std::exit(0);
        }
        if (i + 1 >= argc) Uso("unknown option or missing value: " + a);
        const char* valor = argv[++i];
        if (a == "--model") {
            const auto m = perif::ModeloBALDoTexto(valor);
            if (!m) Uso(std::string("unknown scale model: ") + valor + " (--list-models lists them)");
            o.modelo = *m;
        } else if (a == "--weight") {
            auto l = LerLeitura(valor);
            if (!l) Uso(std::string("bad reading: ") + valor);
            o.inicial = *l;
        } else if (a == "--link") {
            o.link = valor;
        } else if (a == "--script") {
            o.script = valor;
        } else if (a == "--monitor") {
            o.monitorMs = Inteiro(a, valor);
        } else {
            Uso("unknown option: " + a);
        }
    }
    if (o.modelo < 0) Uso("--model is required");
    return o;
}

// On each line, leading blanks, tabs and CR are skipped and a # there makes the line a comment.
// The first word is the reading and the next word the duration: "1.5 300" holds 1.5 kg for 300 ms,
// and "overload" holds overload for good. Errors name the file and the line, counted from 1.
std::vector<Passo> LerScript(const std::string& arquivo) {
    std::ifstream in(arquivo);
    if (!in) Uso("cannot read the script " + arquivo);
    std::vector<Passo> passos;
    std::string linha;
    for (int n = 1; std::getline(in, linha); ++n) {
        const auto inicio = linha.find_first_not_of(" \t\r");
        if (inicio == std::string::npos || linha[inicio] == '#') continue;
        const auto espaco = linha.find_first_of(" \t", inicio);
        auto leitura = LerLeitura(linha.substr(inicio, espaco == std::string::npos ? std::string::npos : espaco - inicio));
        if (!leitura) Uso(arquivo + ":" + std::to_string(n) + ": bad reading");
        Passo p{*leitura, std::nullopt};
        if (espaco != std::string::npos) {
            const auto resto = linha.find_first_not_of(" \t\r", espaco);
            if (resto != std::string::npos) {
                std::string duracao = linha.substr(resto);
                while (!duracao.empty() && (duracao.back() == '\r' || duracao.back() == ' ')) duracao.pop_back();
                p.duracaoMs = Inteiro(arquivo + ":" + std::to_string(n), duracao.c_str());
            }
        }
        passos.push_back(p);
    }
    return passos;
}

// Writes what the master side takes now; a full buffer (nobody reading the port) drops the rest, as
// a scale's frames are lost on a line nobody listens to.
void Enviar(int master, const std::string& bytes) {
    size_t feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = ::write(master, bytes.data() + feito, bytes.size() - feito);
        // A write cut short by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A zero or failed write, including EAGAIN from the non-blocking master, gives up on the
        // rest of the frame.
        if (n <= 0) return;
        feito += static_cast<size_t>(n);
    }
}

// Keeps the current reading, the position in the script and two deadlines, one for the script step
// and one for the monitor frame. Rodar is the only loop; it runs until a signal arrives or poll
// fails.
class Simulador {
public:
    explicit Simulador(const Opcoes& o) : modelo_(static_cast<perif::TPerifBALModelo>(o.modelo)), atual_(o.inicial) {
        pedido_ = Pedido(modelo_);
        // An explicit --monitor always wins, 0 included. Otherwise the interval is 200 ms for
        // models whose request is empty, which would never be asked, and 0 (off) for the rest.
        monitorMs_ = o.monitorMs >= 0 ? o.monitorMs : (pedido_.empty() ? 200 : 0);
        // The script is read here, before the terminal is opened, so a bad script ends the run
        // with nothing created; standard input is then ignored.
        if (!o.script.empty()) {
            script_ = LerScript(o.script);
            lerEntrada_ = false;
        }
    }

    int Rodar(int master) {
        const auto agora = Relogio::now();
        proximoMonitor_ = agora + std::chrono::milliseconds(monitorMs_);
        // The first step is applied at start, replacing --weight, and its duration counts from
        // now.
        ProximoPasso(agora);
        std::string entrada;
        for (;;) {
            pollfd fds[3] = {{master, POLLIN, 0}, {sinalPipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            // Standard input is the last entry, so passing 2 leaves it out once input has ended or
            // a script runs; the timeout comes from Espera.
            const int n = ::poll(fds, lerEntrada_ ? 3 : 2, Espera());
            // A signal that interrupts poll gives EINTR, which falls through; the pipe's byte is
            // then seen on the next turn.
            if (n < 0 && errno != EINTR) return 1;
            // Any event on the signal pipe ends the loop with status 0.
            if (fds[1].revents) return 0;
            if (fds[0].revents & POLLIN) Pedidos(master);
            // HUP, ERR and NVAL are taken as well as IN, so a closed standard input is read, gives
            // 0 or less and is dropped. Otherwise poll would report it on every turn and the loop
            // would spin.
            if (lerEntrada_ && (fds[2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
                char buf[256];
                const ssize_t lido = ::read(STDIN_FILENO, buf, sizeof buf);
                if (lido <= 0) {
                    // The scale stays on the line with its last reading until it is ended.
                    lerEntrada_ = false;
                } else {
                    entrada.append(buf, static_cast<size_t>(lido));
                    // Bytes are kept until a newline, and each whole line becomes a reading, so a
                    // line split across reads is applied once it is complete.
                    for (size_t fim; (fim = entrada.find('\n')) != std::string::npos; entrada.erase(0, fim + 1))
                        NovaLeitura(entrada.substr(0, fim));
                }
            }
            const auto t = Relogio::now();
            // Both deadlines are checked after the I/O on every wake, whatever woke poll.
            if (fimDoPasso_ && t >= *fimDoPasso_) ProximoPasso(t);
            if (monitorMs_ > 0 && t >= proximoMonitor_) {
                Enviar(master, Quadro(modelo_, atual_));
                proximoMonitor_ = t + std::chrono::milliseconds(monitorMs_);
            }
        }
    }

private:
    // Milliseconds until the nearest deadline, rounded up so that poll never wakes early and
    // spins: 2.3 ms left gives 3. No deadline gives -1, which waits for ever, and a deadline
    // already passed gives 0.
    int Espera() const {
        auto limite = Relogio::time_point::max();
        if (monitorMs_ > 0) limite = proximoMonitor_;
        if (fimDoPasso_ && *fimDoPasso_ < limite) limite = *fimDoPasso_;
        if (limite == Relogio::time_point::max()) return -1;
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(limite - Relogio::now()).count();
        return ms < 0 ? 0 : static_cast<int>(ms);
    }

    // Each byte equal to the first byte of the request gets one frame of the current reading, so
    // two requests in one read get two frames. Models with an empty request get nothing here, and
    // a failed read leaves n below 1 and sends nothing.
    void Pedidos(int master) {
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i)
            if (!pedido_.empty() && buf[i] == pedido_[0]) Enviar(master, Quadro(modelo_, atual_));
    }

    void NovaLeitura(std::string linha) {
        // The CR of a CRLF line is cut. A line that cannot be read and is not blank is reported
        // and keeps the reading; blank lines are skipped without a word.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (auto l = LerLeitura(linha))
            atual_ = *l;
        else if (linha.find_first_not_of(" \t") != std::string::npos)
            std::cerr << "scale-simulator: ignored \"" << linha << "\" (a weight, unstable, overload or silent)\n";
    }

    void ProximoPasso(Relogio::time_point agora) {
        // Cleared first, so that after the last step, or with no script at all, no step deadline
        // remains and the last reading stays.
        fimDoPasso_.reset();
        if (passo_ >= script_.size()) return;
        const Passo& p = script_[passo_++];
        atual_ = p.leitura;
        if (p.duracaoMs) fimDoPasso_ = agora + std::chrono::milliseconds(*p.duracaoMs);
    }

    perif::TPerifBALModelo modelo_;
    Leitura atual_;
    std::string pedido_;
    int monitorMs_ = 0;
    std::vector<Passo> script_;
    // Index of the next step to apply; ProximoPasso advances it.
    size_t passo_ = 0;
    bool lerEntrada_ = true;
    // Empty while the current step holds for good.
    std::optional<Relogio::time_point> fimDoPasso_;
    // Used only while monitorMs_ is above 0.
    Relogio::time_point proximoMonitor_;
};

}  // namespace

int main(int argc, char** argv) {
    const Opcoes opcoes = LerOpcoes(argc, argv);
    // The Simulador is built before the terminal is opened, so a bad script exits with nothing to
    // undo.
    Simulador simulador(opcoes);

    int master = -1;
    int slave = -1;
    char nome[256] = {};
    // nome receives the path of the terminal's slave side, which is printed and linked.
    if (::openpty(&master, &slave, nome, nullptr, nullptr) != 0) {
        std::perror("scale-simulator: openpty");
        return 1;
    }
    // Raw at once: the default line discipline would echo requests and turn CR into LF. The slave
    // stays open here so the line survives the driver closing and reopening its side.
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!opcoes.link.empty()) {
        std::error_code ec;
        // An existing symbolic link at PATH is replaced. Any other existing file makes symlink
        // fail, and the run ends with status 1.
        if (std::filesystem::is_symlink(opcoes.link, ec)) std::filesystem::remove(opcoes.link, ec);
        if (::symlink(nome, opcoes.link.c_str()) != 0) {
            std::perror(("scale-simulator: link " + opcoes.link).c_str());
            return 1;
        }
    }

    // The pipe is created before the handlers are installed, so a signal always finds a write end;
    // O_NONBLOCK keeps the handler from blocking.
    if (::pipe2(sinalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    struct sigaction sa{};
    sa.sa_handler = AoSinal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);

    // endl flushes, so a process reading this output gets the path before it sends its first
    // request.
    std::cout << nome << std::endl;
    const int status = simulador.Rodar(master);

    // Reached on both results of Rodar, so the link is removed after a signal as well.
    if (!opcoes.link.empty()) ::unlink(opcoes.link.c_str());
    ::close(master);
    ::close(slave);
    return status;
}
