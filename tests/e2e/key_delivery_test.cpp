// When a headless run hands over its key script: a key is never typed into
// a dialog's discarding of typed-ahead keys, a script that runs out ends
// the run only once the waiting dialog is drawn, and `expect` stops a run
// that took another path than its key script assumed.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace dosinst {
namespace {

using test::RunResult;

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

bool screen_has(const RunResult& r, const std::string& part) {
  for (const auto& row : r.last_screen())
    if (contains(row, part)) return true;
  return false;
}

// A box after `waitkey` first discards the keys typed ahead; a key typed
// for the box must reach the box, not that discarding.
constexpr const char* WAITKEY_THEN_BOX = "waitkey\nmsg \" Hinweis \" \"Weiter\" endmsg\nquit\n";
constexpr const char* WAITKEY_THEN_QUESTION =
    "waitkey\n"
    "msg \" Frage \" \"Weiter?\" msgopt \"j\" \" Ja \" ja endmsg\n"
    "quit\n"
    ":ja\n"
    "goto\n";  // a fatal error (20) shows that the box took its key

TEST(KeyDelivery, KeysReachTheDialogsTheyAreMeantFor) {
  struct Case {
    const char* name;
    const char* script;
    const char* keys;
    int exit_code;
  };
  const Case cases[] = {
      {"Esc after waitkey reaches the box", WAITKEY_THEN_BOX, "Enter Esc", 0},
      {"a button's key after waitkey chooses it", WAITKEY_THEN_QUESTION, "Enter \"j\"", 20},
      {"waitkey then waitkey, each answered by Enter", "waitkey\nwaitkey\nquit\n", "Enter Enter", 0},
      {"a second waitkey without its key runs out", "waitkey\nwaitkey\nquit\n", "Enter", 3},
      {"a box then a box", "msg \"\" \"eins\" endmsg\nmsg \"\" \"zwei\" endmsg\nquit\n", "Esc Esc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = test::run_script(c.script, c.keys);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
  }
}

// The script runs out after waitkey: the box after it is drawn whole (text
// and close box) before the run ends, and standard error says why.
TEST(KeyDelivery, ARunOutScriptEndsWithTheWaitingDialogDrawn) {
  const RunResult r = test::run_script("waitkey\nmsg \" Hinweis \" \"Bitte warten\" endmsg\nquit\n", "Enter");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_TRUE(screen_has(r, "Bitte warten"));
  EXPECT_TRUE(screen_has(r, "[\xE2\x96\xA0]")) << "the close box [■] is drawn";
  // It names the script and the file's own line of the command that waited.
  EXPECT_EQ(r.err, "dosinst: C:\\INSTALL.SCR:2: the key script ran out while the installer waited for input\n");
}

// A run-time error's box waiting when the script has run out is closed as
// by its button: the error's own code, its own line, no run-out line.
TEST(KeyDelivery, AnErrorBoxKeepsItsOwnEnd) {
  const RunResult r = test::run_script("goto\n", "");
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_TRUE(contains(r.err, "RUNTIME"));
  EXPECT_FALSE(contains(r.err, "ran out"));
}

// A dialog that redraws the same cells between its polls still waits for
// its key; the adapter's own text buffer is the one looked at.
TEST(KeyDelivery, AMonochromeEgaShowsTheBox) {
  const RunResult r = test::run_script("msg \" Titel \" \"Text im Kasten\" endmsg\nquit\n", "snap Esc", {"--video", "ega-mono"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_FALSE(r.screens.empty());
  bool shown = false;
  for (const auto& row : r.screens.front()) shown = shown || contains(row, "Text im Kasten");
  EXPECT_TRUE(shown) << "the box is in the text buffer at B000h";
}

TEST(KeyDelivery, ExpectLetsTheRunGoOnOnlyWhenTheScreenHoldsTheText) {
  struct Case {
    const char* name;
    const char* keys;
    int exit_code;
    std::string err;
  };
  const std::string script =
      "msg \" Frage \" \"Gr\x94\xE1" "e w\x84hlen\" msgopt \"j\" \" Ja \" ja endmsg\nquit\n:ja\n"
      "msg \" Ende \" \"Fertig\" endmsg\nquit\n";
  const Case cases[] = {
      {"the text is there", "expect \"Frage\" Enter expect \"Fertig\" Esc", 0, ""},
      {"UTF-8 against the screen's characters", "expect \"Gr\xC3\xB6\xC3\x9F" "e w\xC3\xA4hlen\" \"j\" Esc", 0, ""},
      {"the text is not there", "Enter\n\nexpect \"Frage\" \"j\"", 5,
       "keys.txt:3: expected \"Frage\" on the screen\n"},
      {"a text over two rows is not within one row", "expect \"Frage Gr\" \"j\"", 5, ":1: expected \"Frage Gr\""},
      {"an expect as the last entry, met", "expect \"Frage\"", 3,
       "dosinst: C:\\INSTALL.SCR:1: the key script ran out while the installer waited for input\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = test::run_script(script, c.keys);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    }
    EXPECT_FALSE(r.last_screen().empty()) << "a final snapshot is written";
  }
}

}  // namespace
}  // namespace dosinst
