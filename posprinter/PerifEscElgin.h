// Elgin: the Bematech command set with its own QR code (GS o / GS k, data ended by NUL), a drawer
// pulse that ignores the drawer number, and a one-byte status through ENQ.
#pragma once

#include "posprinter/PerifEscBematech.h"

namespace perif {

class TPerifEscElgin : public TPerifEscBematech {
public:
    explicit TPerifEscElgin(TPerifPosPrinter& AOwner);

    // Data holding a NUL byte are refused: NUL ends the data in this command.
    ByteString ComandoQrCode(const ByteString& ACodigo) override;
    ByteString ComandoGaveta(int NumGaveta) override;
    void LerStatus(TPerifPosPrinterStatus& AStatus) override;
};

}  // namespace perif
