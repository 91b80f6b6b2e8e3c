// Base64 text, as an image block in the tag language carries it, decoded and then read as a BMP.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "posprinter/PerifImagem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bmp = perif::DecodificarBase64(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        perif::BitmapParaRasterStr(perif::DecodificarBitmap(bmp), false, 127);
    } catch (const std::exception&) {
        // Not an image the printer takes: the caller shows the message.
    }
    return 0;
}
