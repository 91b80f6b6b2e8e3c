// For the benchmarks that run one routine on texts from 1 KB to 1 MB and show the time per KB.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace bench {

// `trecho` repeated up to `kb` KB.
inline std::string TextoRepetido(const std::string& trecho, int64_t kb) {
    std::string t;
    const auto tamanho = static_cast<size_t>(kb) * 1024;
    while (t.size() < tamanho) t += trecho;
    t.resize(tamanho);
    return t;
}

// The counters of a run over `kb` KB a time: bytes per second, the time per KB, the output's size.
inline void ContarPorKB(benchmark::State& state, int64_t kb, size_t bytesSaida) {
    state.SetBytesProcessed(state.iterations() * kb * 1024);
    state.counters["time_per_KB"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kb), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
    state.counters["output_bytes"] = static_cast<double>(bytesSaida);
}

// Runs `rotina` on `trecho` repeated up to state.range(0) KB, and counts as above. `rotina` takes the
// text and returns its output (a byte string).
template <typename Rotina>
void MedirPorKB(benchmark::State& state, const std::string& trecho, Rotina rotina) {
    const int64_t kb = state.range(0);
    const std::string texto = TextoRepetido(trecho, kb);
    size_t saida = 0;
    for (auto _ : state) {
        const auto r = rotina(texto);
        saida = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    ContarPorKB(state, kb, saida);
}

}  // namespace bench
