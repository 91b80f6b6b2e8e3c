// Image conversions for the printer: BMP files and streams, bitmaps and ASCII art to raster strings.
//
// A raster string is a 1-bit image as bytes, with its width in dots and height in rows beside it:
// rows from the top down, each of Ceil(width / 8) bytes, the most significant bit the leftmost dot, a
// set bit a printed dot, bits beyond the width in a row's last byte 0.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"

namespace perif {

class EPerifImage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Image files read for printing: at most this many bytes, and at most this many dots (width times
// height) in an image, whatever its header claims, checked before anything is allocated.
constexpr uint64_t kTamanhoMaximoArquivoImagem = 32ull * 1024 * 1024;
constexpr uint64_t kPontosMaximosImagem = 16ull * 1024 * 1024;

struct RasterImagem {
    ByteString Raster;
    int Largura = 0;  // dots
    int Altura = 0;   // rows
};

// A decoded bitmap: pixels as 0xRRGGBB, rows from the top. A 1-bit bitmap keeps its file bytes
// instead of pixels: the monochrome conversion reads them directly.
struct Bitmap {
    int Largura = 0;
    int Altura = 0;
    int BitsPorPixel = 0;
    std::vector<uint32_t> Pixels;
    ByteString ArquivoBmp;
};

// True when the bytes begin with "BM" and, with `verificarProfundidade`, the 16-bit little-endian
// values at offsets 26 (planes) and 28 (bits per pixel) are both 1.
bool EhBMPMonocromatico(std::string_view bytes, bool verificarProfundidade);
// The same on a stream, whose position is restored.
bool EhBMPMonocromatico(std::istream& stream, bool verificarProfundidade);

// A monochrome BMP to a raster; the width rounded up to a multiple of 8 (the added dots blank). With
// `inverter` every bit is inverted, so that colour index 0 prints. Raises EPerifImage
// "Imagem não é BMP Monocromática" or "Altura do Bitmap [%d] inválida".
RasterImagem BMPMonoParaRasterStr(std::string_view bmp, bool inverter);
RasterImagem BMPMonoParaRasterStr(std::istream& stream, bool inverter);

// Loads an uncompressed BMP file of 1, 4, 8, 24 or 32 bits per pixel. Raises EPerifImage for anything
// else, for a file that cannot be read, for what is not a regular file (a FIFO, a device) and for a
// file or an image beyond the limits above.
Bitmap CarregarBitmap(const std::string& arquivo);
Bitmap DecodificarBitmap(std::string_view bytes);

// 1-bit bitmaps go through BMPMonoParaRasterStr; other pixels print (with `inverter`) when
// Trunc(0.3 R + 0.59 G + 0.11 B) is at most `limiar`.
RasterImagem BitmapParaRasterStr(const Bitmap& bitmap, bool inverter, int limiar);

// Lines of "0" and "1" ("1" prints): the height is the line count, the width the first line's length;
// each line is cut or padded with "0" to Ceil(width / 8) * 8 characters. Raises EPerifImage for more
// dots than kPontosMaximosImagem.
RasterImagem AsciiParaRasterStr(const std::vector<std::string>& linhas);

// Standard Base64; characters outside the alphabet are skipped.
ByteString DecodificarBase64(std::string_view texto);

}  // namespace perif
