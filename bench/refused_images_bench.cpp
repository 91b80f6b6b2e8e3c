// Text from the suite's server decoded as the printer prints it, with file images refused
// (RecusarImagemArquivo), on texts from 1 KB to 1 MB: the time per KB should stay flat, with closed
// blocks, with blocks to refuse, and with "<bmp>" tags that never close.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PorKB.h"
#include "platform/CodePage.h"
#include "posprinter/PerifPosPrinter.h"

namespace {

// `trecho` is UTF-8; the printer takes it in the 8-bit code page and converts it to `pagina` first.
void Imprimir(benchmark::State& state, const std::string& trecho,
              perif::TPerifPosPaginaCodigo pagina = perif::pc850) {
    perif::TPerifPosPrinter pp;
    pp.SetModelo(perif::ppEscPosEpson);
    pp.PaginaDeCodigo = pagina;
    pp.SetRecusarImagemArquivo(true);
    bench::MedirPorKB(state, perif::Utf8ParaAnsi(trecho), [&pp](const std::string& texto) {
        return pp.DecodificarTexto(pp.CodificarPaginaDeCodigo(texto));
    });
}

// Receipt text with tags and images that print (ASCII art, a 9 x 5 monochrome BMP in Base64).
void BM_ImagensQueFicam(benchmark::State& state) {
    Imprimir(state,
             "Promoção <n>da semana</n> <ce><bmp>0101010101\r\n1000000001</bmp></ce> "
             "<bmp>Qk1SAAAAAAAAAD4AAAAoAAAACQAAAAUAAAABAAEAAAAAABQAAAATCwAAEwsAAAIAAAAAAAAAAAD/AP9hAABVAAAAqoAAAFUAAACqgAAAVQ"
             "AAAA==</bmp>\r\n");
}

// Blocks that name files.
void BM_BlocosDeArquivo(benchmark::State& state) { Imprimir(state, "Volte sempre <bmp>/etc/logo.bmp</bmp> "); }

// Openings that never close.
void BM_BmpSemFechamento(benchmark::State& state) { Imprimir(state, "<bmp>"); }

// Unclosed openings between text, ASCII art and other tags.
void BM_BmpSemFechamentoMisturado(benchmark::State& state) {
    Imprimir(state, "<bmp>0101010101 <ce>abc</ce> <bmp>logo.bmp <n>x</n> <BMP> ");
}

// Blocks that only the accent-stripping code page closes ("÷" prints as "/").
void BM_FechamentoSemAcentos(benchmark::State& state) { Imprimir(state, "<bmp>/x<÷bmp>", perif::pcNone); }

BENCHMARK(BM_ImagensQueFicam)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_BlocosDeArquivo)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_BmpSemFechamento)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_BmpSemFechamentoMisturado)->RangeMultiplier(4)->Range(1, 1024);
BENCHMARK(BM_FechamentoSemAcentos)->RangeMultiplier(4)->Range(1, 1024);

}  // namespace

BENCHMARK_MAIN();
