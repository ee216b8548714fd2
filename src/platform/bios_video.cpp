// The BIOS video service (INT 10h) for the 80 x 25 text modes: mode, cursor,
// display pages, scrolling, characters and teletype output. It works on the
// BIOS data area and the video memory the way the ROM does; what the display
// shows is chosen by the CRT start address set with function 05h.
#include <algorithm>

#include "platform/machine.h"

namespace dosinst {

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
// 80 x 25 cells of two bytes take 4000 bytes; a page is rounded up to 4096.
constexpr uint16_t TEXT_PAGE_BYTES = 0x1000;
constexpr uint8_t PAGES = 8;

// One text page in video memory, each cell a character byte followed by its attribute byte.
// Positions are not checked here, so callers must keep them inside the page.
struct VideoRam {
  Memory& mem;
  uint16_t segment;
  uint16_t base;  // offset of the page in the segment

  // Column 5 of row 2 is cell 165 and lies 330 bytes after the start of the page.
  uint16_t offset(int col, int row) const { return static_cast<uint16_t>(base + 2 * (row * COLUMNS + col)); }
  uint8_t ch(int col, int row) const { return mem.read8(segment, offset(col, row)); }
  uint8_t attr(int col, int row) const { return mem.read8(segment, static_cast<uint16_t>(offset(col, row) + 1)); }
  void put(int col, int row, uint8_t c, uint8_t a) {
    mem.write8(segment, offset(col, row), c);
    mem.write8(segment, static_cast<uint16_t>(offset(col, row) + 1), a);
  }
  void put_char(int col, int row, uint8_t c) { mem.write8(segment, offset(col, row), c); }
};

uint16_t bios_segment(const Memory& mem) {
  return mem.read8(BDA_SEGMENT, bda::VIDEO_MODE) == 7 ? MONO_SEGMENT : COLOUR_SEGMENT;
}

// A size of 0 would put all pages at offset 0, so the standard size stands in for it.
uint16_t page_size(const Memory& mem) {
  uint16_t s = mem.read16(BDA_SEGMENT, bda::PAGE_SIZE);
  return s == 0 ? TEXT_PAGE_BYTES : s;
}

// The page a function names in BH.
VideoRam page_ram(Memory& mem, uint8_t page) {
  // Page numbers wrap at eight: BH = 9 means page 1, at offset 4096 with the standard size.
  return {mem, bios_segment(mem), static_cast<uint16_t>((page % PAGES) * page_size(mem))};
}

// The active page: where the BIOS data area says it starts.
VideoRam active_ram(Memory& mem) {
  return {mem, bios_segment(mem), mem.read16(BDA_SEGMENT, bda::PAGE_OFFSET)};
}

uint16_t cursor_field(uint8_t page) { return static_cast<uint16_t>(bda::CURSOR_POS + 2 * (page % PAGES)); }

// The column is the low byte and the row the high byte: 0x0A05 is row 10, column 5. The values
// come back as stored, even beyond the screen.
void get_cursor(const Memory& mem, uint8_t page, int& col, int& row) {
  uint16_t pos = mem.read16(BDA_SEGMENT, cursor_field(page));
  col = pos & 0xFF;
  row = pos >> 8;
}

void set_cursor(Memory& mem, uint8_t page, int col, int row) {
  mem.write16(BDA_SEGMENT, cursor_field(page), static_cast<uint16_t>((row << 8) | (col & 0xFF)));
}

void scroll(VideoRam ram, int lines, bool up, uint8_t attr, int top, int left, int bottom, int right) {
  bottom = std::min(bottom, ROWS - 1);
  right = std::min(right, COLUMNS - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // Zero lines, or more than the window has, blanks the whole window.
  if (lines == 0 || lines > height) lines = height;
  // Rows are filled starting at the edge the text moves towards, so each source row is read before
  // it is overwritten. Scrolling rows 0 to 24 up by one copies row 1 to row 0 first; row 24 has no
  // source left and is blanked.
  for (int i = 0; i < height; ++i) {
    int row = up ? top + i : bottom - i;
    int from = up ? row + lines : row - lines;
    bool inside = up ? from <= bottom : from >= top;
    for (int col = left; col <= right; ++col) {
      if (inside)
        ram.put(col, row, ram.ch(col, from), ram.attr(col, from));
      else
        ram.put(col, row, ' ', attr);
    }
  }
}

void set_mode(Machine& m, Regs& r, uint8_t& crt_mode, uint8_t& display_page) {
  Memory& mem = m.memory;
  uint8_t mode = r.al() & 0x7F;
  // Bit 7 of AL asks for the video memory to be kept: 83h sets mode 3 and leaves the text
  // standing.
  bool keep_memory = (r.al() & 0x80) != 0;
  crt_mode = mode;
  display_page = 0;
  mem.write8(BDA_SEGMENT, bda::VIDEO_MODE, mode);
  mem.write16(BDA_SEGMENT, bda::COLUMNS, COLUMNS);
  mem.write16(BDA_SEGMENT, bda::PAGE_SIZE, TEXT_PAGE_BYTES);
  mem.write16(BDA_SEGMENT, bda::PAGE_OFFSET, 0);
  mem.write8(BDA_SEGMENT, bda::ACTIVE_PAGE, 0);
  // The high byte is the cursor's first scan line, the low byte its last.
  mem.write16(BDA_SEGMENT, bda::CURSOR_SHAPE, mode == 7 ? 0x0B0C : 0x0607);
  mem.write16(BDA_SEGMENT, bda::CRTC_PORT, mode == 7 ? 0x3B4 : 0x3D4);
  for (uint8_t p = 0; p < PAGES; ++p) set_cursor(mem, p, 0, 0);
  if (!keep_memory) {
    // This must come after the mode is stored above, because bios_segment() chooses by it.
    uint16_t seg = bios_segment(mem);
    // Each word is a space (20h) in the low byte and attribute 07h in the high byte, over all
    // eight pages.
    for (uint32_t off = 0; off < PAGES * TEXT_PAGE_BYTES; off += 2) mem.write16(seg, static_cast<uint16_t>(off), 0x0720);
  }
}

// The cursor stays where it is, and a count of 0 writes nothing.
void write_repeated(Machine& m, Regs& r, bool with_attr) {
  VideoRam ram = page_ram(m.memory, r.bh());
  int col = 0, row = 0;
  get_cursor(m.memory, r.bh(), col, row);
  // Characters run on along the rows but never past the end of the page.
  int cell = row * COLUMNS + col;
  // From column 78 of row 24, which is cell 1998, a count of 10 writes two cells and stops.
  for (uint16_t i = 0; i < r.cx && cell < COLUMNS * ROWS; ++i, ++cell) {
    if (with_attr)
      ram.put(cell % COLUMNS, cell / COLUMNS, r.al(), r.bl());
    else
      ram.put_char(cell % COLUMNS, cell / COLUMNS, r.al());
  }
}

void teletype(Machine& m, uint8_t c) {
  Memory& mem = m.memory;
  uint8_t page = mem.read8(BDA_SEGMENT, bda::ACTIVE_PAGE);
  VideoRam ram = active_ram(mem);
  int col = 0, row = 0;
  get_cursor(mem, page, col, row);
  // Function 02h stores whatever position it is given, so it is brought back onto the screen
  // before use.
  col = std::min(col, COLUMNS - 1);
  row = std::min(row, ROWS - 1);
  switch (c) {
    case 0x07:  // bell: nothing is written
      return;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0D:
      col = 0;
      break;
    case 0x0A:
      ++row;
      break;
    default:
      // Only the character changes; the cell keeps its attribute.
      ram.put_char(col, row, c);
      if (++col == COLUMNS) {
        col = 0;
        ++row;
      }
      break;
  }
  // Reached by a line feed on the bottom row or by a character in its last column.
  if (row == ROWS) {
    // The new bottom line takes the attribute of the cell the cursor was on.
    uint8_t attr = ram.attr(std::min(col, COLUMNS - 1), ROWS - 1);
    scroll(ram, 1, true, attr, 0, 0, ROWS - 1, COLUMNS - 1);
    row = ROWS - 1;
  }
  set_cursor(mem, page, col, row);
}

}  // namespace

// Dispatches on AH and hands results back in the registers. A function not listed changes neither
// registers nor memory.
void Machine::bios_video(Machine& m, Regs& r) {
  Memory& mem = m.memory;
  switch (r.ah()) {
    case 0x00:
      set_mode(m, r, m.video_mode_, m.display_page_);
      break;
    case 0x01:
      mem.write16(BDA_SEGMENT, bda::CURSOR_SHAPE, r.cx);
      break;
    case 0x02:
      set_cursor(mem, r.bh(), r.dl(), r.dh());
      break;
    case 0x03: {
      int col = 0, row = 0;
      get_cursor(mem, r.bh(), col, row);
      r.dx = static_cast<uint16_t>((row << 8) | col);
      r.cx = mem.read16(BDA_SEGMENT, bda::CURSOR_SHAPE);
      break;
    }
    case 0x05: {
      uint8_t page = r.al() % PAGES;
      // The page wraps at eight here too, so the data area and display_page_ hold 0 to 7.
      mem.write8(BDA_SEGMENT, bda::ACTIVE_PAGE, page);
      mem.write16(BDA_SEGMENT, bda::PAGE_OFFSET, static_cast<uint16_t>(page * page_size(mem)));
      m.display_page_ = page;
      break;
    }
    case 0x06:
    case 0x07:
      // CH and CL give the top left corner, DH and DL the bottom right, BH the attribute of the
      // blank lines. The window is on the active page, not on one named by the caller.
      scroll(active_ram(mem), r.al(), r.ah() == 0x06, r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x08: {
      int col = 0, row = 0;
      get_cursor(mem, r.bh(), col, row);
      VideoRam ram = page_ram(mem, r.bh());
      // The stored cursor may lie off the screen; the nearest cell on it is read then.
      col = std::min(col, COLUMNS - 1);
      row = std::min(row, ROWS - 1);
      r.ax = static_cast<uint16_t>((ram.attr(col, row) << 8) | ram.ch(col, row));
      break;
    }
    case 0x09:
    case 0x0A:
      write_repeated(m, r, r.ah() == 0x09);
      break;
    case 0x0E:
      teletype(m, r.al());
      break;
    case 0x0F:
      r.set_al(mem.read8(BDA_SEGMENT, bda::VIDEO_MODE));
      r.set_ah(static_cast<uint8_t>(mem.read16(BDA_SEGMENT, bda::COLUMNS)));
      r.set_bh(mem.read8(BDA_SEGMENT, bda::ACTIVE_PAGE));
      break;
    case 0x1A:
      // AL = 1Ah tells the program that the function exists. Without a display combination the
      // registers stay as they were, which a program reads as not supported.
      if (r.al() == 0x00) {
        if (auto dcc = m.video.display_combination()) {
          r.set_al(0x1A);
          r.set_bl(dcc->active);
          r.set_bh(dcc->inactive);
        }
      }
      break;
    case 0x12:
      if (r.bl() == 0x10) {
        // Without EGA information BX and CX stay as the caller set them.
        if (auto info = m.video.ega_info()) {
          r.set_bh(info->bh);
          r.set_bl(info->bl);
          r.set_ch(info->ch);
          r.set_cl(info->cl);
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace dosinst
