/*
 * ESC/POS generator that changes only the model name and the buzzer command.
 */
#include "posprinter/PerifEscGPrinter.h"

namespace perif {

using namespace std::string_literals;

TPerifEscGPrinter::TPerifEscGPrinter(TPerifPosPrinter& AOwner) : TPerifEscPosEpson(AOwner) {
    FModeloStr = "EscGPrinter";
    FCmd.Beep = "\x1B\x42\x01\x03"s;
}

}  // namespace perif
