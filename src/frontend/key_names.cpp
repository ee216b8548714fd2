#include "frontend/key_names.h"

#include <array>
#include <cctype>
#include <vector>

namespace dosinst {

namespace {

struct NamedKey {
  std::string name;  // the stated form
  uint16_t word;
};

// Scan codes of the letter keys A to Z (US layout).
constexpr std::array<uint8_t, 26> LETTER_SCANS = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

uint16_t word_of(unsigned scan, unsigned character) { return static_cast<uint16_t>(scan << 8 | character); }

// Keys with a word of their own; the grey cursor keys as INT 16h 00h
// reports them, with character byte 0.
void add_single_keys(std::vector<NamedKey>& keys) {
  const NamedKey single[] = {
      {"Enter", 0x1C0D},      {"Esc", 0x011B},         {"Tab", 0x0F09},         {"BackTab", 0x0F00},
      {"Space", 0x3920},      {"Backspace", 0x0E08},   {"Del", 0x5300},         {"Ins", 0x5200},
      {"Home", 0x4700},       {"End", 0x4F00},         {"PgUp", 0x4900},        {"PgDn", 0x5100},
      {"Up", 0x4800},         {"Down", 0x5000},        {"Left", 0x4B00},        {"Right", 0x4D00},
      {"Ctrl-Left", 0x7300},  {"Ctrl-Right", 0x7400},  {"Ctrl-PgUp", 0x8400},   {"Ctrl-PgDn", 0x7600},
      {"Ctrl-Home", 0x7700},  {"Ctrl-End", 0x7500},    {"F11", 0x8500},         {"F12", 0x8600},
  };
  keys.insert(keys.end(), std::begin(single), std::end(single));
}

// F1-F10 alone, with Shift and with Alt: scan codes 3Bh, 54h and 68h on.
void add_function_keys(std::vector<NamedKey>& keys) {
  for (unsigned i = 0; i < 10; ++i) {
    const std::string n = "F" + std::to_string(i + 1);
    keys.push_back({n, word_of(0x3B + i, 0)});
    keys.push_back({"Shift-" + n, word_of(0x54 + i, 0)});
    keys.push_back({"Alt-" + n, word_of(0x68 + i, 0)});
  }
}

// Ctrl with a letter types its control character (1-26) with the letter's
// scan code; Alt with a letter gives the scan code alone.
void add_letter_keys(std::vector<NamedKey>& keys) {
  for (unsigned i = 0; i < LETTER_SCANS.size(); ++i) {
    const std::string letter(1, static_cast<char>('A' + i));
    keys.push_back({"Ctrl-" + letter, word_of(LETTER_SCANS[i], i + 1)});
    keys.push_back({"Alt-" + letter, word_of(LETTER_SCANS[i], 0)});
  }
}

const std::vector<NamedKey>& named_keys() {
  static const std::vector<NamedKey> keys = [] {
    std::vector<NamedKey> k;
    add_single_keys(k);
    add_function_keys(k);
    add_letter_keys(k);
    return k;
  }();
  return keys;
}

bool starts_with_modifier(const std::string& lower_name, size_t& length) {
  for (std::string_view m : {"ctrl", "alt", "shift"}) {
    if (lower_name.compare(0, m.size(), m) == 0) {
      length = m.size();
      return true;
    }
  }
  return false;
}

// Lower case, and the hyphen after a leading modifier dropped.
std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t length = 0;
  if (starts_with_modifier(out, length) && out.size() > length + 1 && out[length] == '-') out.erase(length, 1);
  return out;
}

}  // namespace

uint16_t named_key_word(std::string_view name) {
  const std::string wanted = normalised(name);
  for (const NamedKey& k : named_keys())
    if (normalised(k.name) == wanted) return k.word;
  return 0;
}

std::optional<std::string> key_name_of(uint16_t word) {
  for (const NamedKey& k : named_keys())
    if (k.word == word) return k.name;
  return std::nullopt;
}

}  // namespace dosinst
