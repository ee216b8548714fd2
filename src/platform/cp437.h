// Conversion between code page 437 (the system's own bytes) and UTF-8 (the
// host's terminals and files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dosinst {

// The Unicode character a byte shows on screen: 00h a blank, 01h-1Fh and
// 7Fh their graphic glyphs, 80h-FFh the accented letters and box parts.
char32_t cp437_glyph(uint8_t byte);

// The byte whose glyph is this character, the inverse of cp437_glyph over
// 01h-FFh: ASCII 20h-7Eh as itself, U+263A (the face) as 01h, U+00E4 (a
// umlaut) as 84h; none for control codes and for characters the code page
// lacks.
std::optional<uint8_t> cp437_of_glyph(char32_t c);

// The byte for a character typed or written on the host: its glyph's byte,
// and Greek beta (often typed for it) as the sharp s, E1h.
std::optional<uint8_t> cp437_of_character(char32_t c);

// The length of the UTF-8 sequence a byte begins: 1 for ASCII, 2-4 for a
// lead byte, 0 for a continuation byte and for F8h-FFh.
size_t utf8_sequence_length(uint8_t lead);

// Decodes the well-formed UTF-8 character at the start of `text` and sets
// `length` to the bytes it takes. None (length 1) for an empty text, a cut
// or malformed sequence, an overlong form, a surrogate and anything beyond
// U+10FFFF.
std::optional<char32_t> decode_utf8_char(std::string_view text, size_t& length);

// Case conversion of code page 437: A-Z / a-z and the umlaut pairs
// \x8E/\x84, \x99/\x94, \x9A/\x81; everything else (the sharp s included)
// unchanged.
uint8_t cp437_upper(uint8_t c);
uint8_t cp437_lower(uint8_t c);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

// UTF-8 text (typed or scripted) as code page 437 bytes, each character by
// cp437_of_character; none when a character has no byte or the text is not
// well-formed UTF-8.
std::optional<std::string> utf8_to_cp437_strict(std::string_view utf8);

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
