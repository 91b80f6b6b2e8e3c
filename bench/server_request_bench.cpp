// One extra-text request to the suite's server with the largest reply the station takes
// (kMaximoResposta), through LerTextoAdicional as a sale makes it (the post, the decoding, the search
// for `texto`), and the text then printed as the receipt prints it: one line, with the printer's
// refusal of file images on. Counters: the time, and the peak of the heap the station holds for it,
// in MiB and as a multiple of the reply's size (the goal: a small multiple); the peak of the request
// alone beside it.
// The server is a loopback socket of this program that answers every request with the same reply.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "bench/ServidorFixo.h"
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

// A reply of exactly kMaximoResposta bytes whose `texto` is `trecho` repeated.
std::string Resposta(const std::string& trecho) {
    const std::string inicio = "<mkm><resp><status>OK</status><texto>";
    const std::string fim = "</texto></resp></mkm>";
    std::string corpo = inicio;
    while (corpo.size() + trecho.size() + fim.size() <= station::kMaximoResposta) corpo += trecho;
    corpo.append(station::kMaximoResposta - corpo.size() - fim.size(), ' ');
    corpo += fim;
    return bench::RespostaXml(corpo);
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
    const bench::ServidorFixo servidor(Resposta(trecho));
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
