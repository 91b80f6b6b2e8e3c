// Star in ESC/POS emulation: FS . before the code page, the drawer through DLE DC4, images always in
// column mode, status through GS r and identity through GS I.
#pragma once

#include "posprinter/PerifEscPosEpson.h"

namespace perif {

class TPerifEscPosStar : public TPerifEscPosEpson {
public:
    explicit TPerifEscPosStar(TPerifPosPrinter& AOwner);

    ByteString ComandoPaginaCodigo(TPerifPosPaginaCodigo APagCodigo) override;
    ByteString ComandoGaveta(int NumGaveta) override;
    void LerStatus(TPerifPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;
    ByteString ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) override;
};

}  // namespace perif
