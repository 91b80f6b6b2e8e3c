// The printer component's image and logo operations, through the ESC/POS generator to a file port,
// and the layout height calculations.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/BmpTeste.h"
#include "posprinter/tests/EscPosTeste.h"
#include "posprinter/tests/ImpressoraTeste.h"

namespace {

using printertest::B;
using printertest::H;
using perif::TPerifPosPrinter;

// A monochrome BMP drawn as rows of "1" (black, palette index 0) and "0" (white), top row first.
std::string BmpMono(const std::vector<std::string>& arte) {
    std::vector<uint32_t> indices;
    for (const std::string& linha : arte) {
        for (char c : linha) indices.push_back(c == '0' ? 1 : 0);
    }
    return printertest::Bmp(static_cast<int>(arte.front().size()), static_cast<int>(arte.size()), 1,
                         {0x000000, 0xFFFFFF}, indices);
}

// One row of 24-bit pixels given as 0xRRGGBB.
std::string BmpCor(const std::vector<uint32_t>& pixels) {
    return printertest::Bmp(static_cast<int>(pixels.size()), 1, 24, {}, pixels);
}

// 10 x 2 dots, 70 bytes: raster FF 00 80 40 at 16 dots wide.
const std::string kMono = BmpMono({"1111111100", "1000000001"});
// Black, grey 127, grey 128, white, 66 bytes: the first two print by luminosity (raster C0, 4 dots).
const std::string kCor = BmpCor({0x000000, 0x7F7F7F, 0x808080, 0xFFFFFF});

struct Logo {
    int KeyCode1, KeyCode2, FatorX, FatorY;
    bool operator==(const Logo&) const = default;
};
void PrintTo(const Logo& l, std::ostream* os) {
    *os << "{" << l.KeyCode1 << ", " << l.KeyCode2 << ", " << l.FatorX << ", " << l.FatorY << "}";
}
constexpr Logo kLogoInicial{32, 32, 1, 1};

// An active ESC/POS component on a file port, with a mono and a colour BMP in its folder.
class EscPosImages : public printertest::ImpressoraArquivo {
protected:
    void SetUp() override {
        testsupport::WriteFile(dir_ / "mono.bmp", kMono);
        testsupport::WriteFile(dir_ / "cor.bmp", kCor);
        pp.SetModelo(perif::ppEscPosEpson);
        CapturarLog();
        pp.Ativar();
    }

    std::string Caminho(const char* nome) const { return (dir_ / nome).string(); }

    Logo LogoAtual() {
        const perif::TPerifConfigLogo& c = pp.ConfigLogo();
        return {c.KeyCode1, c.KeyCode2, c.FatorX, c.FatorY};
    }

    // The log entries of the image and logo operations (the sending entries left out).
    std::vector<std::string> EntradasOperacao() const {
        static const char* nomes[] = {"ImprimirImagem", "ImprimirLogo", "GravarLogo", "ApagarLogo"};
        std::vector<std::string> r;
        for (const std::string& e : log_) {
            for (const char* n : nomes) {
                if (e.starts_with(n)) r.push_back(e);
            }
        }
        return r;
    }
};

using Operacao = std::function<void(TPerifPosPrinter&, const std::string& pasta)>;

struct CasoOperacao {
    const char* Nome;
    Operacao Executar;
    std::string Bytes;  // what the port received; ESC/POS puts 1B 32 1B 74 02 before the first send
    std::string Log;    // the operation's own entry, "%s" standing for the folder
    Logo Depois = kLogoInicial;
};

std::string Substituir(std::string texto, const std::string& pasta) {
    const size_t p = texto.find("%s");
    if (p != std::string::npos) texto.replace(p, 2, pasta);
    return texto;
}

TEST_F(EscPosImages, EachOperationLogsAndSendsTheGeneratorsBytes) {
    const std::vector<CasoOperacao> casos = {
        {"raster as given",
         [](TPerifPosPrinter& p, const std::string&) { p.ImprimirImagemRasterStr(B("FF 00 80 40"), 10, 2); },
         "1B 32 1B 74 02 1D 28 4C 0E 00 30 70 30 01 01 31 0A 00 02 00 FF 00 80 40 1D 28 4C 02 00 30 32",
         "ImprimirImagemRasterStr( 4 bytes, 10, 2 )"},
        {"mono stream",
         [](TPerifPosPrinter& p, const std::string&) {
             std::istringstream s(kMono);
             p.ImprimirImagemStream(s);
         },
         "1B 32 1B 74 02 1D 28 4C 0E 00 30 70 30 01 01 31 10 00 02 00 FF 00 80 40 1D 28 4C 02 00 30 32",
         "ImprimirImagemStream( 70 bytes )"},
        {"mono file",
         [](TPerifPosPrinter& p, const std::string& d) { p.ImprimirImagemArquivo(d + "/mono.bmp"); },
         "1B 32 1B 74 02 1D 28 4C 0E 00 30 70 30 01 01 31 10 00 02 00 FF 00 80 40 1D 28 4C 02 00 30 32",
         "ImprimirImagemArquivo( %s/mono.bmp )"},
        // Printing a file asks for a monochrome BMP: anything else is only logged.
        {"colour file", [](TPerifPosPrinter& p, const std::string& d) { p.ImprimirImagemArquivo(d + "/cor.bmp"); }, "",
         "ImprimirImagemArquivo( %s/cor.bmp ) é inválido"},
        {"missing file", [](TPerifPosPrinter& p, const std::string& d) { p.ImprimirImagemArquivo(d + "/nada.bmp"); },
         "", "ImprimirImagemArquivo( %s/nada.bmp ) é inválido"},
        {"blank file name", [](TPerifPosPrinter& p, const std::string&) { p.ImprimirImagemArquivo(" "); }, "",
         "ImprimirImagemArquivo(   ) é inválido"},
        {"logo with key codes and factors",
         [](TPerifPosPrinter& p, const std::string&) { p.ImprimirLogo(65, 49, 2, 3); },
         "1B 32 1B 74 02 1D 28 4C 06 00 30 45 41 31 02 03", "ImprimirLogo( 65, 49, 2, 3 )", {65, 49, 2, 3}},
        {"logo with the current settings",
         [](TPerifPosPrinter& p, const std::string&) { p.ImprimirLogo(-1, -1, -1, -1); },
         "1B 32 1B 74 02 1D 28 4C 06 00 30 45 20 20 01 01", "ImprimirLogo( -1, -1, -1, -1 )"},
        {"logo factors of 0",
         [](TPerifPosPrinter& p, const std::string&) { p.ImprimirLogo(-1, -1, 0, 0); },
         "1B 32 1B 74 02 1D 28 4C 06 00 30 45 20 20 00 00", "ImprimirLogo( -1, -1, 0, 0 )", {32, 32, 0, 0}},
        // Key codes are kept as their low byte: 300 is 44, 288 is 32.
        {"key codes above a byte",
         [](TPerifPosPrinter& p, const std::string&) { p.ImprimirLogo(300, 288, -1, -1); },
         "1B 32 1B 74 02 1D 28 4C 06 00 30 45 2C 20 01 01", "ImprimirLogo( 300, 288, -1, -1 )", {44, 32, 1, 1}},
        {"store a mono stream",
         [](TPerifPosPrinter& p, const std::string&) {
             std::istringstream s(kMono);
             p.GravarLogoStream(s, 65, 66);
         },
         "1B 32 1B 74 02 1D 28 4C 0F 00 30 43 30 41 42 01 10 00 02 00 31 FF 00 80 40",
         "GravarLogoStream( 70 bytes, 65, 66 )", {65, 66, 1, 1}},
        // Storing a file takes any bitmap, by luminosity.
        {"store a colour file",
         [](TPerifPosPrinter& p, const std::string& d) { p.GravarLogoArquivo(d + "/cor.bmp", 49, -1); },
         "1B 32 1B 74 02 1D 28 4C 0C 00 30 43 30 31 20 01 04 00 01 00 31 C0", "GravarLogoArquivo( %s/cor.bmp, 49, -1 )",
         {49, 32, 1, 1}},
        {"erase", [](TPerifPosPrinter& p, const std::string&) { p.ApagarLogo(65, 66); },
         "1B 32 1B 74 02 1D 28 4C 04 00 30 42 41 42", "ApagarLogo( 65, 66 )", {65, 66, 1, 1}},
        // Key code 2 of 0 is the legacy mode: FS q with a blank 8 by 8 image at position 1.
        {"erase in legacy mode", [](TPerifPosPrinter& p, const std::string&) { p.ApagarLogo(49, 0); },
         "1B 32 1B 74 02 1C 71 01 01 00 01 00 00 00 00 00 00 00 00 00", "ApagarLogo( 49, 0 )", {49, 0, 1, 1}},
    };
    for (const CasoOperacao& c : casos) {
        SCOPED_TRACE(c.Nome);
        pp.Desativar();
        pp.ConfigLogo() = perif::TPerifConfigLogo{};
        log_.clear();
        pp.Ativar();

        c.Executar(pp, dir_.Path().string());
        EXPECT_EQ(H(Conteudo()), c.Bytes);
        EXPECT_EQ(EntradasOperacao(), std::vector<std::string>{Substituir(c.Log, dir_.Path().string())});
        EXPECT_EQ(LogoAtual(), c.Depois);
    }
}

TEST_F(EscPosImages, LinesWaitingInTheBufferArePrintedFirst) {
    pp.Buffer().Add("abc");
    pp.Buffer().Add("def");
    pp.ImprimirImagemRasterStr("\x80", 1, 1);
    EXPECT_EQ(H(Conteudo()), "1B 32 1B 74 02 61 62 63 0A 64 65 66 "
                             "1D 28 4C 0B 00 30 70 30 01 01 31 01 00 01 00 80 1D 28 4C 02 00 30 32");
    EXPECT_EQ(pp.Buffer().Count(), 0);
}

struct CasoFalha {
    const char* Nome;
    Operacao Executar;
    std::string Mensagem;
    Logo Depois;
};

TEST_F(EscPosImages, FailuresReachTheCallerAndSendNothing) {
    const std::vector<CasoFalha> casos = {
        // The key codes are set before the generator refuses them, and stay set.
        {"key code out of range", [](TPerifPosPrinter& p, const std::string&) { p.ImprimirLogo(31, 32, -1, -1); },
         "KeyCode1 deve estar entre 32 a 126", {31, 32, 1, 1}},
        {"erase with key code 2 out of range", [](TPerifPosPrinter& p, const std::string&) { p.ApagarLogo(65, 127); },
         "KeyCode2 deve estar entre 32 a 126", {65, 127, 1, 1}},
        // A factor is one byte of the command: one that would wrap is refused before anything changes.
        {"horizontal factor above a byte",
         [](TPerifPosPrinter& p, const std::string&) { p.ImprimirLogo(65, 66, 256, 1); },
         "FatorX do logo 256 fora do limite de 0 a 255", kLogoInicial},
        {"vertical factor above a byte",
         [](TPerifPosPrinter& p, const std::string&) { p.ImprimirLogo(65, 66, 2, 1000); },
         "FatorY do logo 1000 fora do limite de 0 a 255", kLogoInicial},
        {"colour stream as a logo",
         [](TPerifPosPrinter& p, const std::string&) {
             std::istringstream s(kCor);
             p.GravarLogoStream(s, 65, 66);
         },
         "Imagem não é BMP Monocromática", {65, 66, 1, 1}},
        {"colour stream as an image",
         [](TPerifPosPrinter& p, const std::string&) {
             std::istringstream s(kCor);
             p.ImprimirImagemStream(s);
         },
         "Imagem não é BMP Monocromática", kLogoInicial},
        {"stream cut inside the header",
         [](TPerifPosPrinter& p, const std::string&) {
             std::istringstream s(kMono.substr(0, 40));
             p.ImprimirImagemStream(s);
         },
         "Bitmap incompleto: dados terminam antes do esperado", kLogoInicial},
        {"logo from a missing file",
         [](TPerifPosPrinter& p, const std::string&) { p.GravarLogoArquivo("/nao/existe.bmp", 65, 66); },
         "Arquivo: /nao/existe.bmp não encontrado", {65, 66, 1, 1}},
    };
    for (const CasoFalha& c : casos) {
        SCOPED_TRACE(c.Nome);
        pp.Desativar();
        pp.ConfigLogo() = perif::TPerifConfigLogo{};
        pp.Ativar();
        pp.Buffer().Add("espera");
        try {
            c.Executar(pp, dir_.Path().string());
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.Mensagem);
        }
        EXPECT_EQ(Conteudo(), "");
        EXPECT_EQ(pp.Buffer().Count(), 1);  // refused before anything was printed
        EXPECT_EQ(LogoAtual(), c.Depois);
        pp.Buffer().Clear();
    }
}

// Models whose printers take no raster image send nothing for one; Daruma still prints its stored
// logo with its fixed command.
TEST_F(EscPosImages, ModelsWithoutImages) {
    for (const auto modelo : {perif::ppEscDaruma, perif::ppEscEpsonP2}) {
        SCOPED_TRACE(perif::NomeModelo(modelo));
        pp.SetModelo(modelo);
        pp.Ativar();
        std::istringstream s(kMono);
        pp.ImprimirImagemStream(s);
        pp.ImprimirImagemArquivo(Caminho("mono.bmp"));
        pp.ImprimirImagemRasterStr(B("FF 00 80 40"), 10, 2);
        EXPECT_EQ(Conteudo(), "");
        pp.ImprimirLogo(-1, -1, -1, -1);
        if (modelo == perif::ppEscDaruma) {
            EXPECT_TRUE(Conteudo().ends_with(B("16 08 16 09"))) << H(Conteudo());
        } else {
            EXPECT_EQ(Conteudo(), "");
        }
        pp.Desativar();
    }
}

struct CasoAltura {
    int EspacoEntreLinhas;
    int Valor;
    int Esperado;
};

TEST(TextHeight, LinesTimesTheLineHeight) {
    // A spacing of 0 counts as 60 dots.
    const CasoAltura casos[] = {{0, 3, 186}, {30, 3, 96}, {0, 0, 0}, {255, 2, 514}};
    for (const CasoAltura& c : casos) {
        TPerifPosPrinter pp;
        pp.EspacoEntreLinhas = static_cast<uint8_t>(c.EspacoEntreLinhas);
        EXPECT_EQ(pp.CalcularAlturaTexto(c.Valor), c.Esperado) << c.EspacoEntreLinhas << " " << c.Valor;
    }
}

TEST(LinesForAHeight, HeightOverLineHeightRoundedHalfToEven) {
    // Here a spacing of 0 is taken as it is: the line is 2 dots.
    const CasoAltura casos[] = {
        {0, 620, 310}, {60, 620, 10}, {60, 32, 1},  {60, 30, 0},   // 0.48
        {0, 5, 2},     {0, 7, 4},     {60, 93, 2},  {60, 31, 0},   // halves: 2.5, 3.5, 1.5, 0.5
        {0, -5, -2},   {0, -7, -4},   {60, -32, -1}, {255, 0, 0},
    };
    for (const CasoAltura& c : casos) {
        TPerifPosPrinter pp;
        pp.EspacoEntreLinhas = static_cast<uint8_t>(c.EspacoEntreLinhas);
        EXPECT_EQ(pp.CalcularLinhasAltura(c.Valor), c.Esperado) << c.EspacoEntreLinhas << " " << c.Valor;
    }
}

TEST(QRCodeHeight, SymbolSideOfTheSmallestVersionThatHoldsTheText) {
    const struct {
        std::string Dados;
        int Esperado;
    } casos[] = {
        {"", 248},
        {std::string(19, 'A'), 248},
        {std::string(20, 'A'), 280},  // a length equal to a capacity takes the next version
        {std::string(37, 'A'), 280},
        {std::string(38, 'A'), 312},
        {std::string(527, 'A'), 664},
        {std::string(599, 'A'), 696},
        {[] {
             std::string s;
             for (int i = 0; i < 19; ++i) s += "ç";  // characters, not bytes, are counted
             return s;
         }(),
         248},
    };
    TPerifPosPrinter pp;
    for (const auto& c : casos) EXPECT_EQ(pp.CalcularAlturaQRCodeAlfaNumM(c.Dados), c.Esperado) << c.Dados.size();
    try {
        pp.CalcularAlturaQRCodeAlfaNumM(std::string(600, 'A'));
        ADD_FAILURE() << "no exception";
    } catch (const perif::EPosPrinterException& e) {
        EXPECT_EQ(std::string(e.what()), "QRCode muito grande");
    }
}

}  // namespace
