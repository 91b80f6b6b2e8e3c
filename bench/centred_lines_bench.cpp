// Centred receipt lines on 58 mm paper (32 columns) from texts of 1 KB to 1 MB: the time per KB
// should stay flat however the text breaks, into words, words wider than the line, or short words
// each followed by a wide one (the look back for a space passes the most characters there).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PorKB.h"
#include "station/Uteis.h"

namespace {

void Centrar(benchmark::State& state, const std::string& trecho) {
    bench::MedirPorKB(state, trecho, [](const std::string& texto) {
        std::string r;
        for (const std::string& linha : station::CentralizarEmLinhas(texto, 32)) r += linha;
        return r;
    });
}

void BM_Palavras(benchmark::State& state) { Centrar(state, "Supermercado e Açougue Modelo da Vila Mariana "); }

void BM_PalavrasLargas(benchmark::State& state) { Centrar(state, std::string(100, 'x') + ' '); }

void BM_CurtaAntesDeLarga(benchmark::State& state) { Centrar(state, "a " + std::string(40, 'x') + ' '); }

BENCHMARK(BM_Palavras)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_PalavrasLargas)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_CurtaAntesDeLarga)->RangeMultiplier(4)->Range(1, 1024);

}  // namespace

BENCHMARK_MAIN();
