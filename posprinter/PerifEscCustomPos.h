// Custom: ESC/POS without page mode or buzzer, ESC i / ESC m cuts, italic inside ESC !, its own
// GS ( k QR functions, images always in column mode, and logos only printed, in legacy mode.
#pragma once

#include "posprinter/PerifEscPosEpson.h"

namespace perif {

class TPerifEscCustomPos : public TPerifEscPosEpson {
public:
    explicit TPerifEscCustomPos(TPerifPosPrinter& AOwner);

    ByteString ComandoQrCode(const ByteString& ACodigo) override;
    ByteString ComandoFonte(TPerifPosTipoFonte TipoFonte, bool Ligar) override;
    ByteString ComandoConfiguraModoPagina() override;
    std::string LerInfo() override;
    ByteString ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) override;
    // Storing and erasing logos is refused.
    ByteString ComandoGravarLogoRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) override;
    ByteString ComandoApagarLogo() override;
    void VerificarKeyCodes() override;
};

}  // namespace perif
