// Stand-in until the status, information and drawer operations are built: a port answers as
// write-only, which Imprimir's status check lets pass. This whole file is to be replaced.
#include "posprinter/PerifPosPrinter.h"

namespace perif {

TPerifPosPrinterStatus TPerifPosPrinter::LerStatusImpressora(int) { return TPerifPosPrinterStatus{stApenasEscrita}; }

}  // namespace perif
