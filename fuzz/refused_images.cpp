// Text from outside printed as the station prints the suite server's text, with RecusarImagemArquivo
// on, through every printer model and code page. The first byte picks the model, the second the code
// page; the rest is one receipt line. The same text printed without the refusal tells whether the
// refusal kept to its rule (ViolacaoDaRecusa): a breach aborts. Names in the text are read from the
// current directory, as the station reads them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/RecusaImagem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const testsupport::TempDir pasta;  // the file port's, for the whole run
    const auto arquivo = pasta / "cupom.txt";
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
