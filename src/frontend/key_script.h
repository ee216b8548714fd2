// The key script of a headless run: what a person would type and click,
// one entry after another.
//
//   Enter Esc Tab BackTab Space Backspace Del Ins Home End PgUp PgDn
//   Up Down Left Right F1 ... F12, Ctrl-Left Ctrl-Right Ctrl-PgUp
//   Ctrl-PgDn Ctrl-Home Ctrl-End, Ctrl-A ... Ctrl-Z, Alt-A ... Alt-Z,
//   Alt-F1 ... Alt-F10, Shift-F1 ... Shift-F10 (see key_names.h)
//   "text"          types each character (UTF-8 here, code page 437 typed)
//   expect "text"   the screen must show the text within one row, else
//                   the run ends (exit code 5)
//   0xNNNN          a raw keystroke word (scan code << 8 | character)
//   press COL ROW   move COL ROW   release   click COL ROW   (1-based cells)
//   snap            writes a snapshot of the screen
//   disk X N        puts disk N of drive X's disk set in the drive
//   # ...           comment to the end of the line
//
// Names are matched without regard to letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/key_names.h"

namespace dosinst {

struct KeyEntry {
  enum class Kind { key, press, move, release, snap, expect, disk };
  Kind kind = Kind::key;
  uint16_t word = 0;  // key: the keystroke word
  int column = 0;     // press/move: 1-based screen cell
  int row = 0;
  std::string text;   // expect: the text in code page 437
  int line = 0;       // expect: its line in the key script
  int drive = 0;      // disk: 0 = A
  int disk = 0;       // disk: 1-based number in the set

  bool is_mouse() const { return kind == Kind::press || kind == Kind::move || kind == Kind::release; }
  bool operator==(const KeyEntry&) const = default;
};

struct KeyScript {
  std::vector<KeyEntry> entries;
  std::vector<int> lines;  // the script line of each entry, 1-based
  std::string name;  // the file as given ("-" for standard input), for messages
  bool has_mouse() const;
};

// Parses the text; on a bad token returns false with `error` naming the
// line and the token.
bool parse_key_script(std::string_view text, KeyScript& out, std::string& error);

}  // namespace dosinst
