// "--keys -" reads the key script from standard input: the dosinst
// program runs as a child with its standard input from a pipe.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst {
namespace {

using test::TempDir;

struct PipedRun {
  int exit_code = -1;
  std::string err;
};

// Runs dosinst headless in `dir` (drive C:) with `stdin_text` piped in.
PipedRun run_with_stdin(const TempDir& dir, const std::string& stdin_text) {
  dir.write("stdin.txt", stdin_text);
  const std::string bin = std::string(DOSINST_BINARY_DIR) + "/dosinst";
  const std::string command = "cd " + test::shell_quoted(dir.path()) + " && cat stdin.txt | " +
                              test::shell_quoted(bin) +
                              " --drive C=. --headless --keys - --screen screen.txt 2> err.txt; echo $?";
  PipedRun r;
  r.exit_code = std::stoi(test::command_output(command));
  r.err = dir.read("err.txt");
  return r;
}

const char* const CHOICE_SCRIPT =
    "msg \" Titel \" \"Hallo\" msgopt \"O\" \" ~O~K \" ok \"E\" \" ~E~nde \" ende endmsg\n"
    ":ok\nfileopen 1 \"CHOSEN.TXT\"\nfilewrite 1 \"ok\"\nfileclose 1\nquit\n"
    ":ende\nfileopen 1 \"CHOSEN.TXT\"\nfilewrite 1 \"ende\"\nfileclose 1\nquit\n";

TEST(KeysFromStandardInput, ScriptIsReadFromThePipe) {
  struct Case {
    const char* keys;
    int exit_code;
    const char* chosen;  // "" when nothing was chosen
  };
  const Case cases[] = {
      {"# a comment line\n\"E\"\n", 0, "ende"},
      {"Tab Enter", 0, "ende"},
      {"snap Enter", 0, "ok"},
      {"", 3, ""},           // nothing typed: the box waits in vain
      {"\"x\"", 3, ""},      // a key no button answers
      {"Bogus", 2, ""},      // a bad token is a set-up error
      {"\"E", 2, ""},        // so is an unclosed text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDir dir;
    dir.write("INSTALL.SCR", CHOICE_SCRIPT);
    const PipedRun r = run_with_stdin(dir, c.keys);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (*c.chosen) {
      EXPECT_EQ(dir.read("CHOSEN.TXT"), std::string(c.chosen) + "\r\n");
    } else {
      EXPECT_FALSE(dir.exists("CHOSEN.TXT"));
    }
    if (c.exit_code == 2) {
      EXPECT_NE(r.err.find("key script line 1"), std::string::npos) << r.err;
    }
  }
}

TEST(KeysFromStandardInput, SnapshotsOfAPipedScriptAreWritten) {
  TempDir dir;
  dir.write("INSTALL.SCR", CHOICE_SCRIPT);
  const PipedRun r = run_with_stdin(dir, "snap \"O\"");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string screens = dir.read("screen.txt");
  // Two snapshots: the box at "snap", the screen at the end.
  size_t form_feeds = 0;
  for (size_t at = 0; (at = screens.find("\n\f\n", at)) != std::string::npos; ++at) ++form_feeds;
  EXPECT_EQ(form_feeds, 2u) << screens;
  EXPECT_NE(screens.find("Hallo"), std::string::npos);
}

}  // namespace
}  // namespace dosinst
