/*
 * Translates curses key codes and typed characters into BIOS keystroke words, with the scan code
 * in the high byte and the character in the low one. Key codes go through pad_key, plain
 * characters through typed, and characters after an Esc prefix through alt; the last two share the
 * scan code helpers. learn_terminal_keys fills the map that pad_key consults last, so until it has
 * run the Ctrl cursor keys give no word.
 */
#include "frontend/terminal_keys.h"

#include <cctype>
#include <string_view>

#include <curses.h>
#include <term.h>

#include "platform/cp437.h"

namespace dosinst {

namespace {

// Scan codes of the main key block, by the character on the key (US layout).
constexpr std::string_view LETTER_ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
// Scan codes run on along a row, so a letter's code is its row start plus its position: 's' is 1Eh
// + 1 = 1Fh.
constexpr uint8_t ROW_START[] = {0x10, 0x1E, 0x2C};

uint8_t letter_scan(char c) {
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int r = 0; r < 3; ++r) {
    const size_t p = LETTER_ROWS[r].find(c);
    if (p != std::string_view::npos) return static_cast<uint8_t>(ROW_START[r] + p);
  }
  return 0;
}

uint8_t char_scan(uint8_t c) {
  if (std::isalpha(c)) return letter_scan(static_cast<char>(c));
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x02 + (c - '1'));
  if (c == '0') return 0x0B;
  if (c == ' ') return 0x39;
  // Control codes 1 to 26 take the scan code of their letter: 3 becomes 'c', scan code 2Eh.
  if (c >= 1 && c <= 26) return letter_scan(static_cast<char>('a' + c - 1));  // Ctrl letters
  return 0;
}

struct PadKey {
  int code;
  uint16_t word;
};

}  // namespace

void TerminalKeys::learn_terminal_keys() {
  // Terminal key names of the Ctrl (modifier 5) cursor keys.
  static const std::pair<const char*, uint16_t> NAMES[] = {
      {"kLFT5", 0x7300}, {"kRIT5", 0x7400}, {"kPRV5", 0x8400}, {"kNXT5", 0x7600},
      {"kHOM5", 0x7700}, {"kEND5", 0x7500}, {"kUP5", 0x8D00},  {"kDN5", 0x9100}};
  for (const auto& [name, word] : NAMES) {
    char* s = tigetstr(const_cast<char*>(name));
    // tigetstr answers null for a string the terminal lacks and -1 for a name that is no string
    // capability; neither may reach key_defined.
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) continue;
    const int code = key_defined(s);
    // Zero means the sequence is bound to no key, and a negative result that it clashes with a
    // longer one.
    if (code > 0) extended_[code] = word;
  }
  // Home and End come in several forms (terminal multiplexers, consoles
  // and cursor-key modes differ from the terminal description); teach the
  // library the ones it does not know yet.
  static const std::pair<const char*, int> VARIANTS[] = {
      {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME}, {"\033[H", KEY_HOME}, {"\033OH", KEY_HOME},
      {"\033[4~", KEY_END},  {"\033[8~", KEY_END},  {"\033[F", KEY_END}, {"\033OF", KEY_END},
  };
  for (const auto& [sequence, code] : VARIANTS)
    if (key_defined(sequence) == 0) define_key(sequence, code);
}

std::optional<uint16_t> TerminalKeys::pad_key(int code) const {
  static const PadKey PAD[] = {
      {KEY_UP, 0x4800},    {KEY_DOWN, 0x5000},  {KEY_LEFT, 0x4B00},     {KEY_RIGHT, 0x4D00},
      {KEY_HOME, 0x4700},  {KEY_END, 0x4F00},   {KEY_PPAGE, 0x4900},    {KEY_NPAGE, 0x5100},
      {KEY_IC, 0x5200},    {KEY_DC, 0x5300},    {KEY_BTAB, 0x0F00},     {KEY_BACKSPACE, 0x0E08},
      {KEY_ENTER, 0x1C0D}, {KEY_SLEFT, 0x4B00}, {KEY_SRIGHT, 0x4D00},   {KEY_B2, 0x4C00},
      {KEY_A1, 0x4700},    {KEY_A3, 0x4900},    {KEY_C1, 0x4F00},       {KEY_C3, 0x5100},
  };
  // F1 to F10 have consecutive scan codes from 3Bh, so F5 gives 3F00h; F11 and F12 lie outside
  // that run.
  if (code >= KEY_F(1) && code <= KEY_F(10)) return static_cast<uint16_t>((0x3B + code - KEY_F(1)) << 8);
  if (code == KEY_F(11)) return 0x8500;
  if (code == KEY_F(12)) return 0x8600;
  if (code == KEY_F(28)) return CTRL_F4;  // F4 with Ctrl, as terminals number it
  for (const auto& k : PAD)
    if (k.code == code) return k.word;
  auto it = extended_.find(code);
  if (it != extended_.end()) return it->second;
  return std::nullopt;
}

std::optional<uint16_t> TerminalKeys::typed(char32_t c) {
  switch (c) {
    case 0x0D: case 0x0A: return 0x1C0D;
    case 0x09: return 0x0F09;
    case 0x1B: return 0x011B;
    case 0x08: case 0x7F: return 0x0E08;
    default: break;
  }
  const auto b = cp437_of_character(c);
  // Control codes are settled before the code page result counts, so they give a word even without
  // a glyph there: Ctrl-C is 2E03h.
  if (c >= 1 && c < 0x20) return static_cast<uint16_t>(char_scan(static_cast<uint8_t>(c)) << 8 | c);
  if (!b) return std::nullopt;
  return static_cast<uint16_t>(char_scan(*b) << 8 | *b);
}

std::optional<uint16_t> TerminalKeys::alt(char32_t c) {
  // The range test comes first because isalpha is undefined for values beyond a byte. Alt words
  // carry a zero character byte.
  if (c < 0x80 && std::isalpha(static_cast<int>(c))) return static_cast<uint16_t>(letter_scan(static_cast<char>(c)) << 8);
  if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + (c - '1')) << 8);
  if (c == '0') return 0x8100;
  return std::nullopt;
}

}  // namespace dosinst
