// GPrinter: ESC/POS with its own buzzer command.
#pragma once

#include "posprinter/PerifEscPosEpson.h"

namespace perif {

class TPerifEscGPrinter : public TPerifEscPosEpson {
public:
    explicit TPerifEscGPrinter(TPerifPosPrinter& AOwner);
};

}  // namespace perif
