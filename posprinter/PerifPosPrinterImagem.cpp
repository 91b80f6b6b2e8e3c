// The printer component's images and stored logos, and the layout height calculations. The command
// bytes come from the current generator; each operation logs, asks for them, and sends them raw.
#include <array>
#include <istream>

#include "platform/CodePage.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

namespace {

// The whole stream's size in bytes, whatever its position; the position is kept.
long long TamanhoStream(std::istream& stream) {
    const std::istream::pos_type posicao = stream.tellg();
    if (posicao == std::istream::pos_type(-1)) return 0;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type fim = stream.tellg();
    stream.seekg(posicao);
    return fim == std::istream::pos_type(-1) ? 0 : static_cast<long long>(fim);
}

// A magnification is one parameter byte of the logo command: a larger one would wrap into another
// size, so it is refused.
uint8_t FatorLogo(int AFator, const char* ANome) {
    if (AFator > 255) {
        throw EPosPrinterException(std::string(ANome) + " do logo " + std::to_string(AFator) +
                                   " fora do limite de 0 a 255");
    }
    return static_cast<uint8_t>(AFator);
}

// Characters of a UTF-8 text: every byte that does not continue a sequence.
size_t ContarCaracteres(std::string_view texto) {
    size_t n = 0;
    for (char c : texto) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

struct LadoQRCode {
    size_t Limite;  // character counts below this fit
    int Modulos;
};
// Alphanumeric capacities of QR code versions 1 to 15 at error-correction level M.
constexpr std::array<LadoQRCode, 15> kLadosQRCodeAlfaNumM = {{
    {20, 21},  {38, 25},  {61, 29},  {90, 33},  {122, 37}, {154, 41}, {178, 45}, {221, 49},
    {262, 53}, {311, 57}, {366, 61}, {419, 65}, {483, 69}, {528, 73}, {600, 77},
}};

std::string Lista(std::initializer_list<long long> valores) {
    std::string r;
    for (long long v : valores) {
        if (!r.empty()) r += ", ";
        r += std::to_string(v);
    }
    return r;
}

}  // namespace

void TPerifPosPrinter::AtribuirKeyCodes(int AKC1, int AKC2) {
    // Key codes name a logo; they are stored as their low byte, as the settings tags store them.
    if (AKC1 >= 0) FConfigLogo.KeyCode1 = static_cast<uint8_t>(AKC1 & 0xFF);
    if (AKC2 >= 0) FConfigLogo.KeyCode2 = static_cast<uint8_t>(AKC2 & 0xFF);
}

void TPerifPosPrinter::ImprimirImagemStream(std::istream& ABMPStream) {
    GravarLog("ImprimirImagemStream( " + std::to_string(TamanhoStream(ABMPStream)) + " bytes )");
    ImprimirCmd(FPosPrinterClass->ComandoImprimirImagemStream(ABMPStream));
}

void TPerifPosPrinter::ImprimirImagemArquivo(const std::string& ArquivoBMP) {
    if (!ValidaLogoBmp(ArquivoBMP)) {
        // Log entries are 8-bit text; file names and these messages are UTF-8.
        GravarLog(Utf8ParaAnsi("ImprimirImagemArquivo( " + ArquivoBMP + " ) é inválido"));
        return;
    }
    GravarLog(Utf8ParaAnsi("ImprimirImagemArquivo( " + ArquivoBMP + " )"));
    ImprimirCmd(FPosPrinterClass->ComandoImprimirImagemArquivo(ArquivoBMP));
}

void TPerifPosPrinter::ImprimirImagemRasterStr(const ByteString& ARasterStr, int AWidth, int AHeight) {
    GravarLog("ImprimirImagemRasterStr( " + std::to_string(ARasterStr.size()) + " bytes, " + Lista({AWidth, AHeight}) +
              " )");
    ImprimirCmd(FPosPrinterClass->ComandoImprimirImagemRasterStr(ARasterStr, AWidth, AHeight));
}

void TPerifPosPrinter::ImprimirLogo(int AKC1, int AKC2, int AFatorX, int AFatorY) {
    GravarLog("ImprimirLogo( " + Lista({AKC1, AKC2, AFatorX, AFatorY}) + " )");
    // Both factors are checked before any setting changes.
    const uint8_t fatorX = FatorLogo(AFatorX, "FatorX");
    const uint8_t fatorY = FatorLogo(AFatorY, "FatorY");
    AtribuirKeyCodes(AKC1, AKC2);
    if (AFatorX >= 0) FConfigLogo.FatorX = fatorX;
    if (AFatorY >= 0) FConfigLogo.FatorY = fatorY;
    ImprimirCmd(FPosPrinterClass->ComandoLogo());
}

void TPerifPosPrinter::GravarLogoStream(std::istream& ABMPStream, int AKC1, int AKC2) {
    GravarLog("GravarLogoStream( " + std::to_string(TamanhoStream(ABMPStream)) + " bytes, " + Lista({AKC1, AKC2}) +
              " )");
    AtribuirKeyCodes(AKC1, AKC2);
    ImprimirCmd(FPosPrinterClass->ComandoGravarLogoStream(ABMPStream));
}

void TPerifPosPrinter::GravarLogoArquivo(const std::string& ArquivoBMP, int AKC1, int AKC2) {
    GravarLog(Utf8ParaAnsi("GravarLogoArquivo( " + ArquivoBMP + ", " + Lista({AKC1, AKC2}) + " )"));
    AtribuirKeyCodes(AKC1, AKC2);
    ImprimirCmd(FPosPrinterClass->ComandoGravarLogoArquivo(ArquivoBMP));
}

void TPerifPosPrinter::ApagarLogo(int AKC1, int AKC2) {
    GravarLog("ApagarLogo( " + Lista({AKC1, AKC2}) + " )");
    AtribuirKeyCodes(AKC1, AKC2);
    ImprimirCmd(FPosPrinterClass->ComandoApagarLogo());
}

int TPerifPosPrinter::CalcularAlturaTexto(int ALinhas) const {
    const int espaco = EspacoEntreLinhas == 0 ? 60 : EspacoEntreLinhas;
    return ALinhas * (espaco + 2);
}

int TPerifPosPrinter::CalcularLinhasAltura(int AAltura) const {
    // Rounded to the nearest whole number, halves to the even one, in whole numbers throughout.
    const int divisor = EspacoEntreLinhas + 2;
    int linhas = AAltura / divisor;
    const int resto = AAltura % divisor;
    const int dobroResto = 2 * (resto < 0 ? -resto : resto);
    if (dobroResto > divisor || (dobroResto == divisor && linhas % 2 != 0)) linhas += AAltura < 0 ? -1 : 1;
    return linhas;
}

int TPerifPosPrinter::CalcularAlturaQRCodeAlfaNumM(const std::string& QRCodeData) const {
    const size_t n = ContarCaracteres(QRCodeData);
    for (const LadoQRCode& lado : kLadosQRCodeAlfaNumM) {
        if (n < lado.Limite) return (lado.Modulos + 10) * 8;
    }
    throw EPosPrinterException("QRCode muito grande");
}

}  // namespace perif
