#include "frontend/glyphs.h"

#include <array>

namespace dosinst {

namespace {

// Glyphs of 00h-1Fh (00h a blank) and 80h-FFh; 20h-7Eh are ASCII, 7Fh is ⌂.
constexpr std::array<char16_t, 32> LOW = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char16_t, 128> HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// ASCII stand-ins for 80h-FFh: accented letters lose their accents, lines
// become - | +, shades become # and the rest a near shape.
constexpr std::string_view HIGH_ASCII =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>"
    "###|++++++|+++++++++-++++++++=+++++++++++++#####"
    "aBGpSsmtFTOd8fen=+><()-=o..Vn2# ";

constexpr std::string_view LOW_ASCII = " @@**+*.o0o0mf#*><|!PS_|^v><L-^v";

}  // namespace

char32_t glyph_of(uint8_t c) {
  if (c < 0x20) return LOW[c];
  if (c < 0x7F) return c;
  if (c == 0x7F) return 0x2302;
  return HIGH[c - 0x80];
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string glyphs_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char c : cp437) append_utf8(out, glyph_of(static_cast<uint8_t>(c)));
  return out;
}

std::optional<uint8_t> cp437_of(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  if (cp == 0x2302) return 0x7F;
  if (cp == 0x03B2) return 0xE1;  // Greek beta, often typed for the sharp s cell
  for (int i = 1; i < 0x20; ++i)
    if (LOW[i] == cp) return static_cast<uint8_t>(i);
  for (int i = 0; i < 0x80; ++i)
    if (HIGH[i] == cp) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

std::optional<char32_t> decode_utf8(std::string_view s, size_t& length) {
  length = 1;
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) return b0;
  size_t n = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; }
  else return std::nullopt;
  if (s.size() < n) return std::nullopt;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t MIN[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < MIN[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::nullopt;
  length = n;
  return cp;
}

std::optional<std::string> utf8_to_cp437_text(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t len = 1;
    auto cp = decode_utf8(utf8.substr(i), len);
    if (!cp) return std::nullopt;
    auto c = cp437_of(*cp);
    if (!c) return std::nullopt;
    out += static_cast<char>(*c);
    i += len;
  }
  return out;
}

char ascii_look_alike(uint8_t c) {
  if (c < 0x20) return LOW_ASCII[c];
  if (c < 0x7F) return static_cast<char>(c);
  if (c == 0x7F) return '^';
  return HIGH_ASCII[c - 0x80];
}

}  // namespace dosinst
