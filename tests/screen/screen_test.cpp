/*
 * Checks the Screen class by reading back the video memory and the cursor registers of an emulated
 * machine. Window, text and cursor calls use coordinates relative to the current window, while the
 * rig's cell, ch, attr and text helpers use absolute 1-based screen positions, so most expected
 * values are the window origin plus an offset. A cell is one word with the attribute in the high
 * byte and the character in the low byte, and 0x0720 is the untouched blank screen. Opening a
 * window saves what lies under it and closing restores it in reverse order, which is why the tests
 * pair these calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "scripted_front_end.h"

namespace dosinst::test {
namespace {

TEST(ScreenColours, BothColumnsOfTheTable) {
  struct Case {
    int element;
    uint8_t colour, mono;
  };
  const Case cases[] = {
      {0, 0x4F, 0x70},  {1, 0x4C, 0x70},  {4, 0x71, 0x70},  {8, 0x78, 0x70},  {9, 0x20, 0x7F},
      {10, 0x2E, 0x07}, {11, 0x3F, 0x07}, {12, 0x3E, 0x7F}, {19, 0x1B, 0x70}, {23, 0x2A, 0x7F},
      {24, 0x4C, 0x07}, {27, 0x7F, 0x70}, {30, 0x2E, 0x7F}, {31, 0x2F, 0x07}, {33, 0x4E, 0x07},
      {34, 0x4F, 0x7F}, {35, 0x4F, 0x70}, {39, 0x2E, 0x07}, {40, 0x28, 0x7F}, {41, 0x1B, 0x07},
      {42, 0x13, 0x7F},
  };
  ScreenRig rig;
  for (const Case& c : cases) {
    // The column is picked when colour_of is called, so switching back and forth on one screen is
    // enough: element 0 gives 0x4F and then 0x70.
    rig.screen.set_colour(true);
    EXPECT_EQ(rig.screen.colour_of(c.element), c.colour) << "element " << c.element;
    rig.screen.set_colour(false);
    EXPECT_EQ(rig.screen.colour_of(c.element), c.mono) << "element " << c.element;
  }
}

TEST(ScreenInit, SegmentAndColourFollowTheAdapter) {
  struct Case {
    const char* video;
    uint16_t segment;
    bool colour;
  };
  // Segment and colour are decided separately: vga-mono and ega sit at 0xB800 like the colour
  // adapters and still use the mono column. Without an adapter the colour setting at 0xB800 is
  // assumed.
  const Case cases[] = {
      {"vga", 0xB800, true},       {"vga-mono", 0xB800, false}, {"ega", 0xB800, false},
      {"ega-colour", 0xB800, true}, {"cga", 0xB800, true},       {"mda", 0xB000, false},
      {"hercules", 0xB000, false}, {"none", 0xB800, true},
  };
  for (const Case& c : cases) {
    ScreenRig rig(false, c.video);
    EXPECT_EQ(rig.screen.video_segment(), c.segment) << c.video;
    EXPECT_EQ(rig.screen.colour(), c.colour) << c.video;
  }
}

TEST(ScreenInit, TakesCursorFromBiosAndRestoresShapeAtExit) {
  // The test builds its own machine instead of using a ScreenRig, because the cursor must be
  // placed through the BIOS before screen_init reads it.
  Machine m;
  Regs r;
  r.set_ah(0x02);
  r.dx = 0x0A05;  // row 10, column 5 (0-based)
  m.int10(r);
  r = {};
  r.set_ah(0x01);
  r.cx = 0x0D0E;
  m.int10(r);
  ItemLevels levels;
  Screen s(m, levels);
  s.screen_init();
  // The BIOS counts from zero and Screen from one, so column 5 and row 10 become 6 and 11.
  EXPECT_EQ(s.cursor_column(), 6);
  EXPECT_EQ(s.cursor_row(), 11);
  EXPECT_EQ(s.cursor_shape(), 0x0D0E);
  EXPECT_EQ(s.width(), 80);
  EXPECT_EQ(s.height(), 25);
  EXPECT_EQ(s.get_attr(), 0x07);
  s.set_cursor_shape(CURSOR_HIDDEN);
  EXPECT_EQ(m.cursor_shape(), CURSOR_HIDDEN);
  // The shape found at screen_init comes back, not the hidden one set in between.
  s.screen_exit();
  EXPECT_EQ(m.cursor_shape(), 0x0D0E);
}

TEST(ScreenWindows, OpeningClampsPositionAndSize) {
  struct Case {
    int x, y, w, h;
    int ax, ay, aw, ah;
  };
  // A window that fits exactly, such as 80 x 25 at 1, 1, keeps its size. One that would run past
  // the edge ends one cell short of it: from column 75 a width of 10 becomes 79 - 75 + 1 = 5.
  // Positions and sizes below 1 are raised to 1.
  const Case cases[] = {
      {75, 10, 10, 5, 75, 10, 5, 5},  // ends at column 79, not 80
      {0, 0, 0, 0, 1, 1, 1, 1},
      {-5, -3, 4, 2, 1, 1, 4, 2},
      {10, 20, 5, 10, 10, 20, 5, 5},  // ends at row 24, not 25
      {1, 1, 80, 25, 1, 1, 80, 25},
      {1, 1, 81, 26, 1, 1, 79, 24},
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.screen.open_window(c.x, c.y, c.w, c.h, 0x1E);
    const Screen::Area a = rig.screen.window_area();
    EXPECT_EQ(a.x, c.ax);
    EXPECT_EQ(a.y, c.ay);
    EXPECT_EQ(a.width, c.aw);
    EXPECT_EQ(a.height, c.ah);
    // Filled with blanks inside, untouched just outside.
    EXPECT_EQ(rig.cell(c.ax, c.ay), 0x1E20);
    EXPECT_EQ(rig.cell(c.ax + c.aw - 1, c.ay + c.ah - 1), 0x1E20);
    // A window reaching column 80 has no neighbour on its right to look at, and the same goes for
    // row 25 below.
    if (c.ax + c.aw <= 80) {
      EXPECT_EQ(rig.cell(c.ax + c.aw, c.ay), 0x0720);
    }
    if (c.ay + c.ah <= 25) {
      EXPECT_EQ(rig.cell(c.ax, c.ay + c.ah), 0x0720);
    }
    EXPECT_EQ(rig.screen.cursor_column(), 1);
    EXPECT_EQ(rig.screen.cursor_row(), 1);
    // The machine keeps the cursor 0-based, row in the high byte and column in the low byte. The
    // window's own 1, 1 must appear there as its top left corner.
    EXPECT_EQ(rig.machine.cursor_position(0), ((c.ay - 1) << 8) | (c.ax - 1));
  }
}

TEST(ScreenWindows, CloseRestoresScreenCursorShapeAndAttribute) {
  ScreenRig rig;
  rig.fill_pattern();
  // Attribute, cursor and shape are set to values other than the defaults, so a close that merely
  // reset them would fail.
  rig.screen.set_attr(0x35);
  rig.screen.move_cursor(17, 9);
  rig.screen.set_cursor_shape(0x0708);
  const auto before = rig.all_cells();

  rig.screen.open_window(10, 5, 30, 10, 0x70);
  rig.screen.set_cursor_shape(CURSOR_HIDDEN);
  rig.screen.draw_shadow();
  rig.screen.draw_frame(1, 0x78);
  rig.screen.draw_title(" Titel ", 0x7F);
  rig.screen.open_window(20, 8, 10, 4, 0x1F);
  rig.screen.write_text("inner");
  EXPECT_EQ(rig.screen.window_depth(), 2);
  rig.screen.close_window();
  EXPECT_EQ(rig.screen.window_depth(), 1);
  // The inner window was opened while the cursor was hidden, so closing it must bring back the
  // hidden shape and not the one from before the outer window.
  EXPECT_EQ(rig.screen.cursor_shape(), CURSOR_HIDDEN);
  rig.screen.close_window();

  EXPECT_EQ(rig.screen.window_depth(), 0);
  EXPECT_EQ(rig.all_cells(), before);
  EXPECT_EQ(rig.screen.get_attr(), 0x35);
  EXPECT_EQ(rig.screen.cursor_column(), 17);
  EXPECT_EQ(rig.screen.cursor_row(), 9);
  EXPECT_EQ(rig.screen.cursor_shape(), 0x0708);
  EXPECT_EQ(rig.machine.cursor_shape(), 0x0708);
  EXPECT_EQ(rig.machine.cursor_position(0), (8 << 8) | 16);
  EXPECT_EQ(rig.screen.width(), 80);
  EXPECT_EQ(rig.screen.height(), 25);
}

TEST(ScreenWindows, CloseWithoutWindowChangesNothing) {
  ScreenRig rig;
  rig.fill_pattern();
  rig.screen.set_attr(0x42);
  rig.screen.move_cursor(3, 4);
  const auto before = rig.all_cells();
  // With no window open there is nothing saved, so the call must leave cells, attribute and cursor
  // alone.
  rig.screen.close_window();
  EXPECT_EQ(rig.all_cells(), before);
  EXPECT_EQ(rig.screen.window_depth(), 0);
  EXPECT_EQ(rig.screen.get_attr(), 0x42);
  EXPECT_EQ(rig.screen.cursor_column(), 3);
  EXPECT_EQ(rig.screen.cursor_row(), 4);
}

TEST(ScreenWindows, FifthWindowIsReportedAndLeavesTheStackIntact) {
  ScreenRig rig;
  rig.fill_pattern();
  const auto before = rig.all_cells();
  int reports = 0;
  bool report_box_shown = false;
  // Called when a fifth window is asked for while four are open. The hook may open one window
  // itself, provided it closes it again before returning.
  rig.screen.on_too_many_windows = [&] {
    ++reports;
    // The report draws its own box: one window beyond the four is allowed.
    rig.screen.open_window(30, 10, 20, 5, 0x4F);
    report_box_shown = rig.screen.window_depth() == 5 && rig.attr(30, 10) == 0x4F;
    rig.screen.close_window();
  };
  // Each window is shifted by one cell and has its own attribute, so restoring the wrong saved
  // area would show up.
  for (int i = 0; i < 4; ++i) rig.screen.open_window(2 + i, 2 + i, 10, 5, static_cast<uint8_t>(0x10 + i));
  const auto four_open = rig.all_cells();
  // The open is refused but remembered. Callers pair every open with a close, and without that
  // memory the close belonging to this call would take down the fourth window.
  rig.screen.open_window(40, 15, 10, 5, 0x2F);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(report_box_shown);
  EXPECT_EQ(rig.screen.window_depth(), 4);
  EXPECT_EQ(rig.all_cells(), four_open);
  rig.screen.close_window();  // matches the refused open: ignored
  EXPECT_EQ(rig.screen.window_depth(), 4);
  for (int i = 0; i < 4; ++i) rig.screen.close_window();
  EXPECT_EQ(rig.screen.window_depth(), 0);
  EXPECT_EQ(rig.all_cells(), before);
}

TEST(ScreenFrames, StylesDrawCornersSidesAndShrinkTheArea) {
  struct Case {
    int style;
    uint8_t tl, top, tr, side_l, side_r, bl, bottom, br;
  };
  // Style 4 joins the upper edge of style 2 to the lower edge of style 0.
  const Case cases[] = {
      {0, 0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
      {1, 0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
      {2, 0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},
      {3, 0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},
      {4, 0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.screen.open_window(5, 3, 6, 4, 0x70);
    rig.screen.set_attr(0x12);
    rig.screen.draw_frame(c.style, 0x78);
    // The frame is drawn in its own attribute and the current one is put back afterwards.
    EXPECT_EQ(rig.screen.get_attr(), 0x12) << "style " << c.style;
    EXPECT_EQ(rig.cell(5, 3), 0x7800 | c.tl);
    EXPECT_EQ(rig.cell(6, 3), 0x7800 | c.top);
    EXPECT_EQ(rig.cell(9, 3), 0x7800 | c.top);
    EXPECT_EQ(rig.cell(10, 3), 0x7800 | c.tr);
    EXPECT_EQ(rig.cell(5, 4), 0x7800 | c.side_l);
    EXPECT_EQ(rig.cell(10, 5), 0x7800 | c.side_r);
    EXPECT_EQ(rig.cell(5, 6), 0x7800 | c.bl);
    EXPECT_EQ(rig.cell(7, 6), 0x7800 | c.bottom);
    EXPECT_EQ(rig.cell(10, 6), 0x7800 | c.br);
    EXPECT_EQ(rig.cell(6, 4), 0x7020);  // inside stays blank
    // The frame takes one cell on each side, so 6 x 4 at 5, 3 becomes 4 x 2 at 6, 4, and later
    // window coordinates count from inside it.
    const Screen::Area a = rig.screen.window_area();
    EXPECT_EQ(a.x, 6);
    EXPECT_EQ(a.y, 4);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 2);
  }
}

TEST(ScreenFrames, Dividers) {
  ScreenRig rig;
  rig.screen.open_window(1, 1, 10, 6, 0x70);
  rig.screen.draw_frame(0, 0x70);
  // Row 2 counts from inside the frame and is screen row 3. The line still runs out to columns 1
  // and 10, where its end pieces replace the frame's sides.
  rig.screen.draw_row_divider(1, 0x1F, 2);
  EXPECT_EQ(rig.cell(1, 3), 0x1FCC);
  EXPECT_EQ(rig.cell(2, 3), 0x1FCD);
  EXPECT_EQ(rig.cell(9, 3), 0x1FCD);
  EXPECT_EQ(rig.cell(10, 3), 0x1FB9);
  // Column 4 inside the frame is screen column 5, and the ends replace the frame on rows 1 and 6.
  rig.screen.draw_column_divider(0, 0x2F, 4);
  EXPECT_EQ(rig.cell(5, 1), 0x2FC2);
  EXPECT_EQ(rig.cell(5, 2), 0x2FB3);
  EXPECT_EQ(rig.cell(5, 5), 0x2FB3);
  EXPECT_EQ(rig.cell(5, 6), 0x2FC1);
}

TEST(ScreenTitle, CentredOrCutToTheWidth) {
  struct Case {
    const char* title;
    int first_column;  // absolute
    std::string shown;
  };
  // Window at column 11, 12 wide: frame line columns 11..22, width 10 inside.
  const Case cases[] = {
      {" OK ", 11 + 1 + 3, " OK "},
      {"ABCDEFGHIJKLMN", 12, "ABCDEFGHIJ"},
      {"~X~", 11 + 1 + 3, "~X~"},
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.screen.open_window(11, 5, 12, 4, 0x70);
    rig.screen.draw_frame(1, 0x70);
    rig.screen.draw_title(c.title, 0x7F);
    const int n = static_cast<int>(c.shown.size());
    EXPECT_EQ(rig.text(c.first_column, 5, n), c.shown) << c.title;
    EXPECT_EQ(rig.attr(c.first_column, 5), 0x7F);
    // A title that fills the whole width starts right beside the corner; otherwise the cell before
    // it is part of the frame line.
    EXPECT_EQ(rig.ch(c.first_column - 1, 5), c.first_column - 1 == 11 ? 0xC9 : 0xCD);
    EXPECT_EQ(rig.attr(c.first_column - 1, 5), 0x70);
    EXPECT_EQ(rig.screen.get_attr(), 0x70);
  }
}

// Attribute letters: 'a' normal, 'h' highlight; the text as shown.
struct TextCase {
  int kind;  // 0 centred, 1 left, 2 right
  const char* text;
  // Width of the field in cells. Longer text is cut, shorter text is padded with blanks in the
  // normal attribute.
  int w;
  std::string shown;
  std::string attrs;
};

TEST(ScreenTexts, HighlightedLetterAndFieldFill) {
  // Tildes switch the highlight and take no cell, so "~O~K" is 2 wide and gets 3 blanks on each
  // side of a field of 8. An odd blank goes to the right, as with "ABC" in 6. Text that is too
  // long keeps its beginning, even when aligned right.
  const TextCase cases[] = {
      {0, "~O~K", 8, "   OK   ", "aaahaaaa"},
      {0, "A~BC", 8, "  ABC   ", "aaahhhhh"},  // a single "~" highlights to the end
      {0, " ~W~eiter ", 10, "  Weiter  ", "aahaaaaaaa"},
      {0, "ABCDEFGHIJ", 4, "ABCD", "aaaa"},
      {0, "ABC", 6, " ABC  ", "aaaaaa"},
      {1, "~O~K", 6, "OK    ", "haaaaa"},
      {1, "LONGTEXT", 4, "LONG", "aaaa"},
      {2, "~O~K", 6, "    OK", "aaaaha"},
      {2, "RIGHT", 3, "RIG", "aaa"},
  };
  for (const TextCase& c : cases) {
    ScreenRig rig;
    rig.screen.open_window(1, 1, 30, 5, 0x07);
    rig.screen.set_attr(0x33);
    const uint8_t a = 0x20, h = 0x2E;
    switch (c.kind) {
      case 0: rig.screen.put_text_centred(3, 2, c.w, c.text, a, h); break;
      case 1: rig.screen.put_text_left(3, 2, c.w, c.text, a, h); break;
      default: rig.screen.put_text_right(3, 2, c.w, c.text, a, h); break;
    }
    EXPECT_EQ(rig.text(3, 2, c.w), c.shown) << c.text;
    std::string attrs;
    // A cell with neither attribute gives a question mark, so the comparison below fails visibly.
    for (int i = 0; i < c.w; ++i) attrs += rig.attr(3 + i, 2) == h ? 'h' : rig.attr(3 + i, 2) == a ? 'a' : '?';
    EXPECT_EQ(attrs, c.attrs) << c.text;
    EXPECT_EQ(rig.cell(3 + c.w, 2), 0x0720) << "nothing beyond the field: " << c.text;
    EXPECT_EQ(rig.screen.get_attr(), 0x33);
  }
  EXPECT_EQ(Screen::text_width("~O~K"), 2);
  EXPECT_EQ(Screen::text_width(""), 0);
  // A text made up of tildes alone has no visible characters.
  EXPECT_EQ(Screen::text_width("~~~"), 0);
}

TEST(ScreenButtons, FaceAndShadowNormalAndPressed) {
  ScreenRig rig;
  rig.screen.open_window(1, 1, 30, 6, 0x7E);
  // The face covers columns 2 to 7. Its shadow is a half block at column 8 beside it and a row of
  // them below, one column to the right, in the window's background with black foreground: 0x7E
  // becomes 0x70.
  rig.screen.draw_button(false, 2, 2, 6, "~O~K", 0x20, 0x2E);
  EXPECT_EQ(rig.text(2, 2, 6), "  OK  ");
  EXPECT_EQ(rig.attr(4, 2), 0x2E);
  EXPECT_EQ(rig.attr(5, 2), 0x20);
  EXPECT_EQ(rig.cell(8, 2), 0x70DC);
  EXPECT_EQ(rig.cell(2, 3), 0x7E20);
  for (int c = 3; c <= 8; ++c) EXPECT_EQ(rig.cell(c, 3), 0x70DF) << c;
  EXPECT_EQ(rig.cell(9, 3), 0x7E20);

  // The pressed button is drawn over the normal one. The face moves one column right onto the side
  // shadow, and the freed column 2 and the whole shadow row must go back to window blanks.
  rig.screen.draw_button(true, 2, 2, 6, "~O~K", 0x20, 0x2E);
  EXPECT_EQ(rig.cell(2, 2), 0x7E20);
  EXPECT_EQ(rig.text(3, 2, 6), "  OK  ");
  EXPECT_EQ(rig.attr(3, 2), 0x20);
  EXPECT_EQ(rig.attr(5, 2), 0x2E);
  for (int c = 2; c <= 8; ++c) EXPECT_EQ(rig.cell(c, 3), 0x7E20) << c;
  EXPECT_EQ(rig.screen.get_attr(), 0x7E);
}

TEST(ScreenShadow, DarkensColouredCellsAndEmptiesBlackOnes) {
  ScreenRig rig;
  // A backdrop: left half 71h, right half 0Fh.
  rig.screen.set_attr(0x71);
  for (int r = 1; r <= 25; ++r) rig.screen.put_chars(1, r, 'x', 40);
  rig.screen.set_attr(0x0F);
  for (int r = 1; r <= 25; ++r) rig.screen.put_chars(41, r, 'y', 40);

  rig.screen.open_window(30, 5, 10, 4, 0x70);  // columns 30..39, rows 5..8
  rig.screen.draw_shadow();
  // Row below: columns 32..41.
  EXPECT_EQ(rig.cell(31, 9), 0x7100 | 'x');
  // Background and brightness go and the foreground stays, so 0x71 becomes 0x01. Column 41 lies on
  // the black half of the backdrop, where the whole cell is cleared to zero.
  EXPECT_EQ(rig.cell(32, 9), 0x0100 | 'x');
  EXPECT_EQ(rig.cell(40, 9), 0x0100 | 'x');
  EXPECT_EQ(rig.cell(41, 9), 0x0000);
  EXPECT_EQ(rig.cell(42, 9), 0x0F00 | 'y');
  // Right: columns 40 and 41 on rows 6..8.
  EXPECT_EQ(rig.cell(40, 5), 0x7100 | 'x');
  EXPECT_EQ(rig.cell(40, 6), 0x0100 | 'x');
  EXPECT_EQ(rig.cell(41, 8), 0x0000);
  EXPECT_EQ(rig.cell(42, 6), 0x0F00 | 'y');
}

TEST(ScreenShadow, AtTheScreenEdgesOnlyTheVisiblePart) {
  ScreenRig rig;
  // 80 x 25 cells of two bytes fill offsets 0 to 3999, so a shadow running off the last row would
  // hit this marker.
  rig.machine.memory.write8(0xB800, 4000, 0x5A);  // the byte after the screen
  rig.screen.set_attr(0x71);
  for (int r = 1; r <= 25; ++r) rig.screen.put_chars(1, r, 'x', 80);
  rig.screen.open_window(70, 20, 20, 10, 0x70);  // clamped: columns 70..79, rows 20..24
  rig.screen.draw_shadow();
  // Of the two shadow columns, 80 and 81, just the first is on the screen, and row 25 is the last
  // one left for the part below.
  EXPECT_EQ(rig.cell(80, 21), 0x0100 | 'x');
  EXPECT_EQ(rig.cell(80, 20), 0x7100 | 'x');
  EXPECT_EQ(rig.cell(72, 25), 0x0100 | 'x');
  EXPECT_EQ(rig.cell(71, 25), 0x7100 | 'x');
  EXPECT_EQ(rig.machine.memory.read8(0xB800, 4000), 0x5A);
  EXPECT_EQ(rig.cell(1, 1), 0x7100 | 'x');  // no wrap to the other side
}

TEST(ScreenRuns, PutCharsIsCutAt80AndClippedOnlyToTheScreen) {
  ScreenRig rig;
  rig.screen.open_window(11, 3, 5, 3, 0x07);
  rig.screen.set_attr(0x4E);
  rig.screen.put_chars(1, 1, '*', 200);  // 80 cells from column 11 of row 3, cut at the edge
  EXPECT_EQ(rig.cell(11, 3), 0x4E2A);
  EXPECT_EQ(rig.cell(80, 3), 0x4E2A);
  EXPECT_EQ(rig.cell(1, 4), 0x0720);  // nothing wraps to the next row
  // Column -20 of a window starting at 11 is absolute column -10, and 25 cells from there end at
  // 14. The cells left of column 1 still use up the count.
  rig.screen.put_chars(-20, 2, '#', 25);  // starts off screen to the left
  EXPECT_EQ(rig.cell(1, 4), 0x4E23);
  EXPECT_EQ(rig.cell(14, 4), 0x4E23);  // absolute columns -10..14
  EXPECT_EQ(rig.cell(15, 4), 0x0720);
  // Row 30 of this window is screen row 32.
  rig.screen.put_chars(1, 30, '!', 5);  // below the screen: nothing
  rig.screen.put_chars(1, 1, '-', 0);
  EXPECT_EQ(rig.cell(11, 3), 0x4E2A);
}

TEST(ScreenCells, ReadAndWriteAreClippedToTheScreen) {
  ScreenRig rig;
  std::vector<Cell> buffer(6, 0x1F41);
  // The corners are absolute and inclusive. The request is 3 x 3, more than the six cells in the
  // buffer, so the write stays within it because clipping comes first.
  rig.screen.write_cells(79, 24, 81, 26, buffer.data());  // clipped to 79..80, 24..25: 2 x 2
  EXPECT_EQ(rig.cell(79, 24), 0x1F41);
  EXPECT_EQ(rig.cell(80, 25), 0x1F41);
  std::vector<Cell> back(6, 0);
  rig.screen.read_cells(79, 24, 90, 30, back.data());
  // The cells arrive packed by the clipped width, two per row, so the bottom right one is at index
  // 3 and not at an index computed from the requested 12 columns.
  EXPECT_EQ(back[0], 0x1F41);
  EXPECT_EQ(back[3], 0x1F41);
  EXPECT_EQ(back[4], 0);  // only four cells transferred
  rig.screen.write_cells(5, 5, 4, 5, buffer.data());  // no columns
  EXPECT_EQ(rig.cell(5, 5), 0x0720);
  rig.screen.write_cells(0, 0, 2, 1, buffer.data());  // clipped to 1..2 on row 1
  EXPECT_EQ(rig.cell(1, 1), 0x1F41);
  EXPECT_EQ(rig.cell(2, 1), 0x1F41);
  EXPECT_EQ(rig.cell(3, 1), 0x0720);
}

TEST(ScreenTeletype, EightyCharactersOnTheLastRowScrollAtOnce) {
  ScreenRig rig;
  rig.screen.put_chars(1, 1, 'T', 80);
  rig.screen.put_chars(1, 2, 'S', 80);
  rig.screen.move_cursor(1, 25);
  // The cursor wraps as soon as the 80th character is written, not when the next one arrives. On
  // the last row that scrolls at once: the x row ends up on row 24 and the S row on row 1.
  rig.screen.write_text(std::string(80, 'x'));
  EXPECT_EQ(rig.screen.cursor_column(), 1);
  EXPECT_EQ(rig.screen.cursor_row(), 25);
  EXPECT_EQ(rig.machine.cursor_position(0), 24 << 8);
  EXPECT_EQ(rig.text(1, 24, 80), std::string(80, 'x'));
  EXPECT_EQ(rig.cell(1, 25), 0x0720);
  EXPECT_EQ(rig.ch(1, 1), 'S');
}

TEST(ScreenTeletype, NewlineWrapAndControlGlyphsInAWindow) {
  ScreenRig rig;
  rig.screen.open_window(10, 5, 4, 2, 0x1F);
  // "ab" has already scrolled away by the time "g" is written, because filling the last cell of
  // row 2 moves everything up.
  rig.screen.write_text("ab\ncdefg");  // "cdef" fills row 2, "g" scrolls
  EXPECT_EQ(rig.text(10, 5, 4), "cdef");
  EXPECT_EQ(rig.text(10, 6, 4), "g   ");
  EXPECT_EQ(rig.attr(10, 6), 0x1F);
  EXPECT_EQ(rig.screen.cursor_column(), 2);
  EXPECT_EQ(rig.screen.cursor_row(), 2);
  EXPECT_EQ(rig.cell(9, 5), 0x0720);  // nothing outside the window
  EXPECT_EQ(rig.cell(14, 5), 0x0720);
  // A carriage return is drawn as a glyph at the cursor, here window column 2, and does not move
  // back to column 1.
  rig.screen.write_text("\r");
  EXPECT_EQ(rig.ch(11, 6), '\r');
}

TEST(ScreenTeletype, WriteFormatIsCutAt199Characters) {
  ScreenRig rig;
  // The cut applies to the finished text, so the "|42" behind the 250 letters is lost. 199 is 80 +
  // 80 + 39, which leaves the cursor at column 40.
  rig.screen.write_format("%s|%d", std::string(250, 'z').c_str(), 42);
  // 199 characters from (1, 1): rows 1 and 2 full, 39 on row 3.
  EXPECT_EQ(rig.ch(39, 3), 'z');
  EXPECT_EQ(rig.cell(40, 3), 0x0720);
  EXPECT_EQ(rig.screen.cursor_column(), 40);
  EXPECT_EQ(rig.screen.cursor_row(), 3);
}

TEST(ScreenTeletype, ConsoleTextUntilTheFirstOtherDrawing) {
  ScreenRig rig;
  EXPECT_TRUE(rig.screen.console_mode());
  rig.screen.write_format("Usage: %d\n", 7);
  // The first drawing other than text output ends console mode for good as far as this test goes:
  // "later" no longer reaches the console.
  rig.screen.put_chars(1, 10, '-', 3);
  EXPECT_FALSE(rig.screen.console_mode());
  rig.screen.write_text("later");
  EXPECT_EQ(rig.front.console(), "Usage: 7\n");
}

TEST(ScreenCursor, MoveOutsideTheWindowIsIgnored) {
  struct Case {
    int column, row;
    bool moves;
  };
  const Case cases[] = {{1, 1, true}, {6, 3, true}, {0, 1, false}, {7, 1, false},
                        {1, 0, false}, {1, 4, false}, {-1, -1, false}};
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.screen.open_window(20, 10, 6, 3, 0x07);
    // Starting at 2, 2 tells an ignored move apart from one that was clamped to 1, 1.
    rig.screen.move_cursor(2, 2);
    rig.screen.move_cursor(c.column, c.row);
    const int col = c.moves ? c.column : 2, row = c.moves ? c.row : 2;
    EXPECT_EQ(rig.screen.cursor_column(), col);
    EXPECT_EQ(rig.screen.cursor_row(), row);
    // Window column 1 is screen column 20, which is 19 when counted from zero; rows work the same
    // way from 10.
    EXPECT_EQ(rig.machine.cursor_position(0), ((9 + row - 1) << 8) | (19 + col - 1));
  }
}

TEST(ScreenScroll, ScrollAndClearStayInsideTheWindow) {
  ScreenRig rig;
  rig.screen.open_window(5, 5, 3, 3, 0x17);
  rig.screen.write_text("abcdefghi");  // fills and scrolls once: "def" "ghi" ""
  // The attribute now differs from the window's 0x17, which shows that scrolling and clearing fill
  // with the current attribute.
  rig.screen.set_attr(0x20);
  rig.screen.scroll_window();
  EXPECT_EQ(rig.text(5, 5, 3), "ghi");
  EXPECT_EQ(rig.cell(5, 7), 0x2020);
  EXPECT_EQ(rig.cell(8, 5), 0x0720);
  rig.screen.clear_window();
  EXPECT_EQ(rig.cell(5, 5), 0x2020);
  EXPECT_EQ(rig.cell(7, 7), 0x2020);
  EXPECT_EQ(rig.cell(8, 7), 0x0720);
  // Clearing also sends the cursor home to the window's first cell, screen column 5 and row 5.
  EXPECT_EQ(rig.machine.cursor_position(0), (4 << 8) | 4);
}

}  // namespace
}  // namespace dosinst::test

namespace dosinst::test {
namespace {

// Long work without waits (a copy with its progress window) must still
// reach a terminal: every drawing tells the front end, console text does
// not (the terminal takes the screen only at the first real drawing).
TEST(ScreenFrontEnd, DrawingIsReportedConsoleTextIsNot) {
  // Counts the drawing reports and otherwise behaves like the scripted front end.
  struct CountingFrontEnd : ScriptedFrontEnd {
    int drawn = 0;
    void screen_drawn(Machine&) override { ++drawn; }
  };
  ScreenRig rig;
  CountingFrontEnd front;
  rig.machine.set_front_end(&front);
  rig.screen.write_text("Aufruf: INSTALL\n");
  EXPECT_EQ(front.drawn, 0);
  rig.screen.put_chars(1, 1, 'x', 5);
  // One call gives one report, however many cells it writes.
  EXPECT_EQ(front.drawn, 1);
  const int before = front.drawn;
  rig.screen.open_window(10, 5, 20, 5, 0x1F);
  EXPECT_GT(front.drawn, before);
  // The counting front end was declared after the rig and is destroyed before it, so the machine
  // gets the rig's own one back first.
  rig.machine.set_front_end(&rig.front);
}

}  // namespace
}  // namespace dosinst::test
