/*
 * Reuses the Epson ESC/POS generator unchanged, apart from the model name.
 */
#include "posprinter/PerifEscDatecs.h"

namespace perif {

TPerifEscDatecs::TPerifEscDatecs(TPerifPosPrinter& AOwner) : TPerifEscPosEpson(AOwner) { FModeloStr = "EscDatecs"; }

}  // namespace perif
