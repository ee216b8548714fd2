// Conversion between code page 437 (the system's own bytes) and UTF-8 (the
// host's terminals and files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dosinst {

// The Unicode character a byte shows on screen: 00h a blank, 01h-1Fh and
// 7Fh their graphic glyphs, 80h-FFh the accented letters and box parts.
char32_t cp437_glyph(uint8_t byte);

// Text conversion: bytes below 80h stay as they are (line feeds remain line
// feeds), the others become their UTF-8 characters.
std::string cp437_to_utf8(std::string_view text);

// Screen conversion: every byte becomes its glyph (cells of a snapshot).
std::string cp437_glyphs_to_utf8(std::string_view cells);

// UTF-8 to code page 437: ASCII stays, characters of the code page (and the
// graphic glyphs of 01h-1Fh, 7Fh) become their byte, any other character
// becomes "?". Malformed sequences become "?" byte by byte.
std::string utf8_to_cp437(std::string_view text);

}  // namespace dosinst
