// Tag decoding of texts from 1 KB to 1 MB, through the printer component's tag table and handlers:
// the time per KB should stay flat, with well-formed receipt text and with block tags that never close
// (text that can come from the suite's server).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PorKB.h"
#include "posprinter/PerifPosPrinter.h"

namespace {

void Decodificar(benchmark::State& state, const std::string& trecho) {
    perif::TPerifPosPrinter pp;
    pp.SetModelo(perif::ppEscPosEpson);
    bench::MedirPorKB(state, trecho,
                      [&pp](const std::string& texto) { return pp.TagProcessor().DecodificarTagsFormatacao(texto); });
}

// A receipt's mix: simple tags, closed blocks and plain text.
void BM_TagsFechadas(benchmark::State& state) {
    Decodificar(state, "Item <n>Queijo prato</n> <ce>0,412 kg</ce> <e>R$ 12,90</e> <ad>Total</ad>\n");
}

// One line of opening block tags that never close, each of which used to send the decoder to the
// end of the text looking for its closing tag.
void BM_BlocosSemFechamento(benchmark::State& state) { Decodificar(state, "<ce>"); }

// Unclosed blocks of several names between ordinary text and tags.
void BM_BlocosSemFechamentoMisturados(benchmark::State& state) {
    Decodificar(state, "<ce>abc <ad>12,50 <n>x</n> <bmp>logo <ean13>789 ");
}

BENCHMARK(BM_TagsFechadas)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_BlocosSemFechamento)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_BlocosSemFechamentoMisturados)->RangeMultiplier(4)->Range(1, 1024);

}  // namespace

BENCHMARK_MAIN();
