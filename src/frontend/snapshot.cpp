/*
 * Formats text-mode video memory as lines of text; machine_snapshot() only gathers the screen, the
 * cursor of the displayed page and its shape, and format_snapshot() does the rest from plain
 * values.
 */
#include "frontend/snapshot.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/machine.h"

namespace dosinst {

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

std::string row_text(const uint8_t* row) {
  std::string out;
  size_t kept = 0;  // length of `out` up to the last non-blank glyph
  for (int c = 0; c < COLUMNS; ++c) {
    const uint8_t ch = row[c * 2];
    append_utf8(out, cp437_glyph(ch));
    // Character 0 counts as blank like a space. Blanks before a later glyph stay, and a wholly
    // blank row becomes an empty line. The length is in bytes, as a glyph can take several in
    // UTF-8.
    if (ch != ' ' && ch != 0) kept = out.size();
  }
  out.resize(kept);
  return out;
}

std::string row_attributes(const uint8_t* row) {
  std::string out;
  char hex[3];
  for (int c = 0; c < COLUMNS; ++c) {
    std::snprintf(hex, sizeof hex, "%02X", row[c * 2 + 1]);
    out += hex;
  }
  return out;
}

}  // namespace

std::string format_snapshot(const uint8_t* screen, uint16_t cursor, uint16_t shape, bool with_attributes) {
  std::string out;
  for (int r = 0; r < ROWS; ++r) {
    const uint8_t* row = screen + r * COLUMNS * 2;
    out += row_text(row);
    out += '\n';
    if (with_attributes) {
      out += row_attributes(row);
      out += '\n';
    }
  }
  out += "\f\n";
  if (with_attributes) {
    char line[48];
    // Turns the 0-based position into a 1-based one, column first: 0x0A05 prints as "6 11".
    std::snprintf(line, sizeof line, "cursor %d %d %04X\n", (cursor & 0xFF) + 1, (cursor >> 8) + 1, shape);
    out += line;
  }
  return out;
}

std::string machine_snapshot(const Machine& m, bool with_attributes) {
  return format_snapshot(m.displayed_screen(), m.cursor_position(m.displayed_page()), m.cursor_shape(),
                         with_attributes);
}

}  // namespace dosinst
