// Code pages of our own: 437, 850, 852, 860, 1252 and UTF-8 (65001). The system's 8-bit ("ANSI")
// code page is Windows-1252. NUL and every control byte below 0x20 pass through each conversion
// unchanged. A character the target page lacks becomes '?'.
#pragma once

#include <string>
#include <string_view>

#include "platform/Bytes.h"

namespace perif {

constexpr int CP_ANSI = 1252;
constexpr int CP_UTF8 = 65001;

// True for the pages above.
bool CodePageSuportada(int codePage);

// Bytes in page `de` to bytes in page `para`. Throws std::invalid_argument for an unsupported page.
// Malformed UTF-8 input decodes each bad byte as U+FFFD (which becomes '?' in an 8-bit page).
ByteString ConverterCodePage(std::string_view texto, int de, int para);

// One code point as UTF-8 appended to `destino` (a surrogate or a value past U+10FFFF as U+FFFD).
void AcrescentarUtf8(std::string& destino, char32_t cp);
// The code point starting at byte `pos` of `s` (pos < s.size()); advances `pos` past it. A malformed,
// overlong or cut-short sequence gives U+FFFD and advances by one byte.
char32_t LerUtf8(std::string_view s, size_t& pos);

// The two directions the application needs most: system 8-bit text <-> UTF-8 text.
std::string AnsiParaUtf8(std::string_view ansi);
ByteString Utf8ParaAnsi(std::string_view utf8);

// The accent strip of the printer code page `pcNone`: bytes of the system page 0xC0..0xFF lose their
// accents (C7 -> C, D7 -> x, D8 -> 0, F7 -> /, ...), then every byte that is not BS, LF, CR or
// printable ASCII (32..126) becomes a space. The result is pure ASCII.
ByteString RemoverAcentos(std::string_view ansi);

}  // namespace perif
