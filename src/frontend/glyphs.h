// The look of each of the 256 code page 437 cells as a Unicode character,
// and the way back from typed or scripted UTF-8 text to code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dosinst {

// The Unicode character shown for a cell character. Cell 00h shows as a
// blank; 01h-1Fh and 7Fh are the PC's symbols (☺ ► ◄ ▲ ▼ • ⌂ ...).
char32_t glyph_of(uint8_t cell_char);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

// Each byte as its glyph, in UTF-8.
std::string glyphs_utf8(std::string_view cp437);

// The code page 437 byte whose glyph is this code point (ASCII maps to
// itself, "ä" to 84h, "ß" to E1h); none for characters the code page lacks.
std::optional<uint8_t> cp437_of(char32_t code_point);

// Decodes one UTF-8 sequence at the start of `text`; sets `length` to the
// bytes used. None (length 1) for a malformed sequence.
std::optional<char32_t> decode_utf8(std::string_view text, size_t& length);

// UTF-8 text as code page 437 bytes; none if a character has no cell.
std::optional<std::string> utf8_to_cp437_text(std::string_view utf8);

// A plain ASCII stand-in for terminals that cannot show the glyph.
char ascii_look_alike(uint8_t cell_char);

}  // namespace dosinst
