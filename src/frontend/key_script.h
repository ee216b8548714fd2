// The key script of a headless run: what a person would type and click,
// one entry after another.
//
//   Enter Esc Tab BackTab Space Backspace Del Ins Home End PgUp PgDn
//   Up Down Left Right CtrlLeft CtrlRight CtrlPgUp CtrlPgDn F1 ... F10
//   "text"          types each character (UTF-8 here, code page 437 typed)
//   0xNNNN          a raw keystroke word (scan code << 8 | character)
//   press COL ROW   move COL ROW   release   click COL ROW   (1-based cells)
//   snap            writes a snapshot of the screen
//   # ...           comment to the end of the line
//
// Names are matched without regard to letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

struct KeyEntry {
  enum class Kind { key, press, move, release, snap };
  Kind kind = Kind::key;
  uint16_t word = 0;  // key: the keystroke word
  int column = 0;     // press/move: 1-based screen cell
  int row = 0;

  bool is_mouse() const { return kind == Kind::press || kind == Kind::move || kind == Kind::release; }
  bool operator==(const KeyEntry&) const = default;
};

struct KeyScript {
  std::vector<KeyEntry> entries;
  std::vector<int> lines;  // the script line of each entry, 1-based
  bool has_mouse() const;
};

// Parses the text; on a bad token returns false with `error` naming the
// line and the token.
bool parse_key_script(std::string_view text, KeyScript& out, std::string& error);

// The keystroke word of a key name ("Enter" -> 1C0Dh), 0 when unknown.
uint16_t named_key_word(std::string_view name);

}  // namespace dosinst
