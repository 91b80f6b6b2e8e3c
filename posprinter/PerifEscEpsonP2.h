// Epson ESC/P2: fonts and line spacing only. No barcodes, QR codes, aligned blocks, cutter, drawer,
// buzzer, logo or page mode; their tags are listed as unsupported, so blocks print their content as
// plain text and simple tags vanish. Every operation is the plain generator's.
#pragma once

#include "posprinter/PerifPosPrinterClass.h"

namespace perif {

class TPerifEscEpsonP2 : public TPerifPosPrinterClass {
public:
    explicit TPerifEscEpsonP2(TPerifPosPrinter& AOwner);
};

}  // namespace perif
