// Image conversions to raster strings, and the "<bmp>" block through the component.
#include "posprinter/PerifImagem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "posprinter/tests/BmpTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using printertest::Bmp;
using perif::EPerifImage;
using printertest::Hex;

std::string Base64(const std::string& bytes) {
    static const char* alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        r += alfabeto[(n >> 18) & 63];
        r += alfabeto[(n >> 12) & 63];
        r += i + 1 < bytes.size() ? alfabeto[(n >> 6) & 63] : '=';
        r += i + 2 < bytes.size() ? alfabeto[n & 63] : '=';
    }
    return r;
}

// 10 x 2, index 1 on: row 0 = 1111111100, row 1 = 1000000001.
std::string Mono10x2() {
    std::vector<uint32_t> v(20, 0);
    for (int x = 0; x < 8; ++x) v[static_cast<size_t>(x)] = 1;
    v[10] = 1;
    v[19] = 1;
    return Bmp(10, 2, 1, {0x000000, 0xFFFFFF}, v);
}

// 4 x 1 colour: black, dark grey (127), light grey (128), white.
std::string Cor4x1() { return Bmp(4, 1, 24, {}, {0x000000, 0x7F7F7F, 0x808080, 0xFFFFFF}); }

TEST(BMPMono, RowsFromTheTopWidthRoundedUp) {
    const auto img = perif::BMPMonoParaRasterStr(Mono10x2(), false);
    EXPECT_EQ(img.Largura, 16);
    EXPECT_EQ(img.Altura, 2);
    EXPECT_EQ(Hex(img.Raster), "FF008040");
    // Inverted, colour index 0 prints; the six added dots stay blank.
    EXPECT_EQ(Hex(perif::BMPMonoParaRasterStr(Mono10x2(), true).Raster), "00C07F80");
}

TEST(BMPMono, Refusals) {
    struct Caso {
        std::string bmp;
        std::string mensagem;
    };
    const Caso casos[] = {
        {Cor4x1(), "Imagem não é BMP Monocromática"},
        {"XX", "Imagem não é BMP Monocromática"},
        {Bmp(8, 1, 1, {0, 0xFFFFFF}, std::vector<uint32_t>(8, 0), -1), "Altura do Bitmap [-1] inválida"},
    };
    for (const Caso& c : casos) {
        try {
            perif::BMPMonoParaRasterStr(c.bmp, true);
            ADD_FAILURE() << c.mensagem;
        } catch (const EPerifImage& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
    EXPECT_THROW(perif::BMPMonoParaRasterStr(Mono10x2().substr(0, 60), true), EPerifImage);  // truncated
}

TEST(BMPMono, CheckOnAStreamKeepsItsPosition) {
    std::istringstream s("xx" + Mono10x2());
    s.seekg(2);
    EXPECT_TRUE(perif::EhBMPMonocromatico(s, true));
    EXPECT_EQ(s.tellg(), 2);
    std::istringstream cor(Cor4x1());
    EXPECT_FALSE(perif::EhBMPMonocromatico(cor, true));
    EXPECT_TRUE(perif::EhBMPMonocromatico(cor, false));
}

TEST(Bitmap, LuminosityDecidesWhichPixelsPrint) {
    const auto img = perif::BitmapParaRasterStr(perif::DecodificarBitmap(Cor4x1()), true, 127);
    EXPECT_EQ(img.Largura, 4);
    EXPECT_EQ(Hex(img.Raster), "C0");  // black and grey 127 print
    const auto oitoBits = Bmp(2, 2, 8, {0xFFFFFF, 0x000000}, {0, 1, 1, 0});
    EXPECT_EQ(Hex(perif::BitmapParaRasterStr(perif::DecodificarBitmap(oitoBits), true, 127).Raster), "4080");
    EXPECT_THROW(perif::DecodificarBitmap("BM" + std::string(60, '\0')), EPerifImage);
}

// Headers that claim what no file of theirs holds are refused before anything is allocated.
TEST(Bitmap, HeadersBeyondWhatCanBeDecoded) {
    const auto comTamanho = [](int32_t largura, int32_t altura) {
        std::string b = Bmp(1, 1, 24, {}, {0});
        std::string campos;
        printertest::Le32(campos, static_cast<uint32_t>(largura));
        printertest::Le32(campos, static_cast<uint32_t>(altura));
        return b.replace(18, 8, campos);
    };
    struct Caso {
        const char* Nome;
        std::string Bytes;
        std::string Mensagem;
    };
    const std::vector<Caso> casos = {
        {"most negative height", comTamanho(1, INT32_MIN), "Cabeçalho de bitmap inválido"},
        {"more dots than allowed", comTamanho(5000, 5000),
         "Imagem de 5000x5000 pontos excede o limite de 16777216 pontos"},
        {"rows from the top, more dots than allowed", comTamanho(4097, -4096),
         "Imagem de 4097x4096 pontos excede o limite de 16777216 pontos"},
        {"largest size, rows missing", comTamanho(4096, 4096), "Bitmap incompleto: dados terminam antes do esperado"},
    };
    for (const Caso& c : casos) {
        try {
            perif::DecodificarBitmap(c.Bytes);
            ADD_FAILURE() << c.Nome;
        } catch (const EPerifImage& e) {
            EXPECT_EQ(std::string(e.what()), c.Mensagem) << c.Nome;
        }
    }
}

TEST(Bitmap, OneBitImagesKeepTheirBitsNotPixels) {
    const perif::Bitmap bmp = perif::DecodificarBitmap(Mono10x2());
    EXPECT_TRUE(bmp.Pixels.empty());  // no four bytes a dot
    EXPECT_EQ(bmp.ArquivoBmp, Mono10x2());
    EXPECT_EQ(Hex(perif::BitmapParaRasterStr(bmp, true, 127).Raster),
              Hex(perif::BMPMonoParaRasterStr(Mono10x2(), true).Raster));
}

TEST(AsciiArt, RowsOfDigits) {
    const auto img = perif::AsciiParaRasterStr({"1111111100", "1000000001"});
    EXPECT_EQ(img.Largura, 10);
    EXPECT_EQ(img.Altura, 2);
    EXPECT_EQ(Hex(img.Raster), "FF008040");
    EXPECT_EQ(Hex(perif::AsciiParaRasterStr({"101", "11111111111"}).Raster), "A0FF");  // cut to the first row
}

// Each row takes the first row's width: a long first row over many short ones is refused before its
// raster is made; the limit itself is converted.
TEST(AsciiArt, MoreDotsThanAllowedAreRefused) {
    std::vector<std::string> linhas(4096, "0");
    linhas.front() = std::string(4097, '1');
    try {
        perif::AsciiParaRasterStr(linhas);
        ADD_FAILURE() << "nothing raised";
    } catch (const EPerifImage& e) {
        EXPECT_STREQ(e.what(), "Imagem de 4097x4096 pontos excede o limite de 16777216 pontos");
    }
    linhas.front() = std::string(4096, '1');
    EXPECT_EQ(perif::AsciiParaRasterStr(linhas).Raster.size(), 512u * 4096u);
}

TEST(Base64, Decoding) {
    EXPECT_EQ(perif::DecodificarBase64("QUJD"), "ABC");
    EXPECT_EQ(perif::DecodificarBase64("QQ=="), "A");
    EXPECT_EQ(perif::DecodificarBase64(Base64(Mono10x2())), Mono10x2());
}

class BmpBlock : public printertest::ImpressoraArquivo {
protected:
    void SetUp() override { UsarMarcador(); }
};

TEST_F(BmpBlock, ContentForms) {
    testsupport::WriteFile(dir_ / "cor.bmp", Cor4x1());
    const std::string caminhoCor = (dir_ / "cor.bmp").string();
    EXPECT_EQ(Renderizar({"<bmp>" + Base64(Mono10x2()) + "</bmp>"}), "[IMG 16x2 00C07F80]\n");
    EXPECT_EQ(Renderizar({"<bmp> " + caminhoCor + " </bmp>"}), "[IMG 4x1 C0]\n");  // any bitmap by path

    struct Caso {
        std::string conteudo;
        std::string mensagem;
    };
    const Caso casos[] = {
        {Base64(Cor4x1()), "Imagem não é BMP Monocromática"},
        // The line break falls within the first 10 characters: neither ASCII art nor Base64.
        {"10101\n01010", "Arquivo: 10101\n01010 não encontrado"},
    };
    for (const Caso& c : casos) {
        pp.Ativar();
        try {
            pp.ImprimirLinha("<bmp>" + c.conteudo + "</bmp>");
            ADD_FAILURE() << c.mensagem;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
        pp.Desativar();
    }
}

// A name in a "<bmp>" block can come from anywhere: a device or a FIFO must never hold the print,
// nor a huge file fill the memory.
TEST_F(BmpBlock, OnlyRegularFilesOfBoundedSizeAreRead) {
    const auto fifo = dir_ / "fila";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto grande = dir_ / "grande.bmp";
    testsupport::WriteFile(grande, Cor4x1());
    std::filesystem::resize_file(grande, perif::kTamanhoMaximoArquivoImagem + 1);  // sparse: costs nothing
    const auto limite = dir_ / "limite.bmp";
    testsupport::WriteFile(limite, Cor4x1());
    std::filesystem::resize_file(limite, perif::kTamanhoMaximoArquivoImagem);

    struct Caso {
        std::string Caminho;
        std::string Saida;  // the bytes printed, or the error
    };
    const std::vector<Caso> casos = {
        {"/dev/zero", "Arquivo de imagem não é um arquivo comum: /dev/zero"},
        {fifo.string(), "Arquivo de imagem não é um arquivo comum: " + fifo.string()},
        {grande.string(), "Arquivo de imagem com 33554433 bytes excede o limite de 33554432 bytes"},
        {limite.string(), "[IMG 4x1 C0]\n"},  // read whole; the bytes after the image are not looked at
    };
    for (const Caso& c : casos) {
        try {
            EXPECT_EQ(Renderizar({"<bmp>" + c.Caminho + "</bmp>"}), c.Saida);
        } catch (const EPerifImage& e) {
            EXPECT_EQ(std::string(e.what()), c.Saida);
            pp.Desativar();
        }
    }
}

TEST_F(BmpBlock, ValidaLogoBmp) {
    testsupport::WriteFile(dir_ / "mono.bmp", Mono10x2());
    testsupport::WriteFile(dir_ / "cor.bmp", Cor4x1());
    EXPECT_TRUE(pp.ValidaLogoBmp(" " + (dir_ / "mono.bmp").string() + " "));
    EXPECT_FALSE(pp.ValidaLogoBmp((dir_ / "cor.bmp").string()));
    EXPECT_FALSE(pp.ValidaLogoBmp((dir_ / "nada.bmp").string()));
    EXPECT_FALSE(pp.ValidaLogoBmp("  "));
}

}  // namespace
