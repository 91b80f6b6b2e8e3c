// Tag-language text through every printer model and code page, as the station prints a receipt:
// Ativar, one ImprimirLinha per line, Desativar, on a file port. The first byte picks the model, the
// second the code page; the rest is the text, one line per LF.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const testsupport::TempDir pasta;  // the file port's, for the whole run
    if (size < 2) return 0;
    const auto arquivo = pasta / "cupom.txt";
    perif::TPerifPosPrinter pp;
    // The external model needs a generator of the caller's own.
    pp.SetModelo(static_cast<perif::TPerifPosPrinterModelo>(data[0] % perif::ppExterno));
    pp.PaginaDeCodigo = static_cast<perif::TPerifPosPaginaCodigo>(data[1] % perif::NumPaginasCodigo);
    pp.SetPorta(arquivo.string());
    std::string_view texto(reinterpret_cast<const char*>(data) + 2, size - 2);
    try {
        pp.Ativar();
        for (;;) {
            const size_t fim = texto.find('\n');
            pp.ImprimirLinha(std::string(texto.substr(0, fim)));
            if (fim == std::string_view::npos) break;
            texto.remove_prefix(fim + 1);
        }
        pp.Desativar();
    } catch (const std::exception&) {
        // Refused text or image: the caller shows the message.
    }
    std::error_code ec;
    std::filesystem::remove(arquivo, ec);
    return 0;
}
