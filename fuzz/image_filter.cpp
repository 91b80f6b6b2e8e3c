// The extra receipt text, from a file or the server, through the filter that takes out the image
// blocks naming a local file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "station/RequisicaoServidor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    station::RemoverImagensDeArquivo(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
