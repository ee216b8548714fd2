// DOS programs in DOSBox from a run in a real terminal (tmux, no display:
// DOSBox runs without a window): the program's screen in the terminal, and
// the messages for standard error held until the terminal is restored, in
// their order, the fatal line last.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "dialogs/dos_programs.h"
#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(DosBoxInTmux, ScreenInTheTerminalAndMessagesAfterItIsRestored) {
  TempDir dir;
  write_dos_program(dir, "SHOW.COM", "print 'Aus DOSBox'\nquit 3");
  write_dos_program(dir, "WAIT.COM", "xor ax, ax\nint 16h\nquit 0");
  const std::string prog = dir.write("PROG", "#!/bin/sh\nexit 0\n");
  fs::permissions(prog, fs::perms::owner_all);
  dir.write("INSTALL.SCR",
            "back \"Installation\" \"V1\" \"Unten\"\n"
            "execquiet \"WAIT\"\n"
            "execquiet \"PROG\"\n"
            "execp \"SHOW\"\n"
            "fileopen 1 \"RC.TXT\"\nfilewrite 1 \"rc=\" + str(retcode&)\nfileclose 1\n"
            "cd \"\\NICHTDA\"\n"
            "quit\n"
            ":ErrExec\nreturn\n");
  TmuxPane pane("unset DISPLAY WAYLAND_DISPLAY; " +
                dosinst_in_pane(dir, "--dos-runner dosbox --dos-timeout 1"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Aus DOSBox")) << pane.capture();
  const std::vector<std::string> rows = lines_of(pane.capture());
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Aus DOSBox");
  EXPECT_NE(rows[24].find("Bitte eine Taste"), std::string::npos) << pane.capture();
  // While the terminal is taken nothing reaches standard error.
  EXPECT_EQ(dir.read("err.txt"), "");
  pane.keys("Enter");
  ASSERT_TRUE(wait_for_file(dir, "RC.TXT")) << pane.capture();
  EXPECT_EQ(dir.read("RC.TXT"), "rc=3\r\n");
  ASSERT_TRUE(pane.wait_for(" FEHLER ")) << pane.capture();
  pane.keys("Enter");
  ASSERT_TRUE(wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(pane_exit_code(dir), 20);
  EXPECT_EQ(dir.read("before.txt"), dir.read("after.txt"));
  const std::vector<std::string> err = lines_of(dir.read("err.txt"));
  ASSERT_EQ(err.size(), 3u) << dir.read("err.txt");
  EXPECT_EQ(err[0], "dosinst: C:\\WAIT.COM was ended after --dos-timeout 1 s");
  EXPECT_EQ(err[1], "dosinst: C:\\PROG is a host program and was not started: "
                    "host programs run only with --allow-host-programs");
  EXPECT_NE(err[2].find("RUNTIME"), std::string::npos) << err[2];
}

}  // namespace
}  // namespace dosinst::test
