// Rendering one weighing receipt through the printer component: 30 tagged lines with a rule, centred
// text, an EAN-13 barcode and a cut, two ways side by side.
//  - BM_CupomNoArquivo: onto a file port "cupom.txt", as the station does (Ativar, one ImprimirLinha a
//    line, Desativar).
//  - BM_CupomEmMemoria: the same calls on a hook port whose hook keeps the raw bytes in memory, so
//    the bytes are those the file would hold, with no file and no conversion to text and back.
// Goals: at least 4,000 receipts per second in memory, and the file port within 1.5 times of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "posprinter/PerifPosPrinter.h"
#include "posprinter/PerifPosPrinterHook.h"

namespace {

std::vector<std::string> Cupom() {
    std::vector<std::string> linhas = {
        "</zera>",
        "<ce>MERCADO EXEMPLO LTDA</ce>",
        "<ce>Rua das Flores, 123 - Centro</ce>",
        "</linha_simples>",
        "<e>COMPROVANTE DE PESAGEM</e>",
        "</linha_simples>",
    };
    for (int i = 0; i < 18; ++i) {
        linhas.push_back("Item " + std::to_string(i + 1) + " <n>Queijo prato fatiado</n>  0,4" + std::to_string(i % 10) +
                         " kg  R$ 12,9" + std::to_string(i % 10));
    }
    linhas.insert(linhas.end(), {
                                    "</linha_dupla>",
                                    "<ad>Total R$ 58,15</ad>",
                                    "<ce><ean13>2000123005815</ean13></ce>",
                                    "<c>Leve este comprovante ao caixa</c>",
                                    "</pular_linhas>",
                                    "</corte_total>",
                                });
    return linhas;
}

// The model the memory hook's printer speaks, set by the benchmark before it activates.
int gModeloMemoria = perif::ppEscPosEpson;

// A hook port "DLL:MEMORIA": what the component sends is kept, byte for byte, from Open on.
class THookMemoria : public perif::TPerifPosPrinterHook {
public:
    THookMemoria() { fpPosPrinterModel = gModeloMemoria; }
    static std::string Brand() { return "MEMORIA"; }
    static bool CanInitilize() { return true; }
    void Init() override {}
    void Open(const std::string&) override { Bytes().clear(); }
    void Close() override {}
    void WriteData(const perif::ByteString& AData) override { Bytes() += AData; }
    perif::ByteString ReadData(int, int) override { return {}; }

    static perif::ByteString& Bytes() {
        static perif::ByteString bytes;
        return bytes;
    }
};

void Contadores(benchmark::State& state, const perif::TPerifPosPrinter& pp, size_t bytes) {
    state.counters["receipts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_receipt"] = static_cast<double>(bytes);
    state.SetLabel(pp.PosPrinter().ModeloStr());
}

// The argument is the printer model (TPerifPosPrinterModelo ordinal).
void BM_CupomNoArquivo(benchmark::State& state) {
    const auto pasta = std::filesystem::temp_directory_path() /
                       ("printer-render-bench-" + std::to_string(::getpid()) + "-" + std::to_string(state.range(0)));
    std::filesystem::create_directories(pasta);
    const auto arquivo = pasta / "cupom.txt";
    const std::vector<std::string> linhas = Cupom();

    perif::TPerifPosPrinter pp;
    pp.SetPorta(arquivo.string());
    pp.SetModelo(static_cast<perif::TPerifPosPrinterModelo>(state.range(0)));
    pp.SetLinhasEntreCupons(3);

    uintmax_t bytes = 0;
    for (auto _ : state) {
        pp.Ativar();
        for (const auto& l : linhas) pp.ImprimirLinha(l);
        pp.Desativar();
        bytes = std::filesystem::file_size(arquivo);
    }
    Contadores(state, pp, static_cast<size_t>(bytes));
    std::filesystem::remove_all(pasta);
}

void BM_CupomEmMemoria(benchmark::State& state) {
    perif::RegistrarHook<THookMemoria>();
    gModeloMemoria = static_cast<int>(state.range(0));
    const std::vector<std::string> linhas = Cupom();

    perif::TPerifPosPrinter pp;
    pp.SetPorta("DLL:MEMORIA");
    pp.SetModelo(static_cast<perif::TPerifPosPrinterModelo>(state.range(0)));
    pp.SetLinhasEntreCupons(3);

    for (auto _ : state) {
        pp.Ativar();
        for (const auto& l : linhas) pp.ImprimirLinha(l);
        pp.Desativar();
    }
    Contadores(state, pp, THookMemoria::Bytes().size());
}

// One argument per printer model rendered. Daruma is left out of the memory path: it asks a port it
// can read (a hook port is one, a file port is not) for the printer's model when activated, so its
// receipt there would be another one.
void Modelos(benchmark::internal::Benchmark* b, bool comDaruma) {
    for (int modelo : {perif::ppTexto, perif::ppEscPosEpson, perif::ppEscDaruma, perif::ppEscBematech, perif::ppEscVox,
                       perif::ppEscEpsonP2}) {
        if (modelo != perif::ppEscDaruma || comDaruma) b->Arg(modelo);
    }
}

BENCHMARK(BM_CupomEmMemoria)->Apply([](benchmark::internal::Benchmark* b) { Modelos(b, false); });
BENCHMARK(BM_CupomNoArquivo)->Apply([](benchmark::internal::Benchmark* b) { Modelos(b, true); });

}  // namespace

BENCHMARK_MAIN();
