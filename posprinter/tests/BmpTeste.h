// Uncompressed BMP files built in memory for the image tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace printertest {

inline void Le16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

inline void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

// An uncompressed BMP of 1, 8 or 24 bits, rows given from the top and stored from the bottom up.
// `paleta` (0xRRGGBB) for 1 and 8 bits; `valores` per pixel, palette indices for those and 0xRRGGBB
// colours for 24 bits. `alturaGravada`, when not 0, is the height the header states.
inline std::string Bmp(int largura, int altura, int bits, const std::vector<uint32_t>& paleta,
                       const std::vector<uint32_t>& valores, int alturaGravada = 0) {
    const size_t porLinha = ((static_cast<size_t>(largura) * static_cast<size_t>(bits) + 31) / 32) * 4;
    const uint32_t dados = 14 + 40 + 4 * static_cast<uint32_t>(paleta.size());
    std::string s = "BM";
    Le32(s, dados + static_cast<uint32_t>(porLinha) * static_cast<uint32_t>(altura));
    Le32(s, 0);
    Le32(s, dados);
    Le32(s, 40);
    Le32(s, static_cast<uint32_t>(largura));
    Le32(s, static_cast<uint32_t>(alturaGravada != 0 ? alturaGravada : altura));
    Le16(s, 1);
    Le16(s, static_cast<uint32_t>(bits));
    Le32(s, 0);
    Le32(s, 0);
    Le32(s, 0);
    Le32(s, 0);
    Le32(s, static_cast<uint32_t>(paleta.size()));
    Le32(s, 0);
    for (uint32_t c : paleta) Le32(s, c);  // B G R 0, little-endian of 0x00RRGGBB
    for (int y = altura - 1; y >= 0; --y) {
        std::string linha(porLinha, '\0');
        for (int x = 0; x < largura; ++x) {
            const uint32_t v = valores[static_cast<size_t>(y * largura + x)];
            if (bits == 1) {
                if (v) linha[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            } else if (bits == 8) {
                linha[static_cast<size_t>(x)] = static_cast<char>(v);
            } else {
                linha[static_cast<size_t>(x) * 3] = static_cast<char>(v & 0xFF);
                linha[static_cast<size_t>(x) * 3 + 1] = static_cast<char>((v >> 8) & 0xFF);
                linha[static_cast<size_t>(x) * 3 + 2] = static_cast<char>((v >> 16) & 0xFF);
            }
        }
        s += linha;
    }
    return s;
}

}  // namespace printertest
