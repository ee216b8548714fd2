// Output files of the host options that cannot be written to the end (a
// full disk): the run goes on, and once the installer has finished the
// failure is reported on standard error with its cause and the
// installer's own result, and the run ends with exit code 2.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst::test {
namespace {

struct OutputCase {
  const char* option;
  const char* script;  // what the installer does
  int installer_code;
};

// /dev/full opens, but every write to it fails with "no space left".
TEST(HostOutputFiles, AFailedWriteIsReportedWithItsCauseAndEndsWithCode2) {
  const OutputCase cases[] = {
      {"--log", "fileopen 1 \"C:\\NEU.TXT\"\nfileclose 1\nquit\n", 0},
      {"--log", "fileopen 1 \"C:\\NEU.TXT\"\nfileclose 1\nlet a& = len(fileread(9))\nquit\n", 20},
      {"--log", "fileopen 1 \"C:\\NEU.TXT\"\nfileclose 1\nextract \"C:\\NIX.LZH\" \"C:\\\"\nquit\n", 10},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.script);
    const RunResult r = run_script(c.script, "", {c.option, "/dev/full"});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    const std::string expected = std::string("dosinst: ") + c.option +
                                 ": cannot write '/dev/full': No space left on device (the installer ended with exit code " +
                                 std::to_string(c.installer_code) + ")\n";
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  }
}

TEST(HostOutputFiles, AnOutputFileThatTakesEverythingLeavesTheExitCodeAlone) {
  TempDir out;
  const RunResult r = run_script("fileopen 1 \"C:\\NEU.TXT\"\nfileclose 1\nextract \"C:\\NIX.LZH\" \"C:\\\"\nquit\n", "",
                                 {"--log", out.path() + "/changes.log"});
  EXPECT_EQ(r.exit_code, 10) << r.err;
  EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
}

// In the terminal the report comes after the terminal is restored, before
// the fatal-error line, which stays the last line.
TEST(HostOutputFiles, TheTerminalReportsAFailedRecordBeforeTheFatalLine) {
  TempDir dir;
  dir.write("INSTALL.SCR", "back \"Titel\" \"1\" \"unten\"\nwaitkey\nlet a& = len(fileread(9))\nquit\n");
  TmuxPane pane(dosinst_in_pane(dir, "--record /dev/full --screen /dev/full"));
  ASSERT_TRUE(pane.ok());
  ASSERT_TRUE(pane.wait_for("Titel"));
  pane.keys("x");
  ASSERT_TRUE(pane.wait_for("FEHLER")) << pane.capture();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for("SHELL-BACK")) << pane.capture();
  EXPECT_EQ(pane_exit_code(dir), 2);
  const std::string err = dir.read("err.txt");
  const std::string screen_line =
      "dosinst: --screen: cannot write '/dev/full': No space left on device (the installer ended with exit code 20)\n";
  const std::string record_line =
      "dosinst: --record: cannot write '/dev/full': No space left on device (the installer ended with exit code 20)\n";
  const size_t screen_at = err.find(screen_line), record_at = err.find(record_line);
  ASSERT_NE(screen_at, std::string::npos) << err;
  ASSERT_NE(record_at, std::string::npos) << err;
  EXPECT_LT(screen_at, record_at) << err;
  const size_t fatal_at = err.find("dosinst: C:\\INSTALL.SCR:3: Zeile 3: ERROR: File 9 not open");
  ASSERT_NE(fatal_at, std::string::npos) << err;
  EXPECT_GT(fatal_at, record_at) << err;
  EXPECT_EQ(err.find('\n', fatal_at), err.size() - 1) << "the fatal line is not the last: " << err;
}

}  // namespace
}  // namespace dosinst::test
