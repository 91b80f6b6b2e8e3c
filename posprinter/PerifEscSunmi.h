// Sunmi printers: ESC/POS as it stands, under their own model name.
#pragma once

#include "posprinter/PerifEscPosEpson.h"

namespace perif {

class TPerifEscSunmi : public TPerifEscPosEpson {
public:
    explicit TPerifEscSunmi(TPerifPosPrinter& AOwner);
};

}  // namespace perif
