// The two-disk example (examples/twodisk): its images built at test time
// with the tools, mkfs.fat and mcopy, the installer run from inside disk 1
// by its DOS path; headless with the key script's "disk A 2", and in a
// terminal (tmux) with Ctrl-F4. The label check keeps asking while disk 1
// is still in the drive; --log records the change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/headless_run.h"
#include "support/tmux_pane.h"
#include "tool_runner.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;

const std::string EXAMPLE = std::string(DOSINST_SOURCE_DIR) + "/examples/twodisk";

struct TwoDisks : ::testing::Test {
  test::TempDir dir;
  std::string c = dir.mkdir("c");

  void SetUp() override {
    const auto r = test::run_shell(test::quoted(EXAMPLE + "/make_disks.sh") + " " + test::quoted(DOSINST_BINARY_DIR) + " " +
                                   test::quoted(dir.path()));
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  // The two disks in A:, the program on disk 1, C: the folder `c` (unless
  // the caller maps C: itself).
  std::vector<std::string> args(bool with_c = true) const {
    std::vector<std::string> a = {"--drive", "A=" + dir.path() + "/DISK1.IMG", "--drive", "A=" + dir.path() + "/DISK2.IMG",
                                  "--program", "A:\\INSTALL.EXE", "--log", dir.path() + "/changes.log"};
    if (with_c) a.insert(a.end(), {"--drive", "C=" + c});
    return a;
  }

  void expect_installed(const std::string& drive_c) const {
    for (const char* f : {"LIESMICH.TXT", "ZWEI.BAT"})
      EXPECT_EQ(test::slurp(fs::path(drive_c) / "ZWEI" / f), test::slurp(fs::path(EXAMPLE) / "disk1" / f)) << f;
    for (const char* f : {"TEIL2.DAT", "KARTEN.TXT"})
      EXPECT_EQ(test::slurp(fs::path(drive_c) / "ZWEI" / f), test::slurp(fs::path(EXAMPLE) / "disk2" / f)) << f;
  }
};

TEST_F(TwoDisks, RunsHeadlessWithTheExampleKeyScript) {
  const test::RunResult r = test::run_dosinst(args(), test::slurp(EXAMPLE + "/INSTALL.KEYS"));
  ASSERT_EQ(r.exit_code, 0) << r.err << r.snapshot_text;
  expect_installed(c);
  const std::string log = test::slurp(dir.path() + "/changes.log");
  EXPECT_NE(log.find("disk\tA:\t" + dir.path() + "/DISK2.IMG\tdisk 2\n"), std::string::npos) << log;
  // Disk 2 came in after the first part was unpacked and before the second.
  EXPECT_LT(log.find("ZWEI.BAT"), log.find("disk\tA:"));
  EXPECT_LT(log.find("disk\tA:"), log.find("TEIL2.DAT"));
}

TEST_F(TwoDisks, WithoutTheSecondDiskTheInstallerKeepsAsking) {
  const test::RunResult r = test::run_dosinst(args(), "\"O\" \"O\" snap \"A\"");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_FALSE(r.screens.empty());
  bool asked = false;
  for (const std::string& row : r.screens.front()) asked = asked || row.find("Bitte legen Sie Diskette 2") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_FALSE(fs::exists(fs::path(c) / "ZWEI" / "TEIL2.DAT"));
}

TEST_F(TwoDisks, AKeyScriptDiskThatTheSetLacksIsASetUpError) {
  const test::RunResult r = test::run_dosinst(args(), "disk A 3");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("key script line 1: disk A: 3: drive A: has 2 disk(s)"), std::string::npos) << r.err;
}

TEST_F(TwoDisks, CtrlF4ChangesTheDiskInATerminal) {
  std::string line;
  for (const std::string& a : args(false)) line += test::shell_quoted(a) + " ";  // C: is the pane's folder
  test::TmuxPane pane(test::dosinst_in_pane(dir, line));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Bitte legen Sie Diskette 2")) << pane.capture();
  pane.keys("C-F4");
  pane.keys("O");
  ASSERT_TRUE(pane.wait_for("ZWEIDISK 1.0 ist installiert.")) << pane.capture();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for("SHELL-BACK")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0) << test::slurp(dir.path() + "/err.txt");
  expect_installed(dir.path());
  EXPECT_NE(test::slurp(dir.path() + "/changes.log").find("\tdisk 2\n"), std::string::npos);
}

}  // namespace
}  // namespace dosinst
