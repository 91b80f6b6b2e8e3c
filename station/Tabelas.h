// The structure of the station's four tables, as the suite stores them: every declared field, the
// ones the station never reads too, in the suite's order. Opening a table checks all of them.
#pragma once

#include <span>

#include "station/Banco.h"

namespace station {

extern const std::span<const TDefCampo> CamposPath;      // settings, working directory
extern const std::span<const TDefCampo> CamposSistema;   // the shop, data database
extern const std::span<const TDefCampo> CamposProdutos;  // the catalogue, data database
extern const std::span<const TDefCampo> CamposIescpos;   // printer command profiles, working directory

}  // namespace station
