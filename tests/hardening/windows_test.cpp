// The window stack holds four windows. A script reaches four through an
// echo window, a message box, the help label and a hot-key label; asking
// the screen for a fifth ends the run with its fatal error.
#include <gtest/gtest.h>

#include <climits>

#include "interpreter/harness.h"
#include "support/headless_run.h"

namespace dosinst::test {
namespace {

bool has(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

const char* const FOUR_WINDOWS =
    "echowin 2 2 30 3\n"
    "echo \"eins\"\n"
    "sethelp \"hilfe\"\n"
    "hotkey 60 0 \"heiss\"\n"
    // Each box narrower than the one below, so that all four texts show.
    "msg \"Zwei\" \"zweites Fenster ----------------------------------------\" endmsg\n"
    "echo \"danach\"\n"
    "quit\n"
    ":hilfe\n"
    "msg \"Drei\" \"drittes Fenster --------------------\" endmsg\n"
    "return\n"
    ":heiss\n"
    "msg \"Vier\" \"viertes Fenster\" endmsg\n"
    "return\n";

TEST(Windows, FourOpenAtOnceAndClosedInTurn) {
  const RunResult r = run_script(FOUR_WINDOWS, "F1 F2 snap Esc snap Esc Esc");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.screens.size(), 3u);
  for (const char* text : {"eins", "zweites", "drittes", "viertes Fenster"})
    EXPECT_TRUE(has(r.screens[0], text)) << text;
  EXPECT_FALSE(has(r.screens[1], "viertes Fenster"));
  EXPECT_TRUE(has(r.screens[1], "drittes Fenster"));
  EXPECT_TRUE(has(r.screens[1], "zweites"));
  EXPECT_FALSE(has(r.last_screen(), "zweites"));
  EXPECT_TRUE(has(r.last_screen(), "danach"));
}

TEST(Windows, AFifthEndsTheRunWithItsError) {
  Harness h;
  h.load("quit\nquit\n");
  for (int i = 0; i < 4; ++i) h.run.screen.open_window(1 + i, 1 + i, 20, 5, 0x1F);
  ASSERT_EQ(h.run.screen.window_depth(), 4);
  int code = -1;
  try {
    h.run.screen.open_window(10, 10, 20, 5, 0x1F);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 20);
  EXPECT_EQ(h.error_line, "dosinst: N\xC3\xA4he Zeile 1: RUNTIME: too many windows");
  // The error's own box was shown above the four and closed again.
  EXPECT_EQ(h.run.screen.window_depth(), 4);
}

TEST(Windows, OpenedWithNumbersBeyond16BitsStaysOnTheScreen) {
  Harness h;
  h.load("quit\n");
  struct Box {
    int x, y, width, height;
  };
  const Box boxes[] = {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                       {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
                       {1, 1, INT32_MAX, INT32_MAX},
                       {INT32_MAX - 1, 3, 2, INT32_MAX}};
  for (const Box& b : boxes) {
    h.run.screen.open_window(b.x, b.y, b.width, b.height, 0x1F);
    EXPECT_EQ(h.run.screen.window_depth(), 1);
    h.run.screen.put_chars(1, 1, 'x', 80);
    h.run.screen.close_window();
  }
  EXPECT_EQ(h.run.screen.window_depth(), 0);
}

}  // namespace
}  // namespace dosinst::test
