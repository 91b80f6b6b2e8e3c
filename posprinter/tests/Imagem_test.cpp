// Image conversions to raster strings, and the "<bmp>" block through the component.
#include "posprinter/PerifImagem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "posprinter/tests/BmpTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"
#include "posprinter/tests/RecusaImagem.h"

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

// With RecusarImagemArquivo on, a block that names a file prints nothing and leaves a log entry,
// wherever the tag language puts it; images in the text itself print as always.
TEST_F(BmpBlock, RefusedFileImagesPrintNothingAndAreLogged) {
    testsupport::WriteFile(dir_ / "cor.bmp", Cor4x1());
    const std::string p = (dir_ / "cor.bmp").string();
    CapturarLog();

    struct Caso {
        std::string texto;  // UTF-8
        std::string saida;
        std::vector<std::string> recusados;
        perif::TPerifPosPaginaCodigo pagina = perif::pc850;
    };
    const std::vector<Caso> casos = {
        {"Obrigado! <n>Volte sempre</n>", "Obrigado! [N+]Volte sempre[N-]\n", {}},
        {"a<bmp>" + p + "</bmp>b", "ab\n", {p}},
        {"a<BMP> " + p + " </Bmp>b", "ab\n", {p}},                          // any letter case, trimmed
        {"<bmp>/nao/existe.bmp</bmp>", "\n", {"/nao/existe.bmp"}},         // refused before it is looked for
        {"<ce><bmp>" + p + "</bmp></ce>", std::string(48, ' ') + "\n", {p}},  // inside another block
        {"<bmp><e>0101010101</e></bmp>", "\n", {"[E+]0101010101[E-]"}},  // the decoded content decides
        // Nothing is taken out before decoding, so what is left around a refused block never joins
        // into a tag: it prints as text.
        {"<bm<bmp>" + p + "</bmp>p>/x</bmp>", "<bmp>/x</bmp>\n", {p}},
        {"<bmp>" + p + "\r\nx</bmp>", "\n", {p + "[LF]x"}},  // a line break cannot start a log entry
        {"<bmp>1111111100\r\n1000000001</bmp>", "[IMG 10x2 FF008040]\n", {}},
        {"<bmp>" + Base64(Mono10x2()) + "</bmp>", "[IMG 16x2 00C07F80]\n", {}},
        {"<bmp>  </bmp>", "\n", {}},
        {"<bmp>" + p, p + "\n", {}},                                      // no closing tag: the tag goes
        {"<bmp>0101010101<bmp>x</bmp>", "[IMG 11x1 5540]\n", {}},        // one block, ASCII art
        // "÷" is "/" only without accents: there it closes the block, elsewhere it is a letter.
        {"<bmp>" + p + "<÷bmp>", "\n", {p}, perif::pcNone},
        {"<bmp>" + p + "<÷bmp>", p + "<\xF6" "bmp>\n", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        log_.clear();
        pp.PaginaDeCodigo = c.pagina;
        pp.SetRecusarImagemArquivo(true);
        EXPECT_EQ(Renderizar({perif::Utf8ParaAnsi(c.texto)}), c.saida);
        std::vector<std::string> recusados;
        for (const std::string& e : log_) {
            if (e.starts_with("ImprimirImagemArquivo( ") && e.ends_with(" ) recusado"))
                recusados.push_back(e.substr(23, e.size() - 23 - 11));
        }
        EXPECT_EQ(recusados, c.recusados);
    }

    pp.SetRecusarImagemArquivo(false);
    EXPECT_EQ(Renderizar({"a<bmp>" + p + "</bmp>b"}), "a[IMG 4x1 C0]b\n") << "off, the file prints";
}

// One text through a new component with the marking generator.
printertest::Impressao Imprimir(const std::filesystem::path& arquivo, const std::string& texto,
                                perif::TPerifPosPaginaCodigo pagina, bool recusar) {
    perif::TPerifPosPrinter pp;
    printertest::GeradorMarcador marcador(pp);
    pp.SetModeloExterno(&marcador);
    pp.SetPorta(arquivo.string());
    pp.PaginaDeCodigo = pagina;
    pp.SetRecusarImagemArquivo(recusar);
    printertest::Impressao r = printertest::Imprimir(pp, arquivo, texto);
    pp.SetModeloExterno(nullptr);
    return r;
}

// The current directory is another folder while it lives.
class DiretorioAtual {
public:
    explicit DiretorioAtual(const std::filesystem::path& pasta) : antes_(std::filesystem::current_path()) {
        std::filesystem::current_path(pasta);
    }
    ~DiretorioAtual() { std::filesystem::current_path(antes_); }
    DiretorioAtual(const DiretorioAtual&) = delete;
    DiretorioAtual& operator=(const DiretorioAtual&) = delete;

private:
    std::filesystem::path antes_;
};

// Texts made of the pieces that make image tags hard to find (letter case, accents that only the
// accent-stripping page turns into "/" or "b", joins, unclosed tags), printed with and without the
// refusal in a folder where no name they can form is a file (ViolacaoDaRecusa).
TEST_F(BmpBlock, RandomTextsAreRefusedExactlyWhereAFileWouldBeRead) {
    const std::vector<std::string> pecas = {"<", ">", "/", "b", "m", "p", "B", "P", "0", "1", "A", "=", " ", "\r",
                                            "x", "÷", "Þ", "é", "<bmp>", "</bmp>", "<BMP>", "</Bmp>", "<÷bmp>",
                                            "<Þmp>", "<e>", "0101010101", "AAAA", "/a", "<bm", "mp>", "</b",
                                            "<Þmp>/x<÷bmp>", "<bm<Þmp>/x<÷bmp>p>", "</bm<Þmp>/x<÷bmp>p>", "ø", "‹",
                                            "</bmp"};
    const auto vazia = dir_ / "vazia";
    std::filesystem::create_directory(vazia);
    const DiretorioAtual atual(vazia);
    const auto arquivo = dir_ / "aleatorio.txt";
    std::mt19937 gerador(20261212);
    int comRecusa = 0;
    for (int caso = 0; caso < 20000; ++caso) {
        std::string texto;
        const int n = static_cast<int>(gerador() % 24);
        for (int i = 0; i < n; ++i) texto += pecas[gerador() % pecas.size()];
        texto = perif::Utf8ParaAnsi(texto);
        for (const auto pagina : {perif::pcNone, perif::pc850}) {
            const printertest::Impressao com = Imprimir(arquivo, texto, pagina, true);
            ASSERT_EQ(printertest::ViolacaoDaRecusa(com, Imprimir(arquivo, texto, pagina, false)), "")
                << texto << " page " << pagina;
            comRecusa += !com.recusados.empty();
        }
    }
    EXPECT_GT(comRecusa, 1000) << "the pieces make blocks to refuse";
}

// Printed bytes may read like the error of a file not found: the check goes by whether printing
// raised, never by what it printed.
TEST_F(BmpBlock, RefusalCheckTellsPrintedBytesFromAnError) {
    const auto vazia = dir_ / "vazia";
    std::filesystem::create_directory(vazia);
    const DiretorioAtual atual(vazia);
    const auto arquivo = dir_ / "erro.txt";
    const std::string textos[] = {
        "erro: Arquivo: <bmp>x.bmp</bmp>",
        // Found by the fuzz target.
        "erro: Arquivo: B log<!/Bmt>o.bmp </Bmp>\n<c<BMP>e>centroMP> dog<!/Bmt>o.bmp </Bmp>\n<cemp>\n<c\xF3ne",
    };
    for (const std::string& texto : textos) {
        for (const auto pagina : {perif::pcNone, perif::pc850}) {
            const printertest::Impressao com = Imprimir(arquivo, texto, pagina, true);
            ASSERT_FALSE(com.recusados.empty()) << texto;
            EXPECT_EQ(printertest::ViolacaoDaRecusa(com, Imprimir(arquivo, texto, pagina, false)), "")
                << texto << " page " << pagina;
        }
    }

    // Without the refusal, bytes that only read like the error are no stop at the name.
    printertest::Impressao com;
    com.recusados = {"x.bmp"};
    printertest::Impressao sem;
    sem.saida = "erro: Arquivo: x.bmp não encontrado";
    EXPECT_NE(printertest::ViolacaoDaRecusa(com, sem), "");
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
