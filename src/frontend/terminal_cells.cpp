/*
 * Turns one cell of the emulated screen, a code page 437 character and its attribute, into what
 * curses draws at a terminal position. set_up runs first: it fixes how many foregrounds get a pair
 * of their own and how pairs are numbered, and style must repeat that same formula to find them.
 * put asks style for the look, then draws either a Unicode glyph or a line-drawing or ASCII
 * substitute.
 */
#include "frontend/terminal_cells.h"

#include <curses.h>

#include "frontend/glyphs.h"
#include "platform/cp437.h"

namespace dosinst {

namespace {

// The terminal's line-drawing character standing in for a box glyph, as
// the letter of the alternate character set; 0 for none.
char acs_letter(uint8_t c) {
  // One letter per code, 40 in all; double and mixed lines share the single-line letters, so C4h
  // (index 17) and CDh (index 26) both give 'q'.
  static const char BOX[] = // B3h ... DAh
      "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  if (c >= 0xB3 && c <= 0xDA) return BOX[c - 0xB3];
  switch (c) {
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0xDB: return '0';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xFE: return '~';
    default: return 0;
  }
}

}  // namespace

MonoLook monochrome_look(uint8_t a) {
  MonoLook look;
  const int fg = a & 0x0F, bg = (a >> 4) & 7;
  look.blink = (a & 0x80) != 0;
  if (bg == 7) look.reverse = true;
  else if (fg == 1 || fg == 9) look.underline = true;
  look.bold = (fg & 8) != 0;
  look.invisible = bg == 0 && (fg & 7) == 0;
  return look;
}

short TerminalCells::curses_colour(int dos) {
  // DOS and curses swap the red and blue bits: DOS 1 is blue, which curses numbers 4.
  static const short MAP[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return MAP[dos & 7];
}

void TerminalCells::set_up(bool colour, bool utf8) {
  utf8_ = utf8;
  colour_ = colour && has_colors();
  if (!colour_) return;
  sixteen_ = COLORS >= 16;
  const int needed = sixteen_ ? 128 : 64;
  pair_offset_ = COLOR_PAIRS > needed ? 1 : 0;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < (sixteen_ ? 16 : 8); ++fg) {
      const int pair = (sixteen_ ? bg * 16 + fg : bg * 8 + fg) + pair_offset_;
      // Curses reserves pair 0 for the terminal's default colours, so without the offset black on
      // black stays undefined.
      if (pair == 0 || pair >= COLOR_PAIRS) continue;
      const short f = static_cast<short>(curses_colour(fg) + (fg >= 8 ? 8 : 0));
      init_pair(static_cast<short>(pair), f, curses_colour(bg));
    }
}

CellStyle TerminalCells::style(uint8_t a) const {
  CellStyle s;
  const int fg = a & 0x0F, bg = (a >> 4) & 7;
  if (a & 0x80) s.attrs |= A_BLINK;
  if (!colour_) {
    const MonoLook look = monochrome_look(a);
    if (look.reverse) s.attrs |= A_REVERSE;
    if (look.underline) s.attrs |= A_UNDERLINE;
    if (look.bold) s.attrs |= A_BOLD;
    if (look.invisible) s.attrs |= A_INVIS;
    return s;
  }
  if (sixteen_) {
    s.pair = static_cast<short>(bg * 16 + fg + pair_offset_);
  } else {
    // With 64 pairs and no offset, attribute 1Fh becomes pair 1 * 8 + 7 = 15, and bold supplies
    // the brightness.
    s.pair = static_cast<short>(bg * 8 + (fg & 7) + pair_offset_);
    if (fg & 8) s.attrs |= A_BOLD;
  }
  return s;
}

void TerminalCells::put(int row, int column, uint8_t character, uint8_t attribute) const {
  const CellStyle st = style(attribute);
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(cp437_glyph(character)), 0};
    cchar_t cc;
    setcchar(&cc, text, static_cast<attr_t>(st.attrs), st.pair, nullptr);
    mvadd_wch(row, column, &cc);
    return;
  }
  chtype ch;
  if (char l = acs_letter(character)) ch = NCURSES_ACS(l);
  else ch = static_cast<unsigned char>(ascii_look_alike(character));
  mvaddch(row, column, ch | static_cast<chtype>(st.attrs) | static_cast<chtype>(COLOR_PAIR(st.pair)));
}

}  // namespace dosinst
