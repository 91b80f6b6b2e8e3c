/*
 * Each QR code setter forces its argument into range rather than rejecting it, so out-of-range
 * values never raise.
 */
#include "posprinter/PerifPosConfig.h"

#include <algorithm>

namespace perif {

void TPerifConfigQRCode::SetErrorLevel(int valor) { FErrorLevel = std::clamp(valor, 0, 3); }

void TPerifConfigQRCode::SetLarguraModulo(int valor) { FLarguraModulo = std::clamp(valor, 1, 16); }

void TPerifConfigQRCode::SetTipo(int valor) { FTipo = valor >= 2 ? 2 : 1; }

}  // namespace perif
