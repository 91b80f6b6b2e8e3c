// One extra-text request to the suite's server with the largest reply the station takes
// (kMaximoResposta), through LerTextoAdicional as a sale makes it (the post, the decoding, the search
// for `texto`), and the text then printed as the receipt prints it: one line, with the printer's
// refusal of file images on. Counters: the time, and the peak of the heap the station holds for it,
// in MiB and as a multiple of the reply's size (the goal: a small multiple); the peak of the request
// alone beside it.
// The server is a loopback socket of this program that answers every request with the same reply.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>

#include "platform/CodePage.h"
#include "posprinter/PerifPosPrinter.h"
#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/RequisicaoServidor.h"

// ---- the heap the program holds, counted at every allocation -------------------------------------

namespace {
std::atomic<size_t> gVivos{0};
std::atomic<size_t> gPico{0};

void* Alocar(size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    const size_t vivos = gVivos += malloc_usable_size(p);
    size_t pico = gPico.load();
    while (vivos > pico && !gPico.compare_exchange_weak(pico, vivos)) {
    }
    return p;
}

void Liberar(void* p) noexcept {
    if (!p) return;
    gVivos -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Alocar(n); }
void* operator new[](size_t n) { return Alocar(n); }
void operator delete(void* p) noexcept { Liberar(p); }
void operator delete[](void* p) noexcept { Liberar(p); }
void operator delete(void* p, size_t) noexcept { Liberar(p); }
void operator delete[](void* p, size_t) noexcept { Liberar(p); }

namespace {

// ---- the server ------------------------------------------------------------------------------------

class Servidor {
public:
    explicit Servidor(std::string resposta) : resposta_(std::move(resposta)) {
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
    ~Servidor() {
        parar_ = true;
        thread_.join();
        ::close(fd_);
    }
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;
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

// A reply of exactly kMaximoResposta bytes whose `texto` is `trecho` repeated.
std::string Resposta(const std::string& trecho) {
    const std::string inicio = "<mkm><resp><status>OK</status><texto>";
    const std::string fim = "</texto></resp></mkm>";
    std::string corpo = inicio;
    while (corpo.size() + trecho.size() + fim.size() <= station::kMaximoResposta) corpo += trecho;
    corpo.append(station::kMaximoResposta - corpo.size() - fim.size(), ' ');
    corpo += fim;
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=ISO-8859-1\r\nContent-Length: " +
           std::to_string(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
}

// The data module on a remote session whose server is `porta` on loopback.
class Estacao {
public:
    explicit Estacao(int porta) {
        pasta_ = std::filesystem::temp_directory_path() / ("server-request-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta_);
        station::CriarDiretorioTrabalho(pasta_, {});
        anterior_ = std::filesystem::current_path();
        std::filesystem::current_path(pasta_);
        ::setenv("STATION_SERVER_PORT", std::to_string(porta).c_str(), 1);
        dm_ = std::make_unique<station::Tdm>();
        dm_->sessao.SetSessionType(station::stRemote);
        dm_->tblpath.Open();
        station::dm = dm_.get();
    }
    ~Estacao() {
        station::dm = nullptr;
        dm_.reset();
        std::filesystem::current_path(anterior_);
        std::filesystem::remove_all(pasta_);
    }
    Estacao(const Estacao&) = delete;
    Estacao& operator=(const Estacao&) = delete;

private:
    std::filesystem::path pasta_;
    std::filesystem::path anterior_;
    std::unique_ptr<station::Tdm> dm_;
};

void Pedir(benchmark::State& state, const std::string& trecho) {
    const Servidor servidor(Resposta(trecho));
    const Estacao estacao(servidor.Porta());
    perif::TPerifPosPrinter impressora;
    impressora.SetModelo(perif::ppEscPosEpson);
    impressora.SetPorta("cupom.txt");
    size_t pico = 0;
    size_t picoPedido = 0;
    size_t tamanho = 0;
    size_t impressos = 0;
    for (auto _ : state) {
        const size_t antes = gVivos.load();
        gPico = antes;
        const station::TTextoAdicional texto = station::LerTextoAdicional("/srv/suite", "infos.txt");
        picoPedido = std::max(picoPedido, gPico.load() - antes);
        impressora.Ativar();
        impressora.SetRecusarImagemArquivo(texto.doServidor);
        impressora.ImprimirLinha(perif::Utf8ParaAnsi(texto.texto));
        impressora.Desativar();
        pico = std::max(pico, gPico.load() - antes);
        tamanho = texto.texto.size();
        impressos = static_cast<size_t>(std::filesystem::file_size("cupom.txt"));
    }
    const double mib = 1024.0 * 1024.0;
    state.counters["text_bytes"] = static_cast<double>(tamanho);
    state.counters["printed_bytes"] = static_cast<double>(impressos);
    state.counters["peak_heap_MiB"] = static_cast<double>(pico) / mib;
    state.counters["peak_per_reply"] = static_cast<double>(pico) / static_cast<double>(station::kMaximoResposta);
    state.counters["request_peak_MiB"] = static_cast<double>(picoPedido) / mib;
}

// Receipt text with accented letters and tags.
void BM_TextoDeRecibo(benchmark::State& state) { Pedir(state, "Promoção da semana: <n>queijo</n> R$ 12,90\r\n"); }

// Openings of image blocks that never close.
void BM_BmpSemFechamento(benchmark::State& state) { Pedir(state, "<bmp>"); }

// Blocks that name files, all refused by the printer.
void BM_BlocosDeArquivo(benchmark::State& state) { Pedir(state, "<bmp>/etc/logo.bmp</bmp>"); }

BENCHMARK(BM_TextoDeRecibo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpSemFechamento)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlocosDeArquivo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
