// The terminal front end guarding the person at the terminal (tmux): a
// terminal that cannot show the screen is refused, keys and clicks at the
// "terminal too small" notice go nowhere, and Ctrl-C is a key the first
// time and ends the run when pressed twice.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frontend/ctrl_c_twice.h"
#include "support/headless_run.h"
#include "support/tmux_pane.h"
#include "two_buttons.h"

namespace dosinst {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TmuxPane;
using test::expect_terminal_restored;

TEST(TerminalGuards, ATerminalThatCannotShowTheScreenIsRefused) {
  struct Case {
    const char* term;
    const char* why;
  };
  const Case cases[] = {
      {"dumb", "the terminal type 'dumb' cannot move the cursor, so it cannot show the screen"},
      {"no-such-terminal", "the terminal type 'no-such-terminal' is unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TempDir dir;
    dir.write("INSTALL.SCR", "md \"C:\\RAN\"\nquit\n");
    const std::string bin = std::string(DOSINST_BINARY_DIR) + "/dosinst";
    TmuxPane pane("cd " + test::shell_quoted(dir.path()) + " && TERM=" + c.term + " " + test::shell_quoted(bin) +
                  " --drive C=. 2> err.txt; echo $? > exit.txt.tmp; mv exit.txt.tmp exit.txt; sleep 60");
    ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
    ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
    EXPECT_EQ(test::pane_exit_code(dir), 2);
    EXPECT_EQ(dir.read("err.txt"), std::string("dosinst: no usable terminal (") + c.why + "); use --headless\n");
    EXPECT_FALSE(dir.exists("RAN")) << "the installer did not run";
  }
}

// " Ende " sits at columns 40-45 of row 14 of the full screen; at the
// notice that cell is inside the smaller pane too.
TEST(TerminalGuards, KeysAndClicksAtTheTooSmallNoticeGoNowhere) {
  TempDir dir;
  dir.write("INSTALL.SCR", TWO_BUTTONS);
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Hallo Welt")) << pane.capture();
  pane.resize(70, 20);
  ASSERT_TRUE(pane.wait_for("at least 80 x 25")) << pane.capture();
  pane.keys("E");
  pane.raw("\033[<0;42;14M\033[<0;42;14m");
  // Let the program read both while the notice shows: it polls the
  // terminal at least once a timer tick.
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(dir.exists("exit.txt")) << "a key at the notice ended the box";
  pane.resize(80, 25);
  ASSERT_TRUE(pane.wait_for("Hallo Welt")) << pane.capture();
  pane.keys("O");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0);
  EXPECT_EQ(dir.read("CHOSEN.TXT"), "ok\r\n") << "the box took only the key typed once it could be seen";
  expect_terminal_restored(dir, pane);
}

// The hot key 0/3 (the character Ctrl-C types) shows that the first Ctrl-C
// reached the installer as a key.
std::string ctrl_c_hotkey() {
  return std::string("hotkey 0 3 \"kc\"\n") + TWO_BUTTONS + ":kc\nmsg \" Taste \" \"Strg-C erhalten\" endmsg\nreturn\n";
}

TEST(TerminalGuards, TheFirstCtrlCIsAKey) {
  TempDir dir;
  dir.write("INSTALL.SCR", ctrl_c_hotkey());
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Hallo Welt")) << pane.capture();
  pane.keys("C-c");
  ASSERT_TRUE(pane.wait_for("Strg-C erhalten")) << pane.capture();
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_gone("Strg-C erhalten")) << pane.capture();
  pane.keys("E");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0);
  EXPECT_EQ(dir.read("CHOSEN.TXT"), "ende\r\n");
  expect_terminal_restored(dir, pane);
}

TEST(TerminalGuards, CtrlCTwiceEndsTheRunAsSigintDoes) {
  TempDir dir;
  dir.write("INSTALL.SCR", ctrl_c_hotkey());
  TmuxPane pane(test::dosinst_in_pane(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Hallo Welt")) << pane.capture();
  pane.keys("C-c C-c");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 130);
  EXPECT_FALSE(dir.exists("CHOSEN.TXT"));
  expect_terminal_restored(dir, pane);
}

TEST(TerminalGuards, ASecondCtrlCCountsWithinTwoSeconds) {
  using Clock = CtrlCTwice::Clock;
  const Clock::time_point t0{};
  struct Case {
    const char* name;
    std::vector<Clock::duration> presses;
    std::vector<bool> ends;
  };
  const Case cases[] = {
      {"one", {0s}, {false}},
      {"two at once", {0s, 0s}, {false, true}},
      {"two within the window", {0s, 2s}, {false, true}},
      {"two too far apart", {0s, 2001ms}, {false, false}},
      {"the late one starts a new window", {0s, 3s, 4s}, {false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlCTwice watch;
    for (size_t i = 0; i < c.presses.size(); ++i) EXPECT_EQ(watch.pressed_again(t0 + c.presses[i]), c.ends[i]) << i;
  }
}

}  // namespace
}  // namespace dosinst
