/*
 * Sets only the model name; every command comes from TPerifEscPosEpson.
 */
#include "posprinter/PerifEscSunmi.h"

namespace perif {

TPerifEscSunmi::TPerifEscSunmi(TPerifPosPrinter& AOwner) : TPerifEscPosEpson(AOwner) { FModeloStr = "EscSunmi"; }

}  // namespace perif
