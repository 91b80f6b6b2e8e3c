// The structure of the station's four tables, as the suite stores them: every declared field, the
// ones the station never reads too, in the suite's order. Opening a table checks all of them.
#pragma once

#include <span>
#include <string>

#include "station/Banco.h"

namespace station {

extern const std::span<const TDefCampo> CamposPath;      // settings, working directory
extern const std::span<const TDefCampo> CamposSistema;   // the shop, data database
extern const std::span<const TDefCampo> CamposProdutos;  // the catalogue, data database
extern const std::span<const TDefCampo> CamposIescpos;   // printer command profiles, working directory

// The calculated field `endereco_completo` of the current row of `sistema`: street, number,
// complement and postcode, "Rua das Flores, 100, Sala 2 - 01001-000", each part trimmed and the empty
// ones left out with their separators, cut to the field's 80 characters. The district and the city
// are not in it: the receipt prints them on lines of their own.
std::string EnderecoCompleto(const TTabela& sistema);

}  // namespace station
