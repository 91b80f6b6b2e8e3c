/*
 * Turns images into the 1-bit raster that the raster commands take: eight dots a byte, leftmost
 * dot in the high bit, rows top to bottom. A monochrome BMP goes straight to raster through
 * BMPMonoParaRasterStr. Other BMPs are decoded by DecodificarBitmap, after CarregarBitmap when
 * they come from disk, into 0xRRGGBB pixels that BitmapParaRasterStr thresholds on luminosity.
 * Rows of '0'/'1' characters become raster through AsciiParaRasterStr, and DecodificarBase64 turns
 * Base64 text into plain bytes. Header fields are read little-endian at fixed offsets, and every
 * size taken from a file is checked against the bytes present before anything is read or
 * allocated.
 */
#include "posprinter/PerifImagem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>

#include "platform/Descritor.h"

namespace perif {

namespace {

// The BMP file header and the smallest info header read here; together they are 54 bytes, which
// cover every fixed field used: data offset 10, width 18, height 22, planes 26, bits 28 and
// compression 30.
constexpr size_t kCabecalhoArquivo = 14;
constexpr size_t kCabecalhoInfo = 40;

// Little-endian. The caller must have checked that pos + 1 lies inside b.
uint32_t U16(std::string_view b, size_t pos) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[pos])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[pos + 1])) << 8;
}

uint32_t U32(std::string_view b, size_t pos) { return U16(b, pos) | U16(b, pos + 2) << 16; }

// Read as two's complement, so a top-down height comes out negative.
int32_t I32(std::string_view b, size_t pos) { return static_cast<int32_t>(U32(b, pos)); }

// Reads from the stream's current position to its end.
ByteString LerTudo(std::istream& stream) {
    return ByteString(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

[[noreturn]] void Incompleto() { throw EPerifImage("Bitmap incompleto: dados terminam antes do esperado"); }

void ExigirTamanho(std::string_view bmp, size_t necessario) {
    if (bmp.size() < necessario) Incompleto();
}

// `linhas` rows of `porLinha` bytes from `inicio` on, without a product that could overflow.
void ExigirLinhas(std::string_view bmp, uint64_t inicio, uint64_t porLinha, uint64_t linhas) {
    // Checked by division rather than by multiplying: with 100 bytes after inicio, porLinha 4 and
    // 30 rows, 100 / 4 = 25 is below 30, so the image is incomplete.
    if (inicio > bmp.size()) Incompleto();
    // A row size of 0 needs no bytes at all.
    if (porLinha != 0 && linhas > (bmp.size() - inicio) / porLinha) Incompleto();
}

// Refuses an image of more dots than kPontosMaximosImagem, before anything of its size is made.
void VerificarPontos(uint64_t largura, uint64_t altura) {
    if (largura * altura > kPontosMaximosImagem) {
        throw EPerifImage("Imagem de " + std::to_string(largura) + "x" + std::to_string(altura) +
                          " pontos excede o limite de " + std::to_string(kPontosMaximosImagem) + " pontos");
    }
}

// Rounds up to whole bytes, so a width of 10 takes 2.
size_t BytesPorLinhaRaster(int largura) { return (static_cast<size_t>(largura) + 7) / 8; }

// BMP rows are padded to 4 bytes.
size_t BytesPorLinhaBmp(int largura, int bits) {
    // A width of 10 takes 4 bytes at 1 bit and (240 + 31) / 32 * 4 = 32 bytes at 24 bits, since
    // the 30 bytes of data are padded to 32.
    return ((static_cast<size_t>(largura) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

}  // namespace

// Without the depth check only the "BM" signature is looked at. With it, the 30 bytes up to the
// bit count must be present, and planes (offset 26) and bits per pixel (offset 28) must both be 1.
bool EhBMPMonocromatico(std::string_view bytes, bool verificarProfundidade) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    if (!verificarProfundidade) return true;
    return bytes.size() >= 30 && U16(bytes, 26) == 1 && U16(bytes, 28) == 1;
}

bool EhBMPMonocromatico(std::istream& stream, bool verificarProfundidade) {
    // Reads up to 30 bytes and rewinds, leaving the stream where it was for the next reader.
    const std::istream::pos_type inicio = stream.tellg();
    char cabecalho[30];
    stream.read(cabecalho, sizeof cabecalho);
    const auto lidos = static_cast<size_t>(stream.gcount());
    // A stream shorter than 30 bytes sets failbit, and a failed stream would refuse the seekg
    // back.
    stream.clear();
    stream.seekg(inicio);
    return EhBMPMonocromatico(std::string_view(cabecalho, lidos), verificarProfundidade);
}

RasterImagem BMPMonoParaRasterStr(std::string_view bmp, bool inverter) {
    // Only the signature, planes and depth are checked here; the size fields are checked below.
    if (!EhBMPMonocromatico(bmp, true)) throw EPerifImage("Imagem não é BMP Monocromática");
    ExigirTamanho(bmp, kCabecalhoArquivo + kCabecalhoInfo);
    const int32_t largura = I32(bmp, 18);
    const int32_t altura = I32(bmp, 22);
    // A negative (top-down) height is refused here, as is zero.
    if (altura <= 0) throw EPerifImage("Altura do Bitmap [" + std::to_string(altura) + "] inválida");
    if (largura <= 0) throw EPerifImage("Largura do Bitmap [" + std::to_string(largura) + "] inválida");

    const size_t porLinha = BytesPorLinhaRaster(largura);
    const size_t porLinhaBmp = BytesPorLinhaBmp(largura, 1);
    // Offset of the pixel data, taken from the file header.
    const size_t dados = U32(bmp, 10);
    // All rows must be present, each padded to 4 bytes in the file, before any is copied.
    ExigirLinhas(bmp, dados, porLinhaBmp, static_cast<uint64_t>(altura));

    // Dots added to reach a multiple of 8 stay blank, whichever way the bits are turned.
    const int sobra = static_cast<int>(porLinha * 8) - largura;
    const auto mascaraUltimo = static_cast<unsigned char>(0xFFu << sobra);

    RasterImagem img;
    // The width comes out rounded up to a multiple of 8, so 10 becomes 16, with the extra dots
    // blank.
    img.Largura = static_cast<int>(porLinha * 8);
    img.Altura = altura;
    img.Raster.reserve(porLinha * static_cast<size_t>(altura));
    // Walks the file's rows from last to first, so the raster comes out top to bottom.
    for (int32_t linha = altura - 1; linha >= 0; --linha) {  // stored bottom-up
        const size_t inicio = dados + porLinhaBmp * static_cast<size_t>(linha);
        for (size_t i = 0; i < porLinha; ++i) {
            auto b = static_cast<unsigned char>(bmp[inicio + i]);
            // The file's bits are copied as they are and the palette is not read; inverter flips
            // every bit before the padding mask clears the extra dots.
            if (inverter) b = static_cast<unsigned char>(~b);
            if (i + 1 == porLinha) b &= mascaraUltimo;
            img.Raster += static_cast<char>(b);
        }
    }
    return img;
}

RasterImagem BMPMonoParaRasterStr(std::istream& stream, bool inverter) {
    return BMPMonoParaRasterStr(LerTudo(stream), inverter);
}

// Decodes an uncompressed BMP of 1, 4, 8, 24 or 32 bits. Every other depth gets its pixels as
// 0xRRGGBB values in top-to-bottom rows, while a 1-bit file keeps its bytes for
// BMPMonoParaRasterStr.
Bitmap DecodificarBitmap(std::string_view bytes) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw EPerifImage("Arquivo não é um bitmap (BMP)");
    ExigirTamanho(bytes, kCabecalhoArquivo + kCabecalhoInfo);
    // The info header's own size, which places the palette; larger headers are accepted, smaller
    // ones are not.
    const uint32_t tamanhoInfo = U32(bytes, 14);
    const int32_t largura = I32(bytes, 18);
    const int32_t alturaBruta = I32(bytes, 22);
    const uint32_t bits = U16(bytes, 28);
    const uint32_t compressao = U32(bytes, 30);
    // A negative height means rows from the top; the most negative one has no positive counterpart.
    if (tamanhoInfo < kCabecalhoInfo || largura <= 0 || alturaBruta == 0 ||
        alturaBruta == std::numeric_limits<int32_t>::min() || U16(bytes, 26) != 1) {
        // Also refused: a width of 0 or less, a height of 0, or planes other than 1.
        throw EPerifImage("Cabeçalho de bitmap inválido");
    }
    // Uncompressed only (bit fields on 32 bits are read as plain BGRX).
    const bool suportado = (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32) &&
                           (compressao == 0 || (compressao == 3 && bits == 32));
    if (!suportado) {
        throw EPerifImage("Formato de bitmap não suportado: " + std::to_string(bits) + " bits, compressão " +
                          std::to_string(compressao));
    }
    const bool deCimaParaBaixo = alturaBruta < 0;
    const int32_t altura = deCimaParaBaixo ? -alturaBruta : alturaBruta;
    // The dot count is checked before Pixels is sized from it.
    VerificarPontos(static_cast<uint64_t>(largura), static_cast<uint64_t>(altura));

    std::vector<uint32_t> paleta;
    if (bits <= 8) {
        // The colours-used field at offset 46. When it is 0 or more than the depth allows, the
        // full 2^bits is taken, so an 8-bit file with 0 gets 256 entries.
        uint32_t cores = U32(bytes, 46);
        if (cores == 0 || cores > (1u << bits)) cores = 1u << bits;
        // The palette starts right after the info header, whatever that header's size.
        const uint64_t inicioPaleta = uint64_t{kCabecalhoArquivo} + tamanhoInfo;
        // Each entry is 4 bytes (blue, green, red, reserved), and all of them must lie inside the
        // data.
        ExigirLinhas(bytes, inicioPaleta, 4, cores);
        for (uint32_t i = 0; i < cores; ++i) {
            const size_t p = static_cast<size_t>(inicioPaleta) + 4 * i;
            const auto azul = static_cast<unsigned char>(bytes[p]);
            const auto verde = static_cast<unsigned char>(bytes[p + 1]);
            const auto vermelho = static_cast<unsigned char>(bytes[p + 2]);
            // Packed as 0xRRGGBB, the same layout the 24- and 32-bit branch builds.
            paleta.push_back(static_cast<uint32_t>(vermelho) << 16 | static_cast<uint32_t>(verde) << 8 | azul);
        }
    }

    const size_t porLinha = BytesPorLinhaBmp(largura, static_cast<int>(bits));
    const size_t dados = U32(bytes, 10);
    // Row size depends on the depth: the width times the bits, padded to 4 bytes.
    ExigirLinhas(bytes, dados, porLinha, static_cast<uint64_t>(altura));

    Bitmap bmp;
    bmp.Largura = largura;
    bmp.Altura = altura;
    bmp.BitsPorPixel = static_cast<int>(bits);
    // For 1-bit files Pixels stays empty; BitmapParaRasterStr relies on ArquivoBmp instead.
    if (bits == 1) {
        // Converted from its file bytes, a bit a dot: no pixel of four bytes is ever made.
        bmp.ArquivoBmp = ByteString(bytes);
        return bmp;
    }
    bmp.Pixels.resize(static_cast<size_t>(largura) * static_cast<size_t>(altura));
    for (int32_t y = 0; y < altura; ++y) {
        // Top-down files are read in file order, bottom-up ones from the last stored row.
        const int32_t linhaArquivo = deCimaParaBaixo ? y : altura - 1 - y;
        const std::string_view linha = bytes.substr(dados + porLinha * static_cast<size_t>(linhaArquivo), porLinha);
        for (int32_t x = 0; x < largura; ++x) {
            uint32_t cor = 0;
            const auto ux = static_cast<size_t>(x);
            if (bits <= 8) {
                // At 4 bits, x = 2 starts at bit 8, which is byte 1 shifted by 4 (the high
                // nibble), and x = 3 starts at bit 12, the low nibble of byte 1.
                const size_t bitInicial = ux * bits;
                const auto b = static_cast<unsigned char>(linha[bitInicial / 8]);
                const uint32_t indice = (b >> (8 - bits - bitInicial % 8)) & ((1u << bits) - 1);
                // An index past the palette's entries comes out as black (0).
                cor = indice < paleta.size() ? paleta[indice] : 0;
            } else {
                // Three bytes a pixel at 24 bits and four at 32, stored blue, green, red; the
                // fourth byte at 32 bits is ignored.
                const size_t p = ux * (bits / 8);
                cor = static_cast<uint32_t>(static_cast<unsigned char>(linha[p + 2])) << 16 |
                      static_cast<uint32_t>(static_cast<unsigned char>(linha[p + 1])) << 8 |
                      static_cast<unsigned char>(linha[p]);
            }
            bmp.Pixels[static_cast<size_t>(y) * static_cast<size_t>(largura) + ux] = cor;
        }
    }
    return bmp;
}

// Reads a BMP file and decodes it through DecodificarBitmap, so the same checks apply to files as
// to bytes in memory.
Bitmap CarregarBitmap(const std::string& arquivo) {
    // Opened without waiting, so that a FIFO or a device named as an image cannot hold the caller;
    // only a regular file of bounded size is read.
    const TDescritor fd(::open(arquivo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Fd() < 0) {
        throw EPerifImage("Não foi possível abrir o arquivo de imagem: " + arquivo + ": " + std::strerror(errno));
    }
    struct stat info {};
    // A FIFO, device or directory is refused here, before any read could block.
    if (::fstat(fd.Fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw EPerifImage("Arquivo de imagem não é um arquivo comum: " + arquivo);
    }
    const auto tamanho = static_cast<uint64_t>(info.st_size);
    // The size is checked before the buffer is made, so an oversized file is never allocated.
    if (tamanho > kTamanhoMaximoArquivoImagem) {
        throw EPerifImage("Arquivo de imagem com " + std::to_string(tamanho) + " bytes excede o limite de " +
                          std::to_string(kTamanhoMaximoArquivoImagem) + " bytes");
    }
    ByteString bytes(static_cast<size_t>(tamanho), '\0');
    size_t lidos = 0;
    while (lidos < bytes.size()) {
        const ssize_t n = ::read(fd.Fd(), bytes.data() + lidos, bytes.size() - lidos);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            throw EPerifImage("Não foi possível ler o arquivo de imagem: " + arquivo + ": " + std::strerror(errno));
        }
        if (n == 0) break;  // the file shrank meanwhile: what was read is decoded, and checked
        lidos += static_cast<size_t>(n);
    }
    // Only the bytes actually read are passed on, so a file that shrank fails the decoder's length
    // checks instead of showing zeros.
    bytes.resize(lidos);
    return DecodificarBitmap(bytes);
}

// A 1-bit bitmap with its file bytes goes through BMPMonoParaRasterStr and ignores limiar. Any
// other bitmap is thresholded pixel by pixel into raster bytes the width of the image, rounded up
// to whole bytes.
RasterImagem BitmapParaRasterStr(const Bitmap& bitmap, bool inverter, int limiar) {
    if (bitmap.BitsPorPixel == 1 && !bitmap.ArquivoBmp.empty()) return BMPMonoParaRasterStr(bitmap.ArquivoBmp, inverter);
    // A 1-bit bitmap carries no pixels of its own; without its file bytes there is nothing to read.
    if (bitmap.Largura < 0 || bitmap.Altura < 0 ||
        bitmap.Pixels.size() != static_cast<uint64_t>(bitmap.Largura) * static_cast<uint64_t>(bitmap.Altura)) {
        throw EPerifImage("Bitmap sem os pixels de " + std::to_string(bitmap.Largura) + "x" +
                          std::to_string(bitmap.Altura) + " pontos");
    }
    RasterImagem img;
    img.Largura = bitmap.Largura;
    img.Altura = bitmap.Altura;
    const size_t porLinha = BytesPorLinhaRaster(bitmap.Largura);
    // Starts all blank; only dots that print set a bit.
    img.Raster.assign(porLinha * static_cast<size_t>(bitmap.Altura), '\0');
    for (int y = 0; y < bitmap.Altura; ++y) {
        for (int x = 0; x < bitmap.Largura; ++x) {
            const uint32_t cor = bitmap.Pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap.Largura) +
                                               static_cast<size_t>(x)];
            // Trunc(0.3 R + 0.59 G + 0.11 B) in whole numbers: in floating point, grey 128 comes
            // out as 127.999... and would print.
            const uint32_t r = (cor >> 16) & 0xFF;
            const uint32_t g = (cor >> 8) & 0xFF;
            const uint32_t b = cor & 0xFF;
            // Pure red (255, 0, 0) gives 7650 / 100 = 76, and white gives 255.
            const int luminosidade = static_cast<int>((30 * r + 59 * g + 11 * b) / 100);
            // With limiar 127 and no inversion, white (255) prints and black (0) does not;
            // inverting swaps them, and a dot exactly at limiar prints only when inverting.
            const bool imprime = inverter ? luminosidade <= limiar : luminosidade > limiar;
            if (imprime) {
                char& byte = img.Raster[static_cast<size_t>(y) * porLinha + static_cast<size_t>(x) / 8];
                // High bit first: x = 0 sets 0x80 of byte 0, and x = 9 sets 0x40 of byte 1.
                byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80u >> (x % 8)));
            }
        }
    }
    return img;
}

// Only the character '1' prints. A row longer than the first is cut at that width, and a shorter
// one is padded blank.
RasterImagem AsciiParaRasterStr(const std::vector<std::string>& linhas) {
    // Every row is as wide as the first: a long first row over many short ones would be huge.
    VerificarPontos(linhas.empty() ? 0 : linhas.front().size(), linhas.size());
    RasterImagem img;
    img.Altura = static_cast<int>(linhas.size());
    // No rows give a 0x0 image with an empty raster.
    img.Largura = linhas.empty() ? 0 : static_cast<int>(linhas.front().size());
    const size_t porLinha = BytesPorLinhaRaster(img.Largura);
    for (const std::string& linha : linhas) {
        for (size_t i = 0; i < porLinha; ++i) {
            unsigned char byte = 0;
            for (size_t bit = 0; bit < 8; ++bit) {
                const size_t pos = i * 8 + bit;
                if (pos < linha.size() && linha[pos] == '1') byte |= static_cast<unsigned char>(0x80u >> bit);
            }
            img.Raster += static_cast<char>(byte);
        }
    }
    return img;
}

// Characters outside the Base64 alphabet, such as line breaks and spaces, are skipped, and the
// first '=' ends the text. Bits left over that do not make a full byte are dropped. For example,
// "TWE=" gives the two bytes 77 and 97.
ByteString DecodificarBase64(std::string_view texto) {
    ByteString r;
    uint32_t acumulado = 0;
    int bits = 0;
    for (char c : texto) {
        int v;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else if (c == '=') {
            break;
        } else {
            continue;
        }
        // Only the newest bits are ever taken out, so older bits shifting past the top of the
        // 32-bit word never change a byte.
        acumulado = (acumulado << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // Every 8 bits collected give one byte, taken from just above the bits still waiting, so 4
        // characters give 3 bytes.
        if (bits >= 8) {
            bits -= 8;
            r += static_cast<char>((acumulado >> bits) & 0xFF);
        }
    }
    return r;
}

}  // namespace perif
