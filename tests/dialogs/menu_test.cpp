// The menu command and the help key and hot keys acting inside dialogs,
// run headless end to end.
#include <gtest/gtest.h>

#include <sstream>

#include "dialogs/screen_text.h"
#include "platform/machine.h"
#include "screen/dialog.h"
#include "screen/screen.h"
#include "support/headless_run.h"

namespace dosinst::test {
namespace {

// The colour table's attribute of a UI element on a colour screen.
uint8_t colour(int element) {
  Machine m;
  ItemLevels levels;
  Screen s(m, levels);
  s.set_colour(true);
  return s.colour_of(element);
}

// The attribute of a cell (1-based) in snapshot `index` of a run with
// --screen-attrs: every row line is followed by its attributes in hex, and
// each snapshot ends with a form feed line and a cursor line.
int attr_at(const RunResult& r, size_t index, int column, int row) {
  std::vector<std::string> lines;
  std::istringstream in(r.snapshot_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const size_t at = index * 52 + static_cast<size_t>(2 * (row - 1) + 1);
  if (at >= lines.size()) return -1;
  return std::stoi(lines[at].substr(static_cast<size_t>(2 * (column - 1)), 2), nullptr, 16);
}

// Three entries (" Menü " title); every label notes that it ran and
// returns to the command after the menu.
const std::string MENU =
    "menu \" Men\x81 \" \"a\" \"~A~lpha\" alpha \"b\" \"~B~eta\" beta \"\x84\" \"\x8Etsch\" aetsch endmenu\n"
    "echo \"nach menu\"\nwaitkey\nquit\n"
    ":alpha\necho \"ran-alpha\"\nreturn\n"
    ":beta\necho \"ran-beta\"\nreturn\n"
    ":aetsch\necho \"ran-aetsch\"\nreturn\n";

TEST(Menu, LayoutCentredWithTitleAndEntries) {
  const RunResult r = run_script(MENU, "snap Enter Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto& s = r.screens.front();
  // W = 7 ("~A~lpha"), three rows: window (78 - 7) / 2 = 35, row 11, 11 x 5.
  EXPECT_EQ(columns(row_of(s, 11), 35, 11), "╔═ Menü ══╗");
  EXPECT_EQ(columns(row_of(s, 12), 35, 11), "║ Alpha   ║");
  EXPECT_EQ(columns(row_of(s, 13), 35, 11), "║ Beta    ║");
  EXPECT_EQ(columns(row_of(s, 14), 35, 11), "║ Ätsch   ║");
  EXPECT_EQ(columns(row_of(s, 15), 35, 11), "╚═════════╝");
}

TEST(Menu, ChoiceByLetterArrowsFocusOrMouse) {
  struct Case {
    const char* keys;
    const char* ran;
  };
  const Case cases[] = {
      {"Enter", "ran-alpha"},
      {"\"a\"", "ran-alpha"},
      {"\"A\"", "ran-alpha"},  // letters a-z compare without case
      {"\"B\"", "ran-beta"},
      {"Down Enter", "ran-beta"},
      {"Down Down Space", "ran-aetsch"},
      {"Up Enter", "ran-aetsch"},  // the focus wraps round
      {"Tab Tab Tab Enter", "ran-alpha"},
      {"BackTab Enter", "ran-aetsch"},
      {"\"\xC3\xA4\"", "ran-aetsch"},                      // "ä" exactly
      {"\"\xC3\x84\" Esc \"x\" Down Enter", "ran-beta"},  // "Ä", Esc and other keys do nothing
      {"click 38 13 \"x\"", "ran-beta"},
      {"click 38 14 \"x\"", "ran-aetsch"},
  };
  const char* all[] = {"ran-alpha", "ran-beta", "ran-aetsch"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult r = run_script(MENU, std::string(c.keys) + " Enter");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* label : all)
      EXPECT_EQ(screen_contains(r.last_screen(), label), std::string(label) == c.ran) << label;
    EXPECT_TRUE(screen_contains(r.last_screen(), "nach menu"));
  }
}

TEST(Menu, FocusedEntryColours) {
  const RunResult r = run_script(MENU, "Down snap Enter Enter", {"--screen-attrs"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(attr_at(r, 0, 37, 12), colour(31));  // "A" highlighted, normal
  EXPECT_EQ(attr_at(r, 0, 38, 12), colour(30));
  EXPECT_EQ(attr_at(r, 0, 37, 13), colour(34));  // "B" highlighted, focused
  EXPECT_EQ(attr_at(r, 0, 38, 13), colour(33));
  EXPECT_EQ(attr_at(r, 0, 43, 13), colour(33));  // the fill of the focused row
  EXPECT_EQ(attr_at(r, 0, 35, 11), colour(28));  // frame
  EXPECT_EQ(attr_at(r, 0, 37, 11), colour(29));  // title
}

TEST(Menu, TitleWiderThanEntriesSetsWidth) {
  const RunResult r = run_script("menu \" Ein langer Titel \" \"a\" \"A\" x endmenu\nquit\n:x\nreturn\n", "snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // 18 + 4 columns from (78 - 18) / 2 = 30; one entry: row (25 - 1) / 2 = 12.
  EXPECT_EQ(columns(row_of(r.screens.front(), 12), 30, 22), "╔═ Ein langer Titel ═╗");
  EXPECT_EQ(columns(row_of(r.screens.front(), 14), 30, 22), "╚════════════════════╝");
}

TEST(Menu, ReturnEntryAndMissingLabel) {
  const std::string script =
      "gosub \"sub\"\necho \"zurueck\"\nwaitkey\nquit\n"
      ":sub\n"
      "menu \" M \" \"r\" \"Zur\x81" "ck\" return \"w\" \"Weiter\" weiter \"f\" \"Fehlt\" fehlt endmenu\n"
      "echo \"nach menu\"\nreturn\n"
      ":weiter\necho \"weiter\"\nreturn\n";
  struct Case {
    const char* keys;
    bool weiter, nach_menu;
  };
  const Case cases[] = {
      {"\"r\"", false, false},  // returns from sub at once
      {"\"w\"", true, true},
      {"\"f\"", false, true},   // no label: nothing, the script goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult r = run_script(script, std::string(c.keys) + " Enter");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(screen_contains(r.last_screen(), "zurueck"));
    EXPECT_EQ(screen_contains(r.last_screen(), "weiter"), c.weiter);
    EXPECT_EQ(screen_contains(r.last_screen(), "nach menu"), c.nach_menu);
  }
}

TEST(Menu, Errors) {
  std::string entries;
  for (int i = 0; i < 21; ++i) entries += " \"\" \"E\" x";
  struct Case {
    std::string script;
    std::string keys;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"menu \" M \" \"r\" \"R\" return endmenu\nquit\n", "Enter", 20, "RUNTIME: stack underflow in return"},
      {"menu \" M \" \"a\" \"A\" x\nquit\n:x\nreturn\n", "Enter", 20, "RUNTIME: endmenu expected"},
      {"menu \" M \" \"a\" \"A\" \"x\" endmenu\nquit\n", "Enter", 20, "RUNTIME: ident expected"},
      {"menu \" M \"" + entries + " endmenu\nquit\n:x\nreturn\n", "Enter", 20, "RUNTIME: endmenu expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult r = run_script(c.script, c.keys);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(Menu, TwentyEntriesAreAccepted) {
  std::string entries;
  for (int i = 0; i < 19; ++i) entries += " \"\" \"E\" x";
  const RunResult r = run_script("menu \" M \"" + entries + " \"z\" \"Z\" z endmenu\nquit\n:x\nreturn\n:z\necho \"zwanzig\"\nwaitkey\nquit\n",
                                 "\"z\" Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.last_screen(), "zwanzig"));
}

TEST(HotKey, F2InsideMenuRunsLabelAndMenuKeepsFocus) {
  // Nine entries reach above and below the centred message box and its
  // shadow: rows 9 to 17, text from column 37.
  std::string entries;
  for (int i = 1; i <= 9; ++i) entries += " \"" + std::to_string(i) + "\" \"Eintrag " + std::to_string(i) + "\" e" + std::to_string(i);
  const std::string script =
      "hotkey 60 0 \"f2label\"\n"
      "menu \" M \"" + entries + " endmenu\necho \"nach menu\"\nquit\n"
      ":e2\necho \"ran-e2\"\nreturn\n"
      ":f2label\nmsg \" F2 \" \"Hotkey-Text\" endmsg\nreturn\n";
  const RunResult r = run_script(script, "Down F2 snap Esc snap Enter", {"--screen-attrs"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_TRUE(screen_contains(r.screens[0], "Hotkey-Text"));
  // The menu under the message is drawn inactive, then as before.
  EXPECT_EQ(attr_at(r, 0, 37, 9), colour(32));
  EXPECT_EQ(attr_at(r, 0, 37, 10), colour(32));  // the focused one too
  EXPECT_EQ(attr_at(r, 0, 37, 17), colour(32));
  EXPECT_FALSE(screen_contains(r.screens[1], "Hotkey-Text"));
  EXPECT_EQ(attr_at(r, 1, 37, 9), colour(30));
  EXPECT_EQ(attr_at(r, 1, 37, 10), colour(33));  // entry 2 still has the focus
  EXPECT_EQ(attr_at(r, 1, 37, 17), colour(30));
  EXPECT_TRUE(screen_contains(r.last_screen(), "ran-e2"));
  EXPECT_TRUE(screen_contains(r.last_screen(), "nach menu"));
}

// One wait, then a note that it ended with the trace the labels left in
// the variable "spur" (their own echo would go into the prompt line); the
// run then quits, so key entries left over do not matter.
std::string one_wait(const std::string& setup, const std::string& labels) {
  return "let spur = \"\"\n" + setup + "waitkey\necho \"danach:\" + spur\nquit\n" + labels;
}

// A label that adds its name to the trace.
std::string tracing_label(const std::string& name) {
  return ":" + name + "\nlet spur = spur + \"" + name + ",\"\nreturn\n";
}

TEST(HotKey, TableAddReplaceRemoveAndNinthKey) {
  const std::string labels = tracing_label("eins") + tracing_label("zwei");
  std::string nine;
  for (int k = 1; k <= 9; ++k) nine += "hotkey 0 " + std::to_string(48 + k) + " \"zwei\"\n";
  struct Case {
    std::string setup;
    std::string keys;
    std::vector<std::string> shown, absent;
  };
  const Case cases[] = {
      // The second name replaces the first: F2 runs "zwei" and the wait
      // goes on until "x".
      {"hotkey 60 0 \"eins\"\nhotkey 60 0 \"zwei\"\n", "F2 snap \"x\"", {"danach:zwei,"}, {"eins,"}},
      // Removed (and removing a key not in the table changes nothing): F2
      // is an ordinary key that ends the wait.
      {"hotkey 60 0 \"eins\"\nhotkey 60 0 \"\"\nhotkey 61 0 \"\"\n", "F2", {"danach:"}, {"eins,", "zwei,"}},
      // Eight entries fit; the ninth ("9") is ignored and ends the wait.
      {nine, "\"8\" snap \"9\"", {"danach:zwei,"}, {"zwei,zwei,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    const RunResult r = run_script(one_wait(c.setup, labels), c.keys);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& t : c.shown) EXPECT_TRUE(screen_contains(r.last_screen(), t)) << t;
    for (const std::string& t : c.absent) EXPECT_FALSE(screen_contains(r.last_screen(), t)) << t;
    // Before the ending key the wait was still on.
    if (r.screens.size() > 1) {
      EXPECT_FALSE(screen_contains(r.screens[0], "danach"));
    }
  }
}

TEST(HotKey, NinthKeyDoesNotRunItsLabel) {
  std::string nine;
  for (int k = 1; k <= 9; ++k) nine += "hotkey 0 " + std::to_string(48 + k) + " \"l" + std::to_string(k) + "\"\n";
  std::string labels;
  for (int k = 1; k <= 9; ++k) labels += tracing_label("l" + std::to_string(k));
  const RunResult r = run_script(one_wait(nine, labels), "\"1\" snap \"9\"");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.last_screen(), "danach:l1,"));
  EXPECT_FALSE(screen_contains(r.last_screen(), "l9,"));
}

TEST(HotKey, KeyInsideItsOwnLabelIsOrdinary) {
  // "x" runs xlabel, whose own waitkey is ended by the second "x"; the
  // outer wait then goes on until "y".
  const std::string script =
      one_wait("hotkey 0 120 \"xlabel\"\n", ":xlabel\nlet spur = spur + \"x,\"\nwaitkey\nreturn\n");
  const RunResult r = run_script(script, "\"x\" snap \"x\" snap \"y\"");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_FALSE(screen_contains(r.screens[1], "danach"));  // the outer wait goes on
  EXPECT_TRUE(screen_contains(r.last_screen(), "danach:x,"));
  EXPECT_FALSE(screen_contains(r.last_screen(), "x,x,"));
}

TEST(HotKey, TakesButtonKeyBeforeTheBox) {
  const std::string script =
      "let spur = \"\"\nhotkey 0 79 \"olabel\"\n"
      "msg \" T \" \"x\" msgopt \"O\" \" ~O~K \" ok endmsg\nquit\n"
      ":ok\necho \"chose-ok:\" + spur\nwaitkey\nquit\n" + tracing_label("olabel");
  const RunResult r = run_script(script, "\"O\" snap Enter Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.screens[0], " OK "));  // the box is still open
  EXPECT_FALSE(screen_contains(r.screens[0], "chose-ok"));
  EXPECT_TRUE(screen_contains(r.last_screen(), "chose-ok:olabel,"));
}

TEST(HotKey, QuitInsideLabelEndsRunOnceBackInCommandLoop) {
  const std::string labels = ":f2quit\nquit\n:alpha\necho \"ran-alpha\"\nwaitkey\nquit\n";
  struct Case {
    std::string main;
    std::string keys;
  };
  const Case cases[] = {
      // The menu goes on waiting; its choice no longer calls the label.
      {"menu \" M \" \"a\" \"Alpha\" alpha endmenu\necho \"danach\"\nwaitkey\nquit\n", "F2 snap Enter"},
      {"msg \" M \" \"x\" msgopt \"a\" \"Alpha\" alpha endmsg\necho \"danach\"\nwaitkey\nquit\n", "F2 snap Enter"},
      {"waitkey\necho \"danach\"\nwaitkey\nquit\n", "F2 snap Enter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    const RunResult r = run_script("hotkey 60 0 \"f2quit\"\n" + c.main + labels, c.keys);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GE(r.screens.size(), 2u);
    EXPECT_FALSE(screen_contains(r.last_screen(), "ran-alpha"));
    EXPECT_FALSE(screen_contains(r.last_screen(), "danach"));
  }
}

TEST(HelpKey, SethelpWithoutNameClearsAndMissingLabelsAreFatal) {
  struct Case {
    std::string setup;
    std::string keys;
    int exit_code;
    const char* message;  // on standard error, or empty
  };
  const Case cases[] = {
      {"sethelp \"hilfe\"\nsethelp\n", "F1 \"y\"", 0, ""},
      {"sethelp \"nix\"\n", "F1", 20, "HELP/Can't find label nix"},
      {"hotkey 60 0 \"nix\"\n", "F2", 20, "HOTKEY/Can't find label nix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    const RunResult r = run_script(one_wait(c.setup, tracing_label("hilfe")), c.keys);
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (*c.message) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(screen_contains(r.last_screen(), "hilfe,"));
  }
}

TEST(HelpKey, LongHotKeyLabelNameIsCutToThirtyTwo) {
  const std::string name32 = "abcdefghijklmnopqrstuvwxyzABCDEF";
  const std::string script = one_wait("hotkey 60 0 \"" + name32 + "GHIJ\"\n", tracing_label(name32));
  const RunResult r = run_script(script, "F2 snap \"y\"");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.last_screen(), "danach:" + name32 + ","));
}

}  // namespace
}  // namespace dosinst::test
