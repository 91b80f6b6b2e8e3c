// Datecs printers: ESC/POS as it stands, under their own model name.
#pragma once

#include "posprinter/PerifEscPosEpson.h"

namespace perif {

class TPerifEscDatecs : public TPerifEscPosEpson {
public:
    explicit TPerifEscDatecs(TPerifPosPrinter& AOwner);
};

}  // namespace perif
