// Bematech command set: its own command table (each font attribute switched by its own command), the
// ESC/POS barcodes without code 128 subsets, QR codes through GS k Q, a status reply of five bytes
// through GS F8 1, identity through GS F9 ', images in column mode and logos stored in legacy mode
// (FS q) at position 1 only.
//
// Numbers that do not fit their bytes are refused with EPosPrinterException instead of being sent
// wrapped: barcodes longer than 255 bytes, QR data above 65535 bytes, image and logo sizes outside
// 16 bits, and a logo number that the key codes spell as negative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "posprinter/PerifPosPrinterClass.h"

namespace perif {

class TPerifEscBematech : public TPerifPosPrinterClass {
public:
    explicit TPerifEscBematech(TPerifPosPrinter& AOwner);

    ByteString ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo) override;
    ByteString ComandoQrCode(const ByteString& ACodigo) override;
    ByteString ComandoPaginaCodigo(TPerifPosPaginaCodigo APagCodigo) override;
    ByteString ComandoGaveta(int NumGaveta) override;
    ByteString ComandoInicializa() override;
    // Never raises: a failed query, a time-out or a short reply adds stErroLeitura.
    void LerStatus(TPerifPosPrinterStatus& AStatus) override;
    // A failed query propagates, with Info holding the lines read before it.
    std::string LerInfo() override;
    ByteString ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) override;
    ByteString ComandoLogo() override;
    ByteString ComandoGravarLogoRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) override;
    ByteString ComandoApagarLogo() override;

    // Raises unless KeyCode1 is the value 1 and KeyCode2 the value 0 (not the characters "1", "0").
    void VerificarKeyCodes();

protected:
    // A reply bit that adds a condition when it is set (`Ligado`) or when it is clear.
    struct RegraStatus {
        size_t Byte;
        int Bit;
        bool Ligado;
        TPerifPosTipoStatus Status;
    };
    // Sends `AConsulta`, reads `ABytes` bytes and applies `ARegras` to the bytes that arrived. A reply
    // shorter than `AMinimo` bytes is invalid. Any failure adds stErroLeitura instead of raising.
    void LerStatusComRegras(const ByteString& AConsulta, uint8_t ABytes, size_t AMinimo,
                            std::span<const RegraStatus> ARegras, TPerifPosPrinterStatus& AStatus);
};

}  // namespace perif
