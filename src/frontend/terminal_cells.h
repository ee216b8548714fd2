// How one screen cell is shown on the terminal: its glyph (Unicode, or the
// terminal's line-drawing set and ASCII look-alikes when the locale is not
// UTF-8) and its attribute as a colour pair with bold and blink, or as
// reverse/bold/underline on a terminal without colours.
#pragma once

#include <cstdint>

namespace dosinst {

// How a monochrome display (or a terminal without colours) shows an
// attribute: background 7 reversed, foreground 1 underlined, bit 3 bright,
// black on black invisible, bit 7 blinking.
struct MonoLook {
  bool reverse = false, underline = false, bold = false, invisible = false, blink = false;
};

MonoLook monochrome_look(uint8_t attribute);

struct CellStyle {
  short pair = 0;
  unsigned long attrs = 0;  // curses attribute bits (A_BOLD ...)
};

class TerminalCells {
 public:
  // Call after start_color; defines the colour pairs when colour is on.
  void set_up(bool colour, bool utf8);
  CellStyle style(uint8_t attribute) const;
  // Draws the cell at (row, column) of the terminal.
  void put(int row, int column, uint8_t character, uint8_t attribute) const;

  // DOS colour number (0-7) as a curses colour number.
  static short curses_colour(int dos_colour);

 private:
  bool colour_ = false;
  bool utf8_ = true;
  bool sixteen_ = false;  // bright foregrounds as colours 8-15
  int pair_offset_ = 0;   // 1 when pair 0 (terminal default) can be avoided
};

}  // namespace dosinst
