// The msg box, the background screen, echo windows and waitkey, run
// headless end to end through the host entry.
#include <gtest/gtest.h>

#include "dialogs/screen_text.h"
#include "support/headless_run.h"

namespace dosinst::test {
namespace {

// Two options; each label writes which one ran and waits, so the last
// snapshot shows the choice.
// The text rows inside a framed box on an otherwise empty screen: each
// row between the frame lines without the frame and the blanks around it.
std::vector<std::string> box_text_rows(const std::vector<std::string>& screen) {
  std::vector<std::string> rows;
  for (const std::string& row : screen) {
    if (row.find("╔") != std::string::npos || row.find("╚") != std::string::npos) continue;
    std::string inner = row;
    for (const std::string frame : {"║", "▄", "▀"}) {
      for (size_t at; (at = inner.find(frame)) != std::string::npos;) inner.erase(at, frame.size());
    }
    const size_t first = inner.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    rows.push_back(inner.substr(first, inner.find_last_not_of(' ') - first + 1));
  }
  return rows;
}

const std::string TWO_OPTIONS =
    "msg \" Titel \" \"Hallo Welt\" msgopt \"O\" \" ~O~K \" ok \"E\" \" ~E~nde \" ende endmsg\n"
    ":ok\n"
    "echo \"chose-ok\"\n"
    "waitkey\n"
    "quit\n"
    ":ende\n"
    "echo \"chose-ende\"\n"
    "waitkey\n"
    "quit\n";

TEST(Msg, BoxLayoutWithTitleTextAndTwoButtons) {
  const RunResult r = run_script(TWO_OPTIONS, "snap \"O\" Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.screens.size(), 2u);
  const auto& box = r.screens.front();
  // Width: button row 2 x (6 + 2) - 1 = 15, plus the frame's blank
  // columns: 17 inside, 19 with the frame, from column 31; 7 rows from 10.
  EXPECT_EQ(columns(row_of(box, 10), 31, 19), "╔═════ Titel ═════╗");
  EXPECT_EQ(columns(row_of(box, 11), 31, 19), "║                 ║");
  EXPECT_EQ(columns(row_of(box, 12), 31, 19), "║   Hallo Welt    ║");
  EXPECT_EQ(columns(row_of(box, 13), 31, 19), "║                 ║");
  EXPECT_EQ(columns(row_of(box, 14), 31, 19), "║   OK  ▄  Ende ▄ ║");
  EXPECT_EQ(columns(row_of(box, 15), 31, 19), "║  ▀▀▀▀▀▀  ▀▀▀▀▀▀ ║");
  EXPECT_EQ(columns(row_of(box, 16), 31, 19), "╚═════════════════╝");
  EXPECT_EQ(columns(row_of(box, 9), 31, 19), std::string(19, ' '));
}

TEST(Msg, ButtonChosenByKeyFocusOrMouse) {
  struct Case {
    const char* keys;
    const char* chosen;
  };
  const Case cases[] = {
      {"\"O\"", "chose-ok"},
      {"\"E\"", "chose-ende"},
      {"Enter", "chose-ok"},
      {"Space", "chose-ok"},
      {"Tab Enter", "chose-ende"},
      {"Down Space", "chose-ende"},
      {"Right Right Enter", "chose-ok"},   // the focus wraps round
      {"Left Enter", "chose-ende"},        // and backwards
      {"BackTab Enter", "chose-ende"},
      {"Esc \"E\"", "chose-ende"},         // Esc does nothing in a box with buttons
      {"\"e\" \"o\" \"E\"", "chose-ende"}, // keys compare exactly
      // A dialog ended by the mouse leaves the empty-poll count of the
      // headless keyboard high, so the next dialog's discarding of keys
      // typed ahead takes the entry after the click: "x" is that key.
      {"click 43 14 \"x\"", "chose-ende"},
      {"click 35 14 \"x\"", "chose-ok"},
      {"click 40 12 \"O\"", "chose-ok"},   // a click off the buttons chooses nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult r = run_script(TWO_OPTIONS, std::string(c.keys) + " Enter");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string other = std::string(c.chosen) == "chose-ok" ? "chose-ende" : "chose-ok";
    EXPECT_TRUE(screen_contains(r.last_screen(), c.chosen));
    EXPECT_FALSE(screen_contains(r.last_screen(), other));
  }
}

TEST(Msg, LowerCaseOnlyKeyIsNotChosenByShiftedLetter) {
  // With no key left the run ends as an exhausted key script (3): the box
  // is still waiting.
  const RunResult r = run_script(TWO_OPTIONS, "\"o\" \"e\"");
  EXPECT_EQ(r.exit_code, 3);
}

TEST(Msg, OptionWithoutHotKeyIsChosenByEnter) {
  const std::string script =
      "msg \" T \" \"x\" msgopt \"\" \" Leer \" leer \"ab\" \" Zwei \" zwei endmsg\n"
      ":leer\necho \"chose-leer\"\nwaitkey\nquit\n"
      ":zwei\necho \"chose-zwei\"\nwaitkey\nquit\n";
  const RunResult r = run_script(script, "\"a\" \"b\" Tab Enter Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.last_screen(), "chose-zwei"));
}

TEST(Msg, MissingLabelOfChosenOptionEndsWithTwenty) {
  const std::string script =
      "msg \" T \" \"x\" msgopt \"O\" \" OK \" ok \"X\" \" X \" fehltHier endmsg\n"
      "quit\n:ok\nquit\n";
  const RunResult r = run_script(script, "\"X\" Enter");
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_NE(r.err.find("RUNTIME: label fehltHier not found"), std::string::npos) << r.err;
}

TEST(Msg, ButtonTextAndLabelAreCutToTwenty) {
  const std::string script =
      "msg \" T \" \"x\" msgopt \"L\" \"ABCDEFGHIJKLMNOPQRSTUVWXY\" abcdefghijklmnopqrstuvwxy endmsg\n"
      "quit\n"
      ":abcdefghijklmnopqrst\necho \"found-by-twenty\"\nwaitkey\nquit\n";
  const RunResult r = run_script(script, "snap \"L\" Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.screens.front(), "ABCDEFGHIJKLMNOPQRST"));
  EXPECT_FALSE(screen_contains(r.screens.front(), "ABCDEFGHIJKLMNOPQRSTU"));
  EXPECT_TRUE(screen_contains(r.last_screen(), "found-by-twenty"));
}

TEST(Msg, BlockErrors) {
  struct Case {
    const char* script;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"msg \" T \" \"x\"\nquit\n", 10, "RUNTIME: endmsg expected"},
      {"msg \" T \" msgopt \"a\" \"b\" ok msgopt \"c\" \"d\" ok endmsg\n:ok\nquit\n", 10,
       "RUNTIME: endmsg expected"},
      {"msg \" T \" msgopt \"a\" \"b\" \"c\" endmsg\nquit\n", 20, "RUNTIME: ident expected"},
      // A ninth option has no room.
      {"msg \" T \" msgopt \"1\" \"1\" l \"2\" \"2\" l \"3\" \"3\" l \"4\" \"4\" l \"5\" \"5\" l \"6\" \"6\" l"
       " \"7\" \"7\" l \"8\" \"8\" l \"9\" \"9\" l endmsg\n:l\nquit\n",
       10, "RUNTIME: endmsg expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult r = run_script(c.script, "Enter");
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(Msg, EightOptionsAreAccepted) {
  const RunResult r = run_script(
      "msg \" T \" msgopt \"1\" \"1\" l \"2\" \"2\" l \"3\" \"3\" l \"4\" \"4\" l \"5\" \"5\" l \"6\" \"6\" l"
      " \"7\" \"7\" l \"8\" \"8\" acht endmsg\n:l\nquit\n:acht\necho \"acht\"\nwaitkey\nquit\n",
      "\"8\" Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.last_screen(), "acht"));
}

TEST(Msg, TextsAreJoinedBarsBreakLinesPercentSigns) {
  struct Case {
    const char* texts;
    std::vector<std::string> lines;  // the box's text rows, in order
  };
  const Case cases[] = {
      {"\"eins|\" \"zwei\"", {"eins", "zwei"}},
      {"\"eins\" \"zwei\"", {"einszwei"}},
      {"\"a|b|c\"", {"a", "b", "c"}},
      {"\"100%% fertig\"", {"100% fertig"}},
      {"\"50%d %s\"", {"50%d %s"}},  // no arguments: conversions stand as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts);
    const RunResult r = run_script(std::string("msg \" Titel \" ") + c.texts + " endmsg\nquit\n", "snap Esc");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(box_text_rows(r.screens.front()), c.lines);
  }
}

TEST(Msg, BoxWithoutOptionsHasCloseBoxAndGoesOnAfterEsc) {
  const RunResult r = run_script("msg \" Hilfe \" endmsg\necho \"weiter\"\nwaitkey\nquit\n",
                                 "snap Enter Space snap Esc Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.screens.size(), 3u);
  EXPECT_TRUE(screen_contains(r.screens[0], "[■]"));
  EXPECT_TRUE(screen_contains(r.screens[1], "[■]"));  // Enter and Space do nothing
  EXPECT_FALSE(screen_contains(r.screens[1], "weiter"));
  EXPECT_TRUE(screen_contains(r.last_screen(), "weiter"));
}

TEST(Msg, CloseBoxClickEndsBoxWithoutOptions) {
  // " Hilfe " alone: 9 wide inside the frame, 11 with it, from column 35;
  // the close box covers the title's first columns.
  const RunResult r = run_script("msg \" Hilfe \" endmsg\necho \"weiter\"\nwaitkey\nquit\n", "snap click 38 11 \"x\" Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(columns(row_of(r.screens.front(), 11), 35, 11), "╔[■]ilfe ═╗");
  EXPECT_TRUE(screen_contains(r.last_screen(), "weiter"));
}

TEST(Back, DrawsTitleVersionFillAndBottomLine) {
  const RunResult r = run_script("back \"Installation ~X~\" \"V1.0\" \"Unten\"\nwaitkey\nquit\n", "snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto& s = r.screens.front();
  EXPECT_EQ(columns(row_of(s, 1), 1, 16), "Installation X  ");  // "~" is not drawn
  EXPECT_EQ(columns(row_of(s, 1), 70, 11), "│      V1.0");
  std::string fill;
  for (int i = 0; i < 80; ++i) fill += "░";
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(columns(row_of(s, row), 1, 80), fill) << row;
  // The waitkey line covers row 25 while it waits.
  EXPECT_NE(row_of(s, 25).find("Bitte eine Taste drücken oder Mausclick"), std::string::npos);
}

TEST(Back, BottomLineIsCentred) {
  const RunResult r = run_script("back \"T\" \"V\" \"Unten\"\nmsg \" x \" endmsg\nquit\n", "snap Esc");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(columns(row_of(r.screens.front(), 25), 36, 9), "  Unten  ");
}

TEST(Back, QuitClearsScreenEvenWithWindowOpen) {
  const RunResult r = run_script("back \"T\" \"V\" \"U\"\nechowin 10 5 20 5\necho \"drin\"\nquit\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(columns(row_of(r.last_screen(), row), 1, 80), std::string(80, ' ')) << row;
}

TEST(Back, WithoutBackTheScreenStaysAsLeft) {
  const RunResult r = run_script("echowin 10 5 20 5\necho \"drin\"\nquit\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.last_screen(), "drin"));
}

TEST(EchoWindow, FrameWrapAndScroll) {
  // Inner area 5 x 3 at column 10, row 5; the frame around it.
  const std::string script =
      "echowin 10 5 5 3\n"
      "echo \"abcdefg\"\nwaitkey\n"
      "echo \"hi\"\necho \"jk\"\nwaitkey\n"
      "echooff\nwaitkey\nquit\n";
  const RunResult r = run_script(script, "snap Enter snap Enter snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.screens.size(), 3u);
  const auto& first = r.screens[0];
  EXPECT_EQ(columns(row_of(first, 4), 9, 7), "┌─────┐");
  EXPECT_EQ(columns(row_of(first, 5), 9, 7), "│abcde│");
  EXPECT_EQ(columns(row_of(first, 6), 9, 7), "│fg   │");
  EXPECT_EQ(columns(row_of(first, 7), 9, 7), "│     │");
  EXPECT_EQ(columns(row_of(first, 8), 9, 7), "└─────┘");
  const auto& scrolled = r.screens[1];
  EXPECT_EQ(columns(row_of(scrolled, 5), 10, 5), "hi   ");
  EXPECT_EQ(columns(row_of(scrolled, 6), 10, 5), "jk   ");
  EXPECT_EQ(columns(row_of(scrolled, 7), 10, 5), "     ");
  EXPECT_FALSE(screen_contains(r.screens[2], "jk"));  // echooff restored what was under it
  EXPECT_FALSE(screen_contains(r.screens[2], "┌"));
}

TEST(EchoWindow, TextAsWideAsWindowLeavesEmptyRow) {
  const RunResult r = run_script("echowin 10 5 5 4\necho \"12345\"\necho \"z\"\nwaitkey\nquit\n", "snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto& s = r.screens.front();
  EXPECT_EQ(columns(row_of(s, 5), 10, 5), "12345");
  EXPECT_EQ(columns(row_of(s, 6), 10, 5), "     ");
  EXPECT_EQ(columns(row_of(s, 7), 10, 5), "z    ");
  EXPECT_EQ(columns(row_of(s, 8), 10, 5), "     ");
}

TEST(EchoWindow, SecondEchowinIsIgnoredAndEchooffWithoutWindowDoesNothing) {
  const std::string script =
      "echooff\n"
      "echowin 10 5 5 3\necho \"a\"\n"
      "echowin 40 10 20 5\necho \"b\"\n"  // numbers read, window kept
      "waitkey\nechooff\necho \"after\"\nwaitkey\nquit\n";
  const RunResult r = run_script(script, "snap Enter snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto& s = r.screens[0];
  EXPECT_EQ(columns(row_of(s, 5), 10, 5), "a    ");
  EXPECT_EQ(columns(row_of(s, 6), 10, 5), "b    ");
  EXPECT_FALSE(screen_contains(s, "┌────────────────────┐"));
  EXPECT_TRUE(screen_contains(r.screens[1], "after"));
}

TEST(Waitkey, EndsOnKeyOrClickAndRemovesPrompt) {
  struct Case {
    const char* keys;
  };
  const Case cases[] = {{"\"x\""}, {"Enter"}, {"F2"}, {"click 5 5 \"x\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult r = run_script("echo \"vorher\"\nwaitkey\necho \"nachher\"\nmsg \" m \" endmsg\nquit\n",
                                   std::string("snap ") + c.keys + " snap Esc");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GE(r.screens.size(), 2u);
    EXPECT_EQ(columns(row_of(r.screens[0], 25), 21, 39), "Bitte eine Taste drücken oder Mausclick");
    EXPECT_TRUE(screen_contains(r.screens[1], "nachher"));
    EXPECT_FALSE(screen_contains(r.screens[1], "Bitte eine Taste"));
  }
}

TEST(Waitkey, F1RunsHelpLabelAndWaitGoesOn) {
  const std::string script =
      "sethelp \"hilfe\"\n"
      "waitkey\necho \"nach waitkey\"\nmsg \" m \" endmsg\nquit\n"
      ":hilfe\nmsg \" Hilfe \" \"Hilfetext\" endmsg\nreturn\n";
  // The second F1 falls inside the help label's own box and does nothing:
  // one Esc closes the box and waitkey is waiting again.
  const RunResult r = run_script(script, "F1 F1 snap Esc snap \"x\" snap Esc");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.screens.size(), 3u);
  EXPECT_TRUE(screen_contains(r.screens[0], "Hilfetext"));
  EXPECT_TRUE(screen_contains(r.screens[0], "Bitte eine Taste"));
  EXPECT_FALSE(screen_contains(r.screens[1], "Hilfetext"));
  EXPECT_TRUE(screen_contains(r.screens[1], "Bitte eine Taste"));
  EXPECT_FALSE(screen_contains(r.screens[1], "nach waitkey"));
  EXPECT_TRUE(screen_contains(r.screens[2], "nach waitkey"));
}

}  // namespace
}  // namespace dosinst::test
