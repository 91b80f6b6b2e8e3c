// The station's log: its lines go to standard error through Qt's message handler (qWarning). Every
// line of the station's is written here, so that a text from outside that it carries (the database
// server's, the print service's, a device's) cannot drive the terminal that shows it, and the
// system's journal keeps it as text.
#pragma once

#include <string>
#include <string_view>

namespace station {

// `texto` as the log and the error box show it: its control characters and malformed bytes named as
// the scale's log names them (perif::NomearControlesUtf8), except the line feed, with which a message
// of the system's own breaks its lines ("Valor deve estar na faixa de 50 a 4000000.\nNormalmente
// ..."). A text from outside that must stay on one line has its line breaks folded or named where it
// comes in (TextoDoServidor, the print service's reasons).
std::string TextoVisivel(std::string_view texto);

// Writes `linha` to the log as TextoVisivel shows it.
void RegistrarNoLog(std::string_view linha);

}  // namespace station
