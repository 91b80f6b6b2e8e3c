// The station's filter of image blocks that would load a local file (RemoverImagensDeArquivo), on
// extra receipt texts from 1 KB to 1 MB as the suite's server may send them: the time per KB should
// stay flat, with closed blocks, with blocks to take out, and with "<bmp>" tags that never close.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PorKB.h"
#include "station/RequisicaoServidor.h"

namespace {

void Filtrar(benchmark::State& state, const std::string& trecho) {
    bench::MedirPorKB(state, trecho, [](const std::string& texto) { return station::RemoverImagensDeArquivo(texto); });
}

// Receipt text with tags and images that stay (ASCII art, Base64).
void BM_ImagensQueFicam(benchmark::State& state) {
    Filtrar(state, "Promoção <n>da semana</n> <ce><bmp>0101010101\r\n1000000001</bmp></ce> <bmp>Qk0eAAAA</bmp>\r\n");
}

// Blocks that name files, each of which used to send the search back to the start of the text.
void BM_BlocosDeArquivo(benchmark::State& state) { Filtrar(state, "Volte sempre <bmp>/etc/logo.bmp</bmp> "); }

// Openings that never close, each of which used to send the search to the end of the text.
void BM_BmpSemFechamento(benchmark::State& state) { Filtrar(state, "<bmp>"); }

// Unclosed openings between text, ASCII art and other tags.
void BM_BmpSemFechamentoMisturado(benchmark::State& state) {
    Filtrar(state, "<bmp>0101010101 <ce>abc</ce> <bmp>logo.bmp <n>x</n> <BMP> ");
}

// Blocks that only the accent-stripping code page closes ("÷" prints as "/").
void BM_FechamentoSemAcentos(benchmark::State& state) { Filtrar(state, "<bmp>/x<÷bmp>"); }

// Blocks that only the accent-stripping code page sees, each of whose removal joins the text around
// it into a plain "<bmp>" that never closes.
void BM_JuncaoBmpSemAcentos(benchmark::State& state) { Filtrar(state, "<bm<Þmp>/x<÷bmp>p>"); }

// The same joins, each of which makes a plain block with the "</bmp>" that follows.
void BM_JuncaoBlocoPlano(benchmark::State& state) { Filtrar(state, "<bm<Þmp>/x<÷bmp>p>/y</bmp>"); }

// Joins into a plain "</bmp>" that closes a plain block begun before the removed one ("ø" is "0"
// only without accents, so only the plain view sees no ASCII art there).
void BM_JuncaoFechamentoPlano(benchmark::State& state) { Filtrar(state, "<bmp>ø101010101</bm<Þmp>/x<÷bmp>p>"); }

BENCHMARK(BM_ImagensQueFicam)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_BlocosDeArquivo)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_BmpSemFechamento)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_BmpSemFechamentoMisturado)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_FechamentoSemAcentos)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_JuncaoBmpSemAcentos)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_JuncaoBlocoPlano)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_JuncaoFechamentoPlano)->RangeMultiplier(4)->Range(1, 1024);

}  // namespace

BENCHMARK_MAIN();
