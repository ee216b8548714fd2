// A fatal error in a run without keys: the box is shown, then closed as by
// its button, and the run ends with the error's own exit code. The screen
// left behind is the one beneath the box.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace dosinst::test {
namespace {

bool has(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

struct BoxCase {
  const char* name;
  std::string script;
  int code;
  std::string message;  // part of the box and of standard error
  std::string beneath;  // text drawn before the error, still shown at the end
};

TEST(UnattendedErrorBox, ShownThenClosedAsByItsButton) {
  const BoxCase cases[] = {
      {"missing label in an echo window", "echowin 10 5 30 5\necho \"vorher\"\ngoto 'nirgends'\n", 20,
       "label nirgends not found", "vorher"},
      {"run over the last line under a background", "back \"Titel\" \"1.0\" \"unten\"\nlet a = 'x'\n", 10,
       "run over last line", "Titel"},
      {"stack underflow with an echo window open",
       "echowin 2 2 20 3\necho \"fenster\"\nreturn\n", 20, "stack underflow in return", "fenster"},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    // "snap" is taken while the box waits: it shows the box; then the keys
    // are exhausted and the box goes.
    const RunResult r = run_script(c.script, "snap");
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_TRUE(has(r.screens[0], " FEHLER "));
    EXPECT_TRUE(has(r.screens[0], c.message));
    EXPECT_FALSE(has(r.last_screen(), " FEHLER "));
    EXPECT_FALSE(has(r.last_screen(), "Abbruch"));
    EXPECT_TRUE(has(r.last_screen(), c.beneath));
  }
}

TEST(UnattendedErrorBox, WithoutAnyKeysTheOnlySnapshotHasNoBox) {
  const RunResult r = run_script("echowin 10 5 30 5\necho \"vorher\"\ngoto 'nirgends'\n");
  EXPECT_EQ(r.exit_code, 20);
  ASSERT_EQ(r.screens.size(), 1u);
  EXPECT_FALSE(has(r.last_screen(), " FEHLER "));
  EXPECT_TRUE(has(r.last_screen(), "vorher"));
}

}  // namespace
}  // namespace dosinst::test
