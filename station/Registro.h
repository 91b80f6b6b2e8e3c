// The station's log: its lines go to standard error through Qt's message handler (qWarning). Every
// line of the station's is written here, so that a text from outside that it carries (the database
// server's, the print service's, a device's) can neither break the line nor drive the terminal that
// shows it, and the system's journal keeps it as text.
#pragma once

#include <string_view>

namespace station {

// Writes `linha` as one line, its control characters and malformed bytes named as the scale's log
// names them (perif::NomearControlesUtf8); the station's own texts hold none and stay as they are.
void RegistrarNoLog(std::string_view linha);

}  // namespace station
