// A stand-in for a printer maker's library behind a hook port. It keeps a journal in the file named by
// PRINTER_HOOK_JOURNAL: "[open <port>]", the bytes written, "[read <max> <ms>]" and "[close]". Reads
// return the text of PRINTER_HOOK_REPLY. PRINTER_HOOK_CHUNK limits the bytes taken per write (to
// exercise partial writes); PRINTER_HOOK_FAIL_OPEN (when not 0) and PRINTER_HOOK_FAIL_WRITE (when set,
// even to 0) make those calls return their value instead.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string Env(const char* nome) {
    const char* v = std::getenv(nome);
    return v != nullptr ? v : "";
}

void Anotar(const char* dados, size_t tamanho) {
    std::ofstream diario(Env("PRINTER_HOOK_JOURNAL"), std::ios::binary | std::ios::app);
    diario.write(dados, static_cast<std::streamsize>(tamanho));
}

void Anotar(const std::string& texto) { Anotar(texto.data(), texto.size()); }

int Falha(const char* nome) { return std::atoi(Env(nome).c_str()); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int PerifHookAbrir(const char* porta) {
    if (const int f = Falha("PRINTER_HOOK_FAIL_OPEN")) return f;
    Anotar("[open " + std::string(porta) + "]");
    return 0;
}

__attribute__((visibility("default"))) int PerifHookFechar() {
    Anotar("[close]");
    return 0;
}

__attribute__((visibility("default"))) int PerifHookEscrever(const unsigned char* dados, int tamanho) {
    if (std::getenv("PRINTER_HOOK_FAIL_WRITE") != nullptr) return Falha("PRINTER_HOOK_FAIL_WRITE");
    int parte = tamanho;
    if (const int limite = std::atoi(Env("PRINTER_HOOK_CHUNK").c_str()); limite > 0) parte = std::min(parte, limite);
    Anotar(reinterpret_cast<const char*>(dados), static_cast<size_t>(parte));
    return parte;
}

__attribute__((visibility("default"))) int PerifHookLer(unsigned char* destino, int maximo, int esperaMs) {
    Anotar("[read " + std::to_string(maximo) + " " + std::to_string(esperaMs) + "]");
    const std::string resposta = Env("PRINTER_HOOK_REPLY");
    const int n = std::min(maximo, static_cast<int>(resposta.size()));
    std::memcpy(destino, resposta.data(), static_cast<size_t>(n));
    return n;
}

}  // extern "C"
