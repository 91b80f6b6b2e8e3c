// Text from outside printed as the station prints the suite server's text, with RecusarImagemArquivo
// on, through every printer model and code page. The first byte picks the model, the second the code
// page; the rest is one receipt line. The same text printed without the refusal tells whether the
// refusal kept to its rule (ViolacaoDaRecusa): a breach aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/RecusaImagem.h"

namespace {

// The file port's folder; the current directory is an empty folder inside it, so that names in the
// text are no files.
const testsupport::TempDir& Pasta() {
    static const testsupport::TempDir pasta;
    static const bool vazia = [] {
        std::filesystem::create_directory(pasta / "vazia");
        std::filesystem::current_path(pasta / "vazia");
        return true;
    }();
    (void)vazia;
    return pasta;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto arquivo = Pasta() / "cupom.txt";
    if (size < 2) return 0;
    // The external model needs a generator of the caller's own.
    const auto modelo = static_cast<perif::TPerifPosPrinterModelo>(data[0] % perif::ppExterno);
    const auto pagina = static_cast<perif::TPerifPosPaginaCodigo>(data[1] % perif::NumPaginasCodigo);
    const std::string texto(reinterpret_cast<const char*>(data) + 2, size - 2);
    const auto imprimir = [&](bool recusar) {
        perif::TPerifPosPrinter pp;
        pp.SetModelo(modelo);
        pp.PaginaDeCodigo = pagina;
        pp.SetPorta(arquivo.string());
        pp.SetRecusarImagemArquivo(recusar);
        return printertest::Imprimir(pp, arquivo, texto);
    };
    const std::string violacao = printertest::ViolacaoDaRecusa(imprimir(true), imprimir(false));
    if (!violacao.empty()) {
        std::fprintf(stderr, "RecusarImagemArquivo: %s\n", violacao.c_str());
        std::abort();
    }
    return 0;
}
