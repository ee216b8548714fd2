/*
 * Checks the copy progress window in two ways: the figures computed from bytes done and total, and
 * the cells the window really puts on the emulated screen. The fixture builds a machine and a Run,
 * initialises the screen and reads characters and attributes back cell by cell. The tests then
 * open a window, feed it byte counts and look at the text, the bar colours and the window depth.
 */
#include "files/progress_window.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "platform/machine.h"
#include "screen/screen.h"
#include "startup/run.h"

namespace dosinst {
namespace {

TEST(ProgressFigures, PercentAndBarCells) {
  struct Case { uint32_t done, total; int32_t percent; int filled; };
  // Both figures are rounded down: 4096 of 10000 is 40.96 percent and 19.66 of 48 cells, so 40 and
  // 19. A total of 0 gives 0 and must not divide. In the last row, 268435456 * 48 is a multiple of
  // 2^32, so a 32-bit product would wrap to 0 and show an empty bar for a finished copy.
  const Case cases[] = {
      {4096, 10000, 40, 19},  {8192, 10000, 81, 39}, {10000, 10000, 100, 48},
      {0, 0, 0, 0},           {1, 3, 33, 16},        {0, 5, 0, 0},
      // Large files: a 32-bit product would overflow here.
      {0x80000000u, 0xFFFFFFFFu, 50, 24}, {268435456u, 268435456u, 100, 48},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressWindow::percent_of(c.done, c.total), c.percent) << c.done << "/" << c.total;
    EXPECT_EQ(ProgressWindow::filled_cells(c.done, c.total), c.filled) << c.done << "/" << c.total;
  }
}

class ProgressScreen : public ::testing::Test {
 protected:
  // The screen has to be initialised before a test opens a window or reads a cell.
  ProgressScreen() : run(machine, command_table()) { run.screen.screen_init(); }
  // Character and attribute of a screen cell (1-based column and row).
  uint8_t ch(int col, int row) const { return cell(col, row) & 0xFF; }
  uint8_t attr(int col, int row) const { return static_cast<uint8_t>(cell(col, row) >> 8); }
  std::string text(int col, int row, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(ch(col + i, row)));
    return s;
  }
  // The bar fills columns 17 to 64 of row 14 with character 177 for done and open cells alike;
  // only the attribute tells them apart, so the cells are counted by colour.
  int bar_cells_in(uint8_t a) const {
    int n = 0;
    for (int col = 17; col < 17 + 48; ++col)
      if (ch(col, 14) == 177 && attr(col, 14) == a) ++n;
    return n;
  }
  // Must stay declared before run, whose constructor takes it: members are built in the order of
  // their declaration.
  Machine machine;
  dosinst::Run run;

 private:
  uint16_t cell(int col, int row) const {
    Cell c = 0;
    run.screen.read_cells(col, row, col, row, &c);
    return c;
  }
};

TEST_F(ProgressScreen, LayoutAndUpdatesOfATenThousandByteCopy) {
  // Taken before the window opens, so the checks do not depend on how many windows screen_init
  // leaves.
  const int depth = run.screen.window_depth();
  ProgressWindow w(run.screen, " Kopieren ", "A:\\README.TXT", "C:\\DEST\\README.TXT");
  const Screen& s = run.screen;
  EXPECT_EQ(s.window_depth(), depth + 1);
  EXPECT_EQ(s.cursor_shape(), 0x2020);
  EXPECT_EQ(text(17, 11, 3), "von");
  EXPECT_EQ(text(17, 12, 4), "nach");
  // The blank expected behind the name shows that the field ends there.
  EXPECT_EQ(text(22, 11, 14), "A:\\README.TXT ");
  EXPECT_EQ(text(22, 12, 20), "C:\\DEST\\README.TXT  ");
  EXPECT_EQ(ch(15, 9), 0xDA);   // single-line frame corner
  EXPECT_EQ(ch(66, 17), 0xD9);
  EXPECT_NE(text(15, 9, 52).find(" Kopieren "), std::string::npos);
  EXPECT_NE(text(26, 15, 30).find("000% fertig"), std::string::npos);
  EXPECT_EQ(bar_cells_in(s.colour_of(24)), 48);

  const struct { uint32_t done; const char* percent; int filled; } steps[] = {
      {4096, "040% fertig", 19}, {8192, "081% fertig", 39}, {10000, "100% fertig", 48}};
  for (const auto& step : steps) {
    w.update(step.done, 10000);
    EXPECT_NE(text(26, 15, 30).find(step.percent), std::string::npos) << step.done;
    EXPECT_EQ(bar_cells_in(s.colour_of(23)), step.filled) << step.done;
    // Done and open cells must add up to 48, so after 4096 bytes 19 cells have changed colour and
    // 29 have not.
    EXPECT_EQ(bar_cells_in(s.colour_of(24)), 48 - step.filled) << step.done;
  }
  w.close();
  EXPECT_EQ(s.window_depth(), depth);
  // The window must vanish from the screen too, not just from the window count.
  EXPECT_NE(text(17, 11, 3), "von");
}

TEST_F(ProgressScreen, LongNamesAreCutTo42Characters) {
  const std::string from = "C:\\" + std::string(60, 'X');
  ProgressWindow w(run.screen, " Kopieren ", from, "");
  // The name has 63 characters; the field runs from column 22 to 63, and column 64 must stay
  // blank.
  EXPECT_EQ(text(22, 11, 42), from.substr(0, 42));
  EXPECT_EQ(ch(64, 11), ' ');
}

}  // namespace
}  // namespace dosinst
