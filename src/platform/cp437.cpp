/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. Bytes from 80h up go
 * through one table, and the way back searches the same glyphs, so both directions agree. Text and
 * screen cells are treated differently: in text a byte below 20h remains a control code, in a cell
 * it is the picture the screen shows. From UTF-8 there is a lenient conversion, which puts a
 * question mark for what it cannot express, and a strict one, which gives no result at all in that
 * case.
 */
#include "platform/cp437.h"

#include <array>

namespace dosinst {

namespace {

// Indexed by the byte itself; 00h shows as a blank, just like 20h.
constexpr std::array<char32_t, 32> LOW_GLYPHS = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Indexed by the byte less 80h: 81h is entry 1, U+00FC. The order must not change, as the position
// is the code.
constexpr std::array<char32_t, 128> HIGH_GLYPHS = {
    // 80h
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90h
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0h
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0h
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0h
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0h
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0h
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0h
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The code point spelt by the `n`-byte sequence at the start of `text`
// when its bytes are complete and its continuation bytes are right; the
// value is not checked (overlong forms and surrogates pass).
std::optional<char32_t> sequence_bits(std::string_view text, size_t n) {
  // Indexed by the sequence length; the mask strips the length marker from the first byte, so E2h
  // in a sequence of three leaves 2.
  static constexpr uint8_t LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // A length of 0 marks a byte that cannot begin a sequence. Past this test all n bytes are there
  // to be read.
  if (n == 0 || text.size() < n) return std::nullopt;
  char32_t c = static_cast<uint8_t>(text[0]) & LEAD_BITS[n];
  for (size_t k = 1; k < n; ++k) {
    const uint8_t b = static_cast<uint8_t>(text[k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // Each further byte adds six bits: E2 98 BA goes from 2 to 98h and then to 263Ah.
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

}  // namespace

// Takes the shortest form for the value: U+00C7 becomes C3 87. The value is not checked, so
// surrogates and numbers above 10FFFFh must be kept out by the caller.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}


char32_t cp437_glyph(uint8_t byte) {
  if (byte < 0x20) return LOW_GLYPHS[byte];
  if (byte == 0x7F) return U'\u2302';
  if (byte < 0x80) return byte;
  return HIGH_GLYPHS[byte - 0x80];
}

std::optional<uint8_t> cp437_of_glyph(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  // What is left below 80h is a control code or 7Fh, and none of these is a glyph.
  if (c < 0x80) return std::nullopt;
  // Byte 0 is passed over because its blank is the space, already answered above as 20h.
  for (int b = 1; b < 256; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    if (cp437_glyph(static_cast<uint8_t>(b)) == c) return static_cast<uint8_t>(b);
  }
  return std::nullopt;
}

std::optional<uint8_t> cp437_of_character(char32_t c) {
  // Greek beta shares E1h with the sharp s. The way back gives U+00DF, so a beta does not survive
  // a round trip.
  if (c == U'\u03B2') return 0xE1;
  return cp437_of_glyph(c);
}

// Judges by the leading bits alone; 0 stands for a continuation byte or a value from F8h up. C0h
// still gives 2, and it is decode_utf8_char() that refuses such overlong forms.
size_t utf8_sequence_length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

std::optional<char32_t> decode_utf8_char(std::string_view text, size_t& length) {
  static constexpr char32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Stays 1 on failure, so that a caller may step over a single byte and try again.
  length = 1;
  if (text.empty()) return std::nullopt;
  const size_t n = utf8_sequence_length(static_cast<uint8_t>(text[0]));
  const std::optional<char32_t> c = sequence_bits(text, n);
  if (!c) return std::nullopt;
  // C0 AF would spell 2Fh in two bytes; that is below 80h, the smallest value for this length, and
  // is refused. Surrogates and values above 10FFFFh are refused too.
  if (*c < SMALLEST[n] || *c > 0x10FFFF || (*c >= 0xD800 && *c < 0xE000)) return std::nullopt;
  length = n;
  return c;
}

// Besides a to z only the three umlauts are paired; other accented letters come back unchanged.
// cp437_lower() holds the same pairs reversed, so a change belongs in both.
uint8_t cp437_upper(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0x84: return 0x8E;  // a umlaut
    case 0x94: return 0x99;  // o umlaut
    case 0x81: return 0x9A;  // u umlaut
    default: return c;
  }
}

uint8_t cp437_lower(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 'a');
  switch (c) {
    case 0x8E: return 0x84;
    case 0x99: return 0x94;
    case 0x9A: return 0x81;
    default: return c;
  }
}

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const uint8_t b = static_cast<uint8_t>(ch);
    append_utf8(out, b < 0x80 ? static_cast<char32_t>(b) : HIGH_GLYPHS[b - 0x80]);
  }
  return out;
}

std::string cp437_glyphs_to_utf8(std::string_view cells) {
  std::string out;
  out.reserve(cells.size());
  // Cell 01h gives U+263A here, where cp437_to_utf8() would pass the control code on.
  for (char ch : cells) append_utf8(out, cp437_glyph(static_cast<uint8_t>(ch)));
  return out;
}

std::string utf8_to_cp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = utf8_sequence_length(static_cast<uint8_t>(text[i]));
    const std::optional<char32_t> c = sequence_bits(text.substr(i), n);
    // Only one byte is skipped, so the text after a broken sequence is kept: E2 41 gives a
    // question mark and then A.
    if (!c) {
      out.push_back('?');
      ++i;
      continue;
    }
    i += n;
    // Control codes pass as they are, since cp437_of_glyph() would refuse them.
    if (*c < 0x80) out.push_back(static_cast<char>(*c));
    else out.push_back(static_cast<char>(cp437_of_glyph(*c).value_or('?')));
  }
  return out;
}

std::optional<std::string> utf8_to_cp437_strict(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t length = 1;
    const auto c = decode_utf8_char(utf8.substr(i), length);
    if (!c) return std::nullopt;
    // Control codes have no result here, so a tab or line end in the input makes the whole
    // conversion fail. Empty input gives an empty string, not a failure.
    const auto b = cp437_of_character(*c);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
    i += length;
  }
  return out;
}

}  // namespace dosinst
