// Rendering one weighing receipt through the printer component onto a file port, as the station does:
// 30 tagged lines with a rule, centred text, an EAN-13 barcode and a cut.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "posprinter/PerifPosPrinter.h"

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

// The argument is the printer model (TPerifPosPrinterModelo ordinal).
void BM_RenderizarCupom(benchmark::State& state) {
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
    state.counters["receipts_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
    state.counters["bytes_per_receipt"] = static_cast<double>(bytes);
    state.SetLabel(pp.PosPrinter().ModeloStr());
    std::filesystem::remove_all(pasta);
}

// One argument per printer model rendered.
BENCHMARK(BM_RenderizarCupom)->Arg(perif::ppTexto)->Arg(perif::ppEscPosEpson)->Arg(perif::ppEscDaruma)->Arg(perif::ppEscBematech)->Arg(perif::ppEscVox)->Arg(perif::ppEscEpsonP2);

}  // namespace

BENCHMARK_MAIN();
