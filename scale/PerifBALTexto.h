// Text steps shared by the scale parsers. Positions are 1-based, as the protocols count them.
#pragma once

#include <optional>
#include <string_view>

#include "platform/Bytes.h"

namespace perif::baltexto {

// Position of the first `c` after position `depois` (0 when none).
int PosDepois(char c, std::string_view s, int depois);
// Position of the last `c` (0 when none).
int UltimaPos(char c, std::string_view s);
// True when position `pos` exists and holds `c`.
bool CaractereEm(std::string_view s, int pos, char c);

// Every '.' and then every ',' become the system decimal separator.
ByteString SeparadorCompleto(std::string_view s);
// Only '.' becomes the system decimal separator; a ',' stays.
ByteString SeparadorPonto(std::string_view s);

// The decimal conversion when the text holds the system decimal separator, otherwise the integer
// conversion divided by `divisor`; nullopt when it fails.
std::optional<double> InteiroOuDecimal(std::string_view texto, double divisor);

// Texts of up to 10 bytes as above with divisor 1000; a longer text carries more than the weight and
// only its first six bytes are read, as a decimal number of grams.
std::optional<double> ValorEmGramas(std::string_view texto);

// The seven bytes after the first '+', or the whole reply without one (Rinnert and Muller).
ByteString CampoAposMais(std::string_view resposta);

// Empty text 0; otherwise the decimal conversion after the full separator step, or the status
// letters with default 0 when it fails.
double DecimalOuStatus(std::string_view texto);

// The status a text that failed to convert carries in its first character after Trim (a blank when
// empty): I -1, N -2, S -10, anything else `padrao`.
double LetraDeStatus(std::string_view texto, double padrao);

}  // namespace perif::baltexto
