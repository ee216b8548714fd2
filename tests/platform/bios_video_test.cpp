/*
 * Drives the machine's INT 10h services through register calls and checks the answers in three
 * places: the registers handed back, the bytes in video memory and the BIOS data area, and the
 * accessors for what is displayed. Each test starts from a fresh Machine, so no screen state
 * carries over between tests. Within a test the calls build on one another: the cursor set by 02h
 * decides where 08h, 09h, 0Ah and 0Eh act, and BH picks the page for the cursor and character
 * calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"

namespace dosinst {
namespace {

// The handler answers in the same Regs it was given, so the returned copy holds its results.
// Arguments left out are zero, which means page 0 for the calls that take a page in BH.
Regs call(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.int10(r);
  return r;
}

void teletype(Machine& m, const std::string& s) {
  // Going through uint8_t stops a character above 7Fh from being sign-extended, which would
  // overwrite the 0Eh in AH. BX stays 0 here, even in the test that makes page 2 active.
  for (char c : s) call(m, static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)));
}

// Text of one row of a page in the BIOS's segment, trailing blanks kept.
std::string row_text(const Machine& m, int page, int row, uint16_t seg = COLOUR_SEGMENT) {
  std::string s;
  // A cell is two bytes, character then attribute, and only the character is read. Page 2, row 1,
  // column 2 is at 2000h + 2 * 82 = 20A4h.
  for (int col = 0; col < 80; ++col)
    s += static_cast<char>(m.memory.read8(seg, static_cast<uint16_t>(page * 0x1000 + 2 * (row * 80 + col))));
  return s;
}

// Only blanks at the end go; leading ones stay, so the tests can still tell which column a text
// starts in.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(BiosVideo, StartsBlankInTheModeOfTheAdapter) {
  // Where two adapters are named, the first decides: "cga+mda" starts in mode 3, "mda+cga" in mode
  // 7.
  struct Case {
    const char* video;
    uint8_t mode;
    uint16_t segment;
  } cases[] = {{"vga", 3, COLOUR_SEGMENT}, {"mda", 7, MONO_SEGMENT}, {"hercules", 7, MONO_SEGMENT},
               {"ega-mono", 7, MONO_SEGMENT}, {"vga-mono", 3, COLOUR_SEGMENT}, {"cga+mda", 3, COLOUR_SEGMENT},
               {"mda+cga", 7, MONO_SEGMENT}, {"none", 3, COLOUR_SEGMENT}};
  for (const auto& c : cases) {
    MachineConfig config;
    config.video = c.video;
    Machine m(config);
    Regs r = call(m, 0x0F00);
    EXPECT_EQ(r.al(), c.mode) << c.video;
    EXPECT_EQ(r.ah(), 80) << c.video;
    EXPECT_EQ(r.bh(), 0) << c.video;
    EXPECT_EQ(m.displayed_segment(), c.segment) << c.video;
    const uint8_t* screen = m.displayed_screen();
    // 80 * 25 cells of two bytes make the 4000 bytes of one page.
    for (int i = 0; i < 4000; i += 2) {
      ASSERT_EQ(screen[i], ' ') << c.video;
      ASSERT_EQ(screen[i + 1], 0x07) << c.video;
    }
    EXPECT_EQ(m.cursor_position(0), 0);
  }
}

TEST(BiosVideo, CursorPositionAndShape) {
  Machine m;
  call(m, 0x0200, 0x0000, 0, 0x0C28);  // row 12, column 40
  call(m, 0x0200, 0x0200, 0, 0x0305);  // page 2
  call(m, 0x0100, 0, 0x2020);
  Regs r = call(m, 0x0300, 0x0000);
  EXPECT_EQ(r.dx, 0x0C28);
  EXPECT_EQ(r.cx, 0x2020);
  EXPECT_EQ(call(m, 0x0300, 0x0200).dx, 0x0305);
  // The data area keeps one cursor word per page from 50h on, so page 2's is at 50h + 2 * 2 = 54h.
  EXPECT_EQ(m.memory.read16(BDA_SEGMENT, 0x54), 0x0305);  // page 2's cursor in the data area
  EXPECT_EQ(m.cursor_position(0), 0x0C28);
  EXPECT_EQ(m.cursor_shape(), 0x2020);
}

TEST(BiosVideo, TeletypeHandlesControlCharacters) {
  Machine m;
  // BS only steps back, so X overwrites the c; CR returns to column 0, where Z replaces the a. LF
  // then drops to row 1 in column 1, and the "!" leaves the cursor in column 2.
  teletype(m, "abc\bX\rZ\n\a!");
  EXPECT_EQ(trimmed(row_text(m, 0, 0)), "ZbX");
  EXPECT_EQ(trimmed(row_text(m, 0, 1)), " !");  // LF keeps the column, BEL writes nothing
  EXPECT_EQ(m.cursor_position(0), 0x0102);
  call(m, 0x0200, 0, 0, 0x0000);
  teletype(m, "\b");
  EXPECT_EQ(m.cursor_position(0), 0x0000);  // no backspace past column 0
}

TEST(BiosVideo, TeletypeWrapsAndScrollsTheActivePage) {
  Machine m;
  // Paint the bottom-left cell's attribute: the new line takes the attribute
  // under the cursor when the page scrolls.
  for (int row = 0; row < 25; ++row) {
    call(m, 0x0200, 0, 0, static_cast<uint16_t>(row << 8));
    teletype(m, "line" + std::to_string(row));
    // No line feed after row 24: it would scroll the page early and lose "line0" before the step
    // under test.
    if (row < 24) teletype(m, "\r\n");
  }
  call(m, 0x0200, 0, 0, 0x1800);
  // The 80 blanks also wipe out "line24", so row 24 holds nothing but the attribute.
  call(m, 0x0920, 0x001E, 80);  // row 24 in attribute 1Eh
  call(m, 0x0200, 0, 0, 0x184F);  // last cell
  teletype(m, "!");                // wraps at column 80 and scrolls
  EXPECT_EQ(trimmed(row_text(m, 0, 0)), "line1");
  EXPECT_EQ(trimmed(row_text(m, 0, 23)), std::string(79, ' ') + "!");
  EXPECT_EQ(trimmed(row_text(m, 0, 24)), "");
  EXPECT_EQ(m.memory.read8(COLOUR_SEGMENT, 2 * 24 * 80 + 1), 0x1E);
  EXPECT_EQ(m.cursor_position(0), 0x1800);
  // On the bottom row each LF scrolls once, which takes the "!" from row 23 to row 21.
  teletype(m, "\n\n");
  EXPECT_EQ(trimmed(row_text(m, 0, 21)), std::string(79, ' ') + "!");
}

TEST(BiosVideo, TeletypeWritesWhereTheDataAreaPutsTheActivePage) {
  Machine m;
  // The way a display hook redirects a program: page 2 active, not shown.
  m.memory.write8(BDA_SEGMENT, bda::ACTIVE_PAGE, 2);
  // Pages are 1000h bytes apart, so the offset has to agree with page 2 set above.
  m.memory.write16(BDA_SEGMENT, bda::PAGE_OFFSET, 0x2000);
  teletype(m, "hidden");
  EXPECT_EQ(trimmed(row_text(m, 2, 0)), "hidden");
  EXPECT_EQ(trimmed(row_text(m, 0, 0)), "");
  EXPECT_EQ(m.memory.read16(BDA_SEGMENT, 0x54), 0x0006);
  EXPECT_EQ(m.displayed_page(), 0);  // the data fields alone change nothing shown
  EXPECT_EQ(m.displayed_screen()[0], ' ');
  // The first 24 line feeds bring the cursor from row 0 to row 24; the other six scroll, and the
  // first of those already pushes "hidden" off the page.
  for (int i = 0; i < 30; ++i) teletype(m, "\r\n");
  EXPECT_EQ(trimmed(row_text(m, 2, 0)), "");  // scrolled inside page 2
  EXPECT_EQ(m.memory.read16(BDA_SEGMENT, 0x54), 0x1800);
}

TEST(BiosVideo, SelectingAPageMovesTheDisplayStart) {
  Machine m;
  call(m, 0x0200, 0x0100, 0, 0);
  // BH = 1 addresses page 1 while page 0 is still shown, so the text appears only once 05h selects
  // that page.
  call(m, 0x0941, 0x0170, 3);  // "AAA" on page 1
  EXPECT_EQ(m.displayed_screen()[0], ' ');
  call(m, 0x0501);
  EXPECT_EQ(m.displayed_page(), 1);
  EXPECT_EQ(m.displayed_screen()[0], 'A');
  EXPECT_EQ(m.displayed_screen()[1], 0x70);
  EXPECT_EQ(m.memory.read8(BDA_SEGMENT, bda::ACTIVE_PAGE), 1);
  EXPECT_EQ(m.memory.read16(BDA_SEGMENT, bda::PAGE_OFFSET), 0x1000);
  EXPECT_EQ(call(m, 0x0F00).bh(), 1);
  call(m, 0x0500);
  EXPECT_EQ(m.displayed_screen()[0], ' ');
}

TEST(BiosVideo, WritingThroughAnotherSegmentIsNotShown) {
  MachineConfig config;
  config.video = "vga";
  Machine m(config);
  m.memory.write8(MONO_SEGMENT, 0, 'M');
  EXPECT_EQ(m.displayed_screen()[0], ' ');
  m.memory.write8(COLOUR_SEGMENT, 0, 'C');
  EXPECT_EQ(m.displayed_screen()[0], 'C');
}

TEST(BiosVideo, CharactersWithAndWithoutAttributes) {
  Machine m;
  call(m, 0x0200, 0, 0, 0x024E);  // row 2, column 78
  call(m, 0x0958, 0x004F, 4);     // four X in 4Fh, running on to the next row
  EXPECT_EQ(m.cursor_position(0), 0x024E);  // 09h does not move the cursor
  EXPECT_EQ(row_text(m, 0, 2).substr(78), "XX");
  EXPECT_EQ(row_text(m, 0, 3).substr(0, 3), "XX ");
  // BL is 0 in this call, so the 4Fh read back below can only come from the cell itself.
  call(m, 0x0A59, 0x0000, 1);  // "Y" keeping the attribute
  Regs r = call(m, 0x0800, 0x0000);
  EXPECT_EQ(r.al(), 'Y');
  EXPECT_EQ(r.ah(), 0x4F);
  call(m, 0x0200, 0, 0, 0x184F);
  // From the last cell, the 50th character would land on offset 1000h, the first cell of page 1.
  call(m, 0x095A, 0x0007, 500);  // never past the end of the page
  EXPECT_EQ(m.memory.read8(COLOUR_SEGMENT, 0x1000), ' ');
}

TEST(BiosVideo, ScrollingAWindow) {
  Machine m;
  for (int row = 0; row < 5; ++row) {
    call(m, 0x0200, 0, 0, static_cast<uint16_t>(row << 8));
    // Fills ten cells of each row with the row's own digit, so a moved line shows where it came
    // from.
    call(m, static_cast<uint16_t>(0x0930 + row), 0x0007, 10);
  }
  // CX is the top left and DX the bottom right corner, both inclusive; BH = 17h is the attribute
  // of the line that comes free.
  call(m, 0x0601, 0x1700, 0x0102, 0x0305);  // up one line, rows 1-3, columns 2-5
  EXPECT_EQ(row_text(m, 0, 1).substr(0, 10), "1122221111");
  EXPECT_EQ(row_text(m, 0, 2).substr(0, 10), "2233332222");
  EXPECT_EQ(row_text(m, 0, 3).substr(0, 10), "33    3333");
  EXPECT_EQ(row_text(m, 0, 4).substr(0, 10), "4444444444");
  EXPECT_EQ(m.memory.read8(COLOUR_SEGMENT, 2 * (3 * 80 + 2) + 1), 0x17);
  call(m, 0x0701, 0x0700, 0x0000, 0x0409);  // down one line over rows 0-4
  EXPECT_EQ(row_text(m, 0, 0).substr(0, 10), "          ");
  EXPECT_EQ(row_text(m, 0, 1).substr(0, 10), "0000000000");
  call(m, 0x0600, 0x0700, 0x0000, 0x184F);  // AL = 0 clears
  for (int row = 0; row < 25; ++row) EXPECT_EQ(trimmed(row_text(m, 0, row)), "");
}

TEST(BiosVideo, SetModeClearsAndResets) {
  Machine m;
  call(m, 0x0941, 0x0007, 5);
  call(m, 0x0501);
  call(m, 0x0200, 0, 0, 0x0505);
  // The 'A' was written to page 0 before page 1 was selected, so it is in view again once the mode
  // set returns to page 0.
  call(m, 0x0083);  // bit 7: keep the memory
  EXPECT_EQ(m.displayed_page(), 0);
  EXPECT_EQ(m.cursor_position(0), 0);
  EXPECT_EQ(m.displayed_screen()[0], 'A');
  call(m, 0x0003);
  EXPECT_EQ(m.displayed_screen()[0], ' ');
  call(m, 0x0007);
  EXPECT_EQ(m.video_mode(), 7);
  EXPECT_EQ(m.displayed_segment(), MONO_SEGMENT);
}

TEST(BiosVideo, TheVectorCanBeReplacedAndChained) {
  Machine m;
  InterruptHandler previous = m.int10_vector();
  std::string seen;
  // Changing AL before chaining makes the previous handler print the replacement; 'a' and 'b'
  // never reach it.
  m.set_int10_vector([&](Machine& mm, Regs& r) {
    seen += static_cast<char>(r.ah() + '0');
    if (r.ah() == 0x0E) r.set_al('*');
    previous(mm, r);
  });
  teletype(m, "ab");
  EXPECT_EQ(seen, ">>");  // 0Eh + '0'
  EXPECT_EQ(trimmed(row_text(m, 0, 0)), "**");
  m.set_int10_vector(previous);
  teletype(m, "c");
  EXPECT_EQ(trimmed(row_text(m, 0, 0)), "**c");
}

}  // namespace
}  // namespace dosinst
