// Diebold: ESC/POS with italic through ESC 4 / ESC 5, code 128 without subsets, QR codes through
// ESC ( k, logos printed by number with GS 0 9, and a fixed identity.
#pragma once

#include "posprinter/PerifEscPosEpson.h"

namespace perif {

class TPerifEscDiebold : public TPerifEscPosEpson {
public:
    explicit TPerifEscDiebold(TPerifPosPrinter& AOwner);

    ByteString ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo) override;
    ByteString ComandoQrCode(const ByteString& ACodigo) override;
    std::string LerInfo() override;
    ByteString ComandoLogo() override;
};

}  // namespace perif
