// The log writer shared by the scale and printer components: an `OnGravarLog` handler that may take
// the line, otherwise an append to the file named by `ArqLOG`.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Bytes.h"

namespace perif {

// `ALogLine` is the line as text (UTF-8, converted from the system's 8-bit code page); setting
// `Tratado` keeps the line out of the log file.
using TPerifGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// Control bytes named for a log: 0 [NUL], 1 [SOH], 2 [STX], 3 [ETX], 5 [ENQ], 6 [ACK], 8 [BS],
// 9 [TAB], 10 [LF], 12 [FF], 13 [CR], 17 [WAK], 21 [NAK], 27 [ESC], 28 [FS], 29 [GS]; bytes 32..126
// as they are; every other byte as "[" + decimal + "]".
ByteString NomearControles(std::string_view bytes);

// The same names for a UTF-8 text, such as a server's message: the C0 controls and DEL as above, the
// C1 controls (U+0080..U+009F) as "[" + decimal code + "]", every other character as it is, accents
// included. A byte that begins no well-formed character is named as "[" + decimal + "]", so the
// result is always well-formed UTF-8. At most `maximo` bytes are kept: the first character or name
// that would pass it is left out whole, with all that follows, and `cortado` tells whether anything
// was. The work is linear in what is kept.
std::string NomearControlesUtf8(std::string_view texto, size_t maximo, bool& cortado);
std::string NomearControlesUtf8(std::string_view texto);

struct LogDestino {
    std::string ArqLOG;         // file name, empty for none
    TPerifGravarLog OnGravarLog;  // may be empty
};

// One entry: `Traduz` names the control bytes first; the handler (if any) sees the entry without the
// time prefix; when it does not take it and `ArqLOG` is set, the entry (with "-- " + now as
// "dd/mm hh:nn:ss:zzz" + " - " in front when `AdicionaTempo`) and CR LF are appended to the file,
// which is created when missing. File errors are swallowed; a handler's exception propagates.
void GravarLog(const LogDestino& destino, std::string_view AString, bool Traduz, bool AdicionaTempo);

}  // namespace perif
