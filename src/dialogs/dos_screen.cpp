/*
 * Pads a finished program's text cells to 80 by 25 in emulated video memory, then places the
 * cursor through INT 10h and has any front end redraw.
 */
#include "dialogs/dos_screen.h"

#include <algorithm>

#include "platform/machine.h"
#include "startup/run.h"

namespace dosinst {

namespace {

constexpr uint16_t BLANK = 0x0720;

uint16_t cell_at(const DosScreen& s, int row, int column) {
  // A 40-column screen fills the left half; columns 40 to 79 come out blank instead of showing the
  // next row's cells.
  if (!s.text() || column >= s.columns) return BLANK;
  const size_t index = static_cast<size_t>(row * s.columns + column);
  return index < s.cells.size() ? s.cells[index] : BLANK;
}

}  // namespace

void show_dos_screen(Run& run, const DosScreen& s) {
  Machine& m = run.machine;
  const uint16_t segment = run.screen.video_segment();
  const uint8_t page = m.memory.read8(BDA_SEGMENT, bda::ACTIVE_PAGE);
  const uint16_t offset = m.memory.read16(BDA_SEGMENT, bda::PAGE_OFFSET);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      m.memory.write16(segment, static_cast<uint16_t>(offset + 2 * (row * 80 + column)), cell_at(s, row, column));
  Regs r;
  r.ax = 0x0200;
  r.set_bh(page);
  // The clamp keeps the cursor inside the 25 rows.
  r.set_dh(s.text() ? std::min<uint8_t>(s.cursor_row, 24) : 0);
  r.set_dl(s.text() ? std::min<uint8_t>(s.cursor_column, 79) : 0);
  m.int10(r);
  if (FrontEnd* front = m.front_end()) front->screen_drawn(m);
}

}  // namespace dosinst
