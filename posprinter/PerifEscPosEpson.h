// The ESC/POS command generator, for receipt printers that speak Epson's command standard, and the
// base of the ESC/POS variants (PerifEscGPrinter, PerifEscZJiang, PerifEscPosStar, PerifEscCustomPos,
// PerifEscDiebold, PerifEscDatecs, PerifEscSunmi). A variant states only what it changes.
//
// Legacy logo mode: with ConfigLogo.KeyCode2 = 0 the logo operations use FS p / FS q with KeyCode1 as
// the logo's position, and images print in column mode (ESC *); otherwise they use the GS ( L
// graphics commands named by the two key codes.
//
// Numbers that do not fit their bytes (a barcode longer than 255 bytes, QR data above 65532 bytes,
// image or logo sizes outside 16 bits) raise EPosPrinterException: a wrapped length makes the printer
// read the data that follow as commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "posprinter/PerifPosPrinterClass.h"

namespace perif {

class TPerifEscPosEpson : public TPerifPosPrinterClass {
public:
    explicit TPerifEscPosEpson(TPerifPosPrinter& AOwner);

    ByteString ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo) override;
    ByteString ComandoQrCode(const ByteString& ACodigo) override;
    ByteString ComandoPaginaCodigo(TPerifPosPaginaCodigo APagCodigo) override;
    ByteString ComandoGaveta(int NumGaveta) override;
    ByteString ComandoFonte(TPerifPosTipoFonte TipoFonte, bool Ligar) override;
    ByteString ComandoConfiguraModoPagina() override;
    ByteString ComandoPosicionaModoPagina(TPoint APoint) override;
    ByteString ComandoCarregaCheque(bool LerCMC7, uint8_t SegundosEspera) override;
    ByteString ComandoEjetarCheque() override;
    // Never raises: a failed or timed-out query adds stErroLeitura and ends the read.
    void LerStatus(TPerifPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;
    ByteString ComandoLerCMC7(uint8_t SegundosEspera) override;
    ByteString LeituraCheque() override;
    ByteString ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) override;
    ByteString ComandoLogo() override;
    ByteString ComandoGravarLogoRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) override;
    ByteString ComandoApagarLogo() override;

    // Raises when the key codes cannot name a stored logo (called outside legacy logo mode only).
    virtual void VerificarKeyCodes();

protected:
    // The font byte of ESC ! for the attributes in `fonte`; `bitItalico` is the bit italic sets, or
    // -1 when italic is not part of the byte.
    static uint8_t ByteEscExclamacao(TPerifPosFonte fonte, int bitItalico);
    // The component's font attributes with `TipoFonte` switched on or off.
    TPerifPosFonte FonteApos(TPerifPosTipoFonte TipoFonte, bool Ligar) const;
    // One query through the component; the first reply byte, or -1 when the reply brought none.
    int ConsultarByte(const ByteString& AComando);

private:
    ByteString ComandoEsperarCheque(uint8_t SegundosEspera);
};

// GS w, GS h, GS H and GS k for a barcode block tag ("<ean13>", "<code128c>", ...); a tag without a
// symbology gives the data unchanged. Code 128 data get a subset prefix ("{B", "{A", "{C") unless
// they begin with "{"; "<code128c>" digits are packed two to a byte.
ByteString ComandoCodBarrasEscPos(const std::string& ATag, const ByteString& ACodigo, bool AMostrarCodigo, int AAltura,
                                  int ALarguraLinha);
// The same, with every code 128 tag sent as plain code 128 and no subset selection in the data.
ByteString ComandoCodBarrasEscPosSemSubtipo(const std::string& ATag, const ByteString& ACodigo, bool AMostrarCodigo,
                                            int AAltura, int ALarguraLinha);
// A raster as ESC * 24-dot double-density stripes, with the current generator's line spacing set to
// 16 first and the component's own spacing restored after; `PularLinha` puts LF after each stripe.
// AWidth below 1 raises EPerifImage.
ByteString ComandoImprimirImagemColumnStr(TPerifPosPrinter& APosPrinter, const ByteString& RasterStr, int AWidth,
                                          int AHeight, bool PularLinha);
// FS q storing one image in column format; only position 1 is accepted.
ByteString ComandoGravarLogoColumnStr(const ByteString& RasterStr, int AWidth, int AHeight, uint8_t Posicao);
// The characters "0".."9" become 0..9; any other value is returned unchanged.
uint8_t KeyCodeParaPosicao(uint8_t AKeyCode);
// Raises "<ANome> deve estar entre 32 a 126" for a value outside 32..126.
void VerificarFaixaKeyCode(int AValor, const std::string& ANome);

// Helpers shared by the ESC/POS family.
namespace escpos {

// `valor` as two bytes, low byte first; raises EPosPrinterException naming `descricao` when it lies
// outside 0..65535.
ByteString Numero16(long long valor, std::string_view descricao);
// Raises when QR data of `tamanho` bytes exceed `maximo`.
void VerificarTamanhoQRCode(size_t tamanho, size_t maximo);
// Raises unless the raster holds exactly Ceil(AWidth / 8) bytes for each of its AHeight rows: the
// raster commands declare the size, and a printer reads that many bytes whatever follows.
void VerificarTamanhoRaster(const ByteString& RasterStr, int AWidth, int AHeight);
inline bool Bit(int valor, int bit) { return ((valor >> bit) & 1) != 0; }
// The QR error-correction level as the letter the printers take: 1 M, 2 Q, 3 H; any other level
// `padrao` (level L or no letter, as the model wants).
inline char LetraNivelQRCode(int nivel, char padrao) {
    switch (nivel) {
    case 1: return 'M';
    case 2: return 'Q';
    case 3: return 'H';
    default: return padrao;
    }
}

// The page-mode tags, in the order the variants without page mode list them as unsupported.
inline constexpr const char* kTagsModoPagina[] = {
    "<mp>",      "</mp>",        "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>",
    "<mp_topo>", "<mp_largura>", "<mp_altura>",    "<mp_espaco>",  "</mp_configurar>",
};

}  // namespace escpos

}  // namespace perif
