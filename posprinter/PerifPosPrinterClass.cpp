/*
 * Implements the base command generator, which serves the plain-text model and is the default for
 * every other one. It holds the name tables behind the model and status lookups. Its virtual
 * operations mostly return no bytes or pass the data through. Font, spacing and line-feed commands
 * are read from the FCmd table that a derived constructor fills in. File and stream image entry
 * points turn the bitmap into a raster and hand it to the virtual raster operations.
 * ComandoInicializa reads the owning component's current spacing and code page through
 * fpPosPrinter, so that owner must outlive the generator.
 */
#include "posprinter/PerifPosPrinterClass.h"

#include <array>
#include <filesystem>
#include <istream>

#include "posprinter/PerifImagem.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

namespace {

// Entry i is the name of model ordinal i, so this order must follow TPerifPosPrinterModelo
// exactly; both NomeModelo and ModeloDoTexto index it by ordinal.
constexpr std::array<const char*, NumModelos> kNomesModelo = {
    "ppTexto",     "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",   "ppEscVox",
    "ppEscDiebold", "ppEscEpsonP2", "ppCustomPos",   "ppEscPosStar",  "ppEscZJiang",
    "ppEscGPrinter", "ppEscDatecs", "ppEscSunmi",    "ppExterno",
};

// Entry i names status ordinal i; the size stBOF + 1 works because stBOF is the last enumerator.
constexpr std::array<const char*, stBOF + 1> kNomesStatus = {
    "stErro",       "stApenasEscrita", "stPoucoPapel", "stSemPapel", "stGavetaAberta",
    "stImprimindo", "stOffLine",       "stTampaAberta", "stErroLeitura", "stSlip",
    "stMICR",       "stAguardandoSlip", "stTOF",        "stBOF",
};

// Spaces and control characters at both ends.
std::string_view AparaInfo(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    // The result is a view into the caller's text, so it is valid only while that text lives;
    // AdicionarInfo copies it into a std::string before storing.
    return s;
}

}  // namespace

std::string NomeModelo(TPerifPosPrinterModelo modelo) {
    const int i = static_cast<int>(modelo);
    // The range check covers ordinals cast from stored settings that lie outside the enumeration.
    return (i >= 0 && i < NumModelos) ? kNomesModelo[static_cast<size_t>(i)] : "";
}

std::optional<TPerifPosPrinterModelo> ModeloDoTexto(std::string_view texto) {
    // A number is tried first, so "3" gives ppEscDaruma. An out-of-range number such as "14" falls
    // through to the name search, where it matches nothing and yields nullopt.
    if (const auto n = TextoParaInteiro(texto); n && *n >= 0 && *n < NumModelos)
        return static_cast<TPerifPosPrinterModelo>(*n);
    const std::string nome = UpperCase(texto);
    for (size_t i = 0; i < kNomesModelo.size(); ++i) {
        const std::string completo = UpperCase(kNomesModelo[i]);
        // Both sides are upper-cased, so case never matters; substr(2) drops "PP", letting
        // "ESCPOSEPSON" match as well as "PPESCPOSEPSON".
        if (nome == completo || nome == completo.substr(2)) return static_cast<TPerifPosPrinterModelo>(i);
    }
    return std::nullopt;
}

std::string NomeStatus(TPerifPosTipoStatus status) {
    const int i = static_cast<int>(status);
    return (i >= 0 && i <= stBOF) ? kNomesStatus[static_cast<size_t>(i)] : "";
}

TPerifPosPrinterClass::TPerifPosPrinterClass(TPerifPosPrinter& AOwner) : fpPosPrinter(&AOwner) {}

TPerifPosPrinterClass::~TPerifPosPrinterClass() = default;

void TPerifPosPrinterClass::AntesDecodificar(ByteString&) {}
void TPerifPosPrinterClass::AdicionarBlocoResposta(const ByteString&) {}
void TPerifPosPrinterClass::DepoisDecodificar(ByteString&) {}
// Returning false leaves every tag and block to the component's own translation.
bool TPerifPosPrinterClass::TraduzirTag(const ByteString&, ByteString&) { return false; }
bool TPerifPosPrinterClass::TraduzirTagBloco(const ByteString&, const ByteString&, ByteString&) { return false; }

// The tag is ignored and the data comes out as plain text.
ByteString TPerifPosPrinterClass::ComandoCodBarras(const std::string&, const ByteString& ACodigo) { return ACodigo; }

ByteString TPerifPosPrinterClass::ComandoQrCode(const ByteString& ACodigo) { return ACodigo; }

ByteString TPerifPosPrinterClass::ComandoEspacoEntreLinhas(uint8_t Espacos) {
    // With Espacos 0, the model's default-spacing command is sent, which may be empty.
    if (Espacos == 0) return FCmd.EspacoEntreLinhasPadrao;
    // Without a prefix, nothing is sent; appending the byte alone would make the printer print it
    // as a character.
    if (FCmd.EspacoEntreLinhas.empty()) return {};
    // The prefix is followed by the raw count, so Espacos 30 appends one byte of value 30.
    return FCmd.EspacoEntreLinhas + static_cast<char>(Espacos);
}

ByteString TPerifPosPrinterClass::ComandoPaginaCodigo(TPerifPosPaginaCodigo) { return {}; }
ByteString TPerifPosPrinterClass::ComandoGaveta(int) { return {}; }

ByteString TPerifPosPrinterClass::ComandoInicializa() {
    // This reads the owner's settings at call time, sending spacing first and then the code page.
    return ComandoEspacoEntreLinhas(fpPosPrinter->EspacoEntreLinhas) +
           ComandoPaginaCodigo(fpPosPrinter->PaginaDeCodigo);
}

ByteString TPerifPosPrinterClass::ComandoPuloLinhas(int NLinhas) {
    ByteString r;
    // NLinhas 0 or negative gives an empty result; with the default "\n", NLinhas 2 gives " \n
    // \n".
    for (int i = 0; i < NLinhas; ++i) {
        r += ' ';
        r += FCmd.PuloDeLinha;
    }
    return r;
}

ByteString TPerifPosPrinterClass::ComandoFonte(TPerifPosTipoFonte TipoFonte, bool Ligar) {
    switch (TipoFonte) {
    // Normal print has no on/off command here; FCmd.FonteNormal is not used by this method.
    case ftNormal: return {};
    case ftCondensado: return Ligar ? FCmd.LigaCondensado : FCmd.DesligaCondensado;
    case ftExpandido: return Ligar ? FCmd.LigaExpandido : FCmd.DesligaExpandido;
    case ftNegrito: return Ligar ? FCmd.LigaNegrito : FCmd.DesligaNegrito;
    case ftSublinhado: return Ligar ? FCmd.LigaSublinhado : FCmd.DesligaSublinhado;
    case ftInvertido: return Ligar ? FCmd.LigaInvertido : FCmd.DesligaInvertido;
    case ftItalico: return Ligar ? FCmd.LigaItalico : FCmd.DesligaItalico;
    // Turning font B off selects font A.
    case ftFonteB: return Ligar ? FCmd.FonteB : FCmd.FonteA;
    case ftAlturaDupla: return Ligar ? FCmd.LigaAlturaDupla : FCmd.DesligaAlturaDupla;
    }
    // This is reached only for values outside the enumeration.
    return {};
}

ByteString TPerifPosPrinterClass::ComandoConfiguraModoPagina() { return {}; }
ByteString TPerifPosPrinterClass::ComandoPosicionaModoPagina(TPoint) { return {}; }
ByteString TPerifPosPrinterClass::ComandoCarregaCheque(bool, uint8_t) { return {}; }
ByteString TPerifPosPrinterClass::ComandoEjetarCheque() { return {}; }
void TPerifPosPrinterClass::Configurar() {}
// The base model reports no conditions, so AStatus stays as the caller left it.
void TPerifPosPrinterClass::LerStatus(TPerifPosPrinterStatus&) {}
std::string TPerifPosPrinterClass::LerInfo() { return {}; }
ByteString TPerifPosPrinterClass::ComandoLerCMC7(uint8_t) { return {}; }
ByteString TPerifPosPrinterClass::LeituraCheque() { return {}; }
ByteString TPerifPosPrinterClass::ComandoImprimirImagemRasterStr(const ByteString&, int, int) { return {}; }
ByteString TPerifPosPrinterClass::ComandoLogo() { return {}; }
ByteString TPerifPosPrinterClass::ComandoGravarLogoRasterStr(const ByteString&, int, int) { return {}; }
ByteString TPerifPosPrinterClass::ComandoApagarLogo() { return {}; }

ByteString TPerifPosPrinterClass::ComandoImprimirImagemArquivo(const std::string& ArquivoBMP) {
    int largura = 0;
    int altura = 0;
    ByteString raster;
    // A blank name leaves a 0 by 0 empty raster, which is still passed on; a missing file throws
    // before any command is built.
    ArquivoImagemToRasterStr(ArquivoBMP, largura, altura, raster);
    return ComandoImprimirImagemRasterStr(raster, largura, altura);
}

ByteString TPerifPosPrinterClass::ComandoImprimirImagemStream(std::istream& ABMPStream) {
    const RasterImagem img = BMPMonoParaRasterStr(ABMPStream, true);
    return ComandoImprimirImagemRasterStr(img.Raster, img.Largura, img.Altura);
}

ByteString TPerifPosPrinterClass::ComandoGravarLogoArquivo(const std::string& ArquivoBMP) {
    int largura = 0;
    int altura = 0;
    ByteString raster;
    ArquivoImagemToRasterStr(ArquivoBMP, largura, altura, raster);
    return ComandoGravarLogoRasterStr(raster, largura, altura);
}

ByteString TPerifPosPrinterClass::ComandoGravarLogoStream(std::istream& ABMPStream) {
    const RasterImagem img = BMPMonoParaRasterStr(ABMPStream, true);
    return ComandoGravarLogoRasterStr(img.Raster, img.Largura, img.Altura);
}

void TPerifPosPrinterClass::ArquivoImagemToRasterStr(const std::string& ArquivoImagem, int& AWidth, int& AHeight,
                                                     ByteString& ARasterStr) {
    AWidth = 0;
    AHeight = 0;
    ARasterStr.clear();
    // The trimmed name is used for the check and the load, but the error message shows the name as
    // given.
    const std::string nome = Trim(ArquivoImagem);
    if (nome.empty()) return;
    // With the error_code overload, a filesystem failure counts as "not found" instead of throwing
    // std::filesystem_error.
    std::error_code ec;
    if (!std::filesystem::exists(nome, ec)) {
        throw EPosPrinterException("Arquivo: " + ArquivoImagem + " não encontrado");
    }
    const RasterImagem img = BitmapParaRasterStr(CarregarBitmap(nome), true, 127);
    AWidth = img.Largura;
    AHeight = img.Altura;
    ARasterStr = img.Raster;
}

void TPerifPosPrinterClass::AdicionarInfo(std::string_view Nome, std::string_view Valor) {
    std::string_view v = AparaInfo(Valor);
    if (v.empty()) return;
    // Only one leading mark is removed: " :ABC " stores "ABC", and a value of ":" stores an empty
    // value rather than nothing.
    if (v.front() == ':' || v.front() == '_') v.remove_prefix(1);
    FInfo.SetValues(Nome, std::string(v));
}

void TPerifPosPrinterClass::AdicionarInfo(std::string_view Nome, bool Valor) {
    // Booleans are stored as "1" or "0".
    AdicionarInfo(Nome, std::string_view(Valor ? "1" : "0"));
}

void TPerifPosPrinterClass::VerificarTamanhoCodBarras(std::string_view ATag, size_t tamanho, size_t maximo) {
    // A length equal to the limit passes, so with the default 255 bytes is accepted and 256
    // throws.
    if (tamanho > maximo) {
        throw EPosPrinterException("Código de barras " + std::string(ATag) + " com " + std::to_string(tamanho) +
                                   " bytes excede o limite de " + std::to_string(maximo) + " bytes");
    }
}

}  // namespace perif
