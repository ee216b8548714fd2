// Ending a terminal run in the middle of a copy or an unpacked member (tmux
// runs dosinst in an 80x25 pane): Ctrl-\, Ctrl-C typed twice and a signal
// are seen while the command draws its progress window, the partial file is
// removed, the old target stays and the terminal is restored. A stack
// overflow, whose signal finds no stack to run on, still restores the
// terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "archive/archive_builder.h"
#include "leftover_files.h"
#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst::test {
namespace {

using namespace std::chrono_literals;

struct StopCase {
  const char* what;
  const char* keys;  // typed one after another (tmux key names), or nullptr
  int signal;        // sent to dosinst when no keys are typed
  int code;
};

TEST(TerminalStop, ACopyOrExtractEndsAtOnceOnCtrlBackslashOrASignalAndKeepsTheOldTarget) {
  const StopCase stops[] = {
      {"Ctrl-\\ typed", "'C-\\'", 0, 131},
      // The first Ctrl-C is a key the copy does not read; the second ends the run.
      {"Ctrl-C typed twice", "C-c C-c", 0, 128 + SIGINT},
      {"SIGTERM", nullptr, SIGTERM, 128 + SIGTERM},
      {"SIGHUP", nullptr, SIGHUP, 128 + SIGHUP},
  };
  const struct {
    const char* what;
    const char* command;
  } commands[] = {
      {"copy", "copy \"C:\\BIG.DAT\" \"C:\\DST\\\"\n"},
      {"extract", "extract \"C:\\T.AR\" \"C:\\DST\"\n"},
  };
  const std::string archive = archive_of({stored("BIG.DAT", std::string(64 * 1024 * 1024, 'm'))});
  for (const auto& command : commands) {
    for (const StopCase& c : stops) {
      SCOPED_TRACE(std::string(command.what) + ", " + c.what);
      TempDir dir;
      // Large enough that the command is still writing when the stop comes.
      const std::string big = dir.write("BIG.DAT", "");
      ASSERT_EQ(truncate(big.c_str(), 1024L * 1024 * 1024), 0);
      if (std::string(command.what) == "extract") dir.write("T.AR", archive);
      dir.write("DST/BIG.DAT", "old");
      dir.write("INSTALL.SCR", std::string("fileopen 1 \"C:\\LABELS.TXT\"\n") + command.command +
                                   "quit\n:ErrCopy\nfilewrite 1 \"ErrCopy\"\nreturn\n"
                                   ":LogCopy\nfilewrite 1 \"LogCopy\"\nreturn\n");
      TmuxPane pane(dosinst_in_pane(dir, ""));
      ASSERT_TRUE(pane.ok());
      ASSERT_TRUE(wait_for_temp_file(dir.path() + "/DST")) << pane.capture();
      if (c.keys != nullptr) {
        pane.keys(c.keys);
      } else {
        ASSERT_TRUE(wait_for_file(dir, "pid.txt"));
        ASSERT_EQ(kill(std::stoi(dir.read("pid.txt")), c.signal), 0);
      }
      ASSERT_TRUE(wait_for_file(dir, "exit.txt", 60s)) << pane.capture();
      EXPECT_EQ(pane_exit_code(dir), c.code);
      EXPECT_EQ(dir.read("DST/BIG.DAT"), "old");
      EXPECT_EQ(dir.read("LABELS.TXT"), "") << "no label runs";
      EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
      ASSERT_NO_FATAL_FAILURE(expect_terminal_restored(dir, pane));
    }
  }
}

// Parentheses nested far deeper than the stack allows (a small stack makes
// sure): the fatal signal's handler runs on its own stack and puts the
// terminal back before the program dies.
TEST(TerminalStop, AStackOverflowStillRestoresTheTerminal) {
  TempDir dir;
  dir.write("INSTALL.SCR", "back \"Titel\" \"1\" \"unten\"\nlet a& = " + std::string(19900, '(') + "\n");
  TmuxPane pane("ulimit -s 2048; " + dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok());
  ASSERT_TRUE(wait_for_file(dir, "exit.txt", 60s)) << pane.capture();
  EXPECT_NE(pane_exit_code(dir), 0);
  expect_terminal_restored(dir, pane);
}

}  // namespace
}  // namespace dosinst::test
