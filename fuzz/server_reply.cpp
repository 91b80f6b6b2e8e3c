// The server's reply to the extra-text request, read as the station reads it: the status and text
// elements of the 8-bit reply. How the text prints is fuzz_refused_images'.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "station/RequisicaoServidor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string resposta =
        perif::Utf8ParaAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    if (station::ValorTagXML("status", resposta) == "OK") {
        const std::string texto = perif::AnsiParaUtf8(station::ValorTagXML("texto", resposta));
        (void)texto;
    }
    return 0;
}
