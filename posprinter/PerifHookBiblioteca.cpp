/*
 * Reaches a printer through a maker's library. Init loads the library by absolute path, looks up
 * the four hook functions and keeps them in Funcoes. Open, Close, WriteData and ReadData then call
 * through those functions, and each raises EPosPrinterException until Init has succeeded. FAberta
 * records a successful Open, so Close and the destructor call the library's close only after one.
 * FHandle owns the loaded library through Descarregar, which runs dlclose when the handle is reset
 * or destroyed.
 */
#include "posprinter/PerifHookBiblioteca.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>

namespace perif {

namespace {

using FnAbrir = int (*)(const char*);
using FnFechar = int (*)();
using FnEscrever = int (*)(const unsigned char*, int);
using FnLer = int (*)(unsigned char*, int, int);

// A read that names no count takes whatever the library has, up to this much.
constexpr int kLeituraMaxima = 4096;

}  // namespace

// Filled only inside Init, and kept only once all four lookups have succeeded.
struct TPerifHookBiblioteca::Funcoes {
    FnAbrir Abrir = nullptr;
    FnFechar Fechar = nullptr;
    FnEscrever Escrever = nullptr;
    FnLer Ler = nullptr;
};

// Follows the /proc/self/exe link, so this works only where that Linux link exists; a failure
// raises, and the library is then neither checked for nor loaded.
std::filesystem::path PastaPrograma() {
    std::error_code ec;
    const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw EPosPrinterException("Não foi possível localizar a pasta do programa: " + ec.message());
    return programa.parent_path();
}

void TPerifHookBiblioteca::Descarregar::operator()(void* handle) const noexcept { dlclose(handle); }

TPerifHookBiblioteca::TPerifHookBiblioteca(std::string AArquivo, std::string AMarca)
    : FArquivo(std::move(AArquivo)), FMarca(std::move(AMarca)) {}

// The library's close runs only after a successful Open and no Close since then.
TPerifHookBiblioteca::~TPerifHookBiblioteca() {
    // Nothing can be reported from here; the library is unloaded all the same.
    if (FAberta && FFuncoes) FFuncoes->Fechar();
}

// Missing, unreadable or non-regular files give false: the error code keeps is_regular_file from
// raising, but PastaPrograma can still raise.
bool TPerifHookBiblioteca::ArquivoPresente(std::string_view AArquivo) {
    std::error_code ec;
    return std::filesystem::is_regular_file(PastaPrograma() / AArquivo, ec);
}

void TPerifHookBiblioteca::Init() {
    // A second Init after success does nothing; after a failure nothing is kept, so Init can be
    // tried again.
    if (FFuncoes) return;
    const std::string caminho = Caminho().string();
    // An absolute name: the loader searches no folder for it.
    FHandle.reset(dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!FHandle) {
        // dlerror returns null when no error is recorded, so the message falls back to a fixed
        // text.
        const char* erro = dlerror();
        throw EPosPrinterException("Não foi possível carregar a biblioteca " + caminho + ": " +
                                   (erro != nullptr ? erro : "erro desconhecido"));
    }
    auto buscar = [&](const char* nome) {
        void* f = dlsym(FHandle.get(), nome);
        if (f == nullptr) {
            // Unloads the library before raising, so a library missing any function is never left
            // loaded.
            FHandle.reset();
            throw EPosPrinterException("A biblioteca " + caminho + " não oferece a função " + nome +
                                       ", necessária para impressoras " + FMarca);
        }
        return f;
    };
    auto funcoes = std::make_unique<Funcoes>();
    funcoes->Abrir = reinterpret_cast<FnAbrir>(buscar("PerifHookAbrir"));
    funcoes->Fechar = reinterpret_cast<FnFechar>(buscar("PerifHookFechar"));
    funcoes->Escrever = reinterpret_cast<FnEscrever>(buscar("PerifHookEscrever"));
    funcoes->Ler = reinterpret_cast<FnLer>(buscar("PerifHookLer"));
    // Assigned only after all four lookups, so Carregada never sees a half-filled table.
    FFuncoes = std::move(funcoes);
}

const TPerifHookBiblioteca::Funcoes& TPerifHookBiblioteca::Carregada() const {
    // Every operation goes through here, so calling one before a successful Init raises instead of
    // calling a null pointer.
    if (!FFuncoes) throw EPosPrinterException("Biblioteca " + FArquivo + " não carregada");
    return *FFuncoes;
}

void TPerifHookBiblioteca::Open(const std::string& APort) {
    const int r = Carregada().Abrir(APort.c_str());
    if (r != 0) {
        throw EPosPrinterException("Falha ao abrir a impressora " + FMarca + " na porta " + APort + " (código " +
                                   std::to_string(r) + ")");
    }
    // Set only when the library returns 0, so a failed Open leaves nothing for Close or the
    // destructor to close.
    FAberta = true;
}

void TPerifHookBiblioteca::Close() {
    if (!FAberta) return;
    // Cleared before the library call, so a failing close raises once and is not tried again by
    // the destructor.
    FAberta = false;
    const int r = Carregada().Fechar();
    if (r != 0) {
        throw EPosPrinterException("Falha ao fechar a impressora " + FMarca + " (código " + std::to_string(r) + ")");
    }
}

void TPerifHookBiblioteca::WriteData(const ByteString& AData) {
    // Empty data send nothing and do not require Init.
    if (AData.empty()) return;
    const Funcoes& f = Carregada();
    // The library takes an int count: larger data go in pieces.
    size_t enviados = 0;
    while (enviados < AData.size()) {
        // At most 1 MiB (1 << 20 bytes) per call, which always fits the int count.
        const int parte = static_cast<int>(std::min<size_t>(AData.size() - enviados, 1u << 20));
        const int r = f.Escrever(reinterpret_cast<const unsigned char*>(AData.data() + enviados), parte);
        // A return of 0 counts as a failure, so the loop cannot spin forever; a short positive
        // count leaves the rest for the next round.
        if (r <= 0 || r > parte) {
            throw EPosPrinterException("Falha ao enviar dados à impressora " + FMarca + " (código " +
                                       std::to_string(r) + ")");
        }
        enviados += static_cast<size_t>(r);
    }
}

ByteString TPerifHookBiblioteca::ReadData(int NumBytes, int ATimeOut) {
    const Funcoes& f = Carregada();
    // A count of 0 or less means "whatever is there", up to kLeituraMaxima bytes.
    const int maximo = NumBytes > 0 ? NumBytes : kLeituraMaxima;
    ByteString destino(static_cast<size_t>(maximo), '\0');
    const int r = f.Ler(reinterpret_cast<unsigned char*>(destino.data()), maximo, ATimeOut);
    // A negative result, or more bytes than the buffer holds, raises.
    if (r < 0 || r > maximo) {
        throw EPosPrinterException("Falha ao ler da impressora " + FMarca + " (código " + std::to_string(r) + ")");
    }
    // The buffer is cut to what was read, so a read of 0 bytes returns an empty string, not an
    // error.
    destino.resize(static_cast<size_t>(r));
    return destino;
}

}  // namespace perif
