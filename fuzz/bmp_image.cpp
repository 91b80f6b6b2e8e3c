// A BMP file's bytes through the decoder and both raster conversions. The first byte picks the
// inversion and the grey threshold.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "posprinter/PerifImagem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool inverter = data[0] & 1;
    const int limiar = data[0];
    const std::string_view bmp(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        perif::BitmapParaRasterStr(perif::DecodificarBitmap(bmp), inverter, limiar);
    } catch (const std::exception&) {
        // Not an image the printer takes: the caller shows the message.
    }
    try {
        if (perif::EhBMPMonocromatico(bmp, true)) perif::BMPMonoParaRasterStr(bmp, inverter);
    } catch (const std::exception&) {
    }
    return 0;
}
