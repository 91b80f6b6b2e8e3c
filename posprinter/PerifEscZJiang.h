// ZJiang: ESC/POS without page mode, a full cut that is a partial one, its own buzzer, QR codes
// through ESC Z, and stored logos only in legacy mode at position 1.
#pragma once

#include "posprinter/PerifEscPosEpson.h"

namespace perif {

class TPerifEscZJiang : public TPerifEscPosEpson {
public:
    explicit TPerifEscZJiang(TPerifPosPrinter& AOwner);

    ByteString ComandoQrCode(const ByteString& ACodigo) override;
    void VerificarKeyCodes() override;
};

}  // namespace perif
