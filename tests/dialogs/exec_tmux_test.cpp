// The exec commands in a real terminal: tmux runs dosinst in an 80x25 pane,
// the script starts an interactive sh program, the test types to it with
// send-keys and reads the pane with capture-pane. A missing tmux fails
// these tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "dialogs/screen_text.h"
#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TmuxPane;
namespace fs = std::filesystem;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

std::string pane_row(const TmuxPane& pane, size_t row) {
  const auto lines = split_lines(pane.capture());
  return row >= 1 && row <= lines.size() ? rtrim(lines[row - 1]) : std::string();
}

std::string fill_row(int cells = 80) {
  std::string fill;
  for (int i = 0; i < cells; ++i) fill += "░";
  return fill;
}

void program(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// The installer's screen, then the program; afterwards the return code
// goes to RC.TXT and an echo window waits for a key.
std::string script_running(const std::string& command) {
  return "back \"Installation\" \"V1\" \"Unten\"\n" + command +
         "\nfileopen 1 \"RC.TXT\"\nfilewrite 1 \"rc=\" + str(retcode&)\nfileclose 1\n"
         "echowin 5 5 30 6\necho \"zurueck\"\nwaitkey\nquit\n";
}

// Processor time (user and system, in clock ticks) the process used so far.
long cpu_ticks(const TempDir& dir) {
  std::ifstream stat("/proc/" + rtrim(dir.read("pid.txt")) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name in parentheses: state is field 3,
  // utime field 14, stime field 15.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return utime + stime;
}

// After the program: the installer's screen is back (the echo window on
// the background), Enter ends the run with 0 and the terminal is as it was.
void expect_installer_back_and_terminal_restored(const TempDir& dir, const TmuxPane& pane) {
  ASSERT_TRUE(pane.wait_for("zurueck")) << pane.capture();
  EXPECT_EQ(pane_row(pane, 1).rfind("Installation", 0), 0u) << pane.capture();
  EXPECT_EQ(pane_row(pane, 2), fill_row()) << pane.capture();
  EXPECT_EQ(pane_row(pane, 20), fill_row()) << pane.capture();
  pane.keys("Enter");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0) << dir.read("err.txt");
  test::expect_terminal_restored(dir, pane);
}

TEST(ExecInTmux, InteractiveProgramReadsTheTypedLineAndSetsRetcode) {
  TempDir dir;
  program(dir, "ASK",
          "printf 'Eingabe bitte: '\nread line\necho \"Gelesen: [$line]\"\n"
          "printf 'Noch einmal Enter'\nread more\nexit 7");
  dir.write("INSTALL.SCR", script_running("exec \"ASK\""));
  TmuxPane pane(test::dosinst_in_pane(dir, "--allow-host-programs"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";

  // The program's prompt on the cleared full screen.
  ASSERT_TRUE(pane.wait_for("Eingabe bitte:")) << pane.capture();  // the pane drops trailing blanks
  EXPECT_EQ(pane.capture().find("Installation"), std::string::npos) << pane.capture();
  EXPECT_EQ(pane_row(pane, 2), "");

  // Characters beyond ASCII, Backspace and Enter reach the program's
  // terminal; its echo shows as it comes.
  pane.keys("-l " + test::shell_quoted("Grüße abX"));
  ASSERT_TRUE(pane.wait_for("Eingabe bitte: Grüße abX")) << pane.capture();
  pane.keys("BSpace");
  pane.keys("c");
  ASSERT_TRUE(pane.wait_for("Eingabe bitte: Grüße abc")) << pane.capture();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for("Noch einmal Enter")) << pane.capture();
  EXPECT_EQ(pane_row(pane, 1), "Eingabe bitte: Grüße abc");
  EXPECT_EQ(pane_row(pane, 2), "Gelesen: [Grüße abc]");
  EXPECT_FALSE(dir.exists("RC.TXT"));  // the installer still waits for the program

  pane.keys("Enter");
  ASSERT_TRUE(test::wait_for_file(dir, "RC.TXT")) << pane.capture();
  EXPECT_EQ(rtrim(dir.read("RC.TXT")), "rc=7");
  expect_installer_back_and_terminal_restored(dir, pane);
  EXPECT_EQ(pane.capture().find("Gelesen"), std::string::npos) << pane.capture();
}

TEST(ExecInTmux, CtrlCInterruptsTheProgramNotTheInstaller) {
  // The first program ignores nothing: Ctrl-C ends it by SIGINT. The
  // second catches the interrupt and ends normally, showing that the key
  // came through its terminal as the interrupt character.
  struct Case {
    const char* body;
    const char* rc;
  };
  const Case cases[] = {
      {"printf 'Warte auf Eingabe'\nread line\nexit 0", "rc=256"},
      {"trap 'echo; echo abgefangen; sleep 1; exit 9' INT\nprintf 'Warte auf Eingabe'\nread line\nexit 0", "rc=9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    TempDir dir;
    program(dir, "WAIT", c.body);
    dir.write("INSTALL.SCR", script_running("exec \"WAIT\""));
    TmuxPane pane(test::dosinst_in_pane(dir, "--allow-host-programs"));
    ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
    ASSERT_TRUE(pane.wait_for("Warte auf Eingabe")) << pane.capture();
    pane.keys("C-c");
    ASSERT_TRUE(test::wait_for_file(dir, "RC.TXT")) << pane.capture();
    EXPECT_EQ(rtrim(dir.read("RC.TXT")), c.rc);
    expect_installer_back_and_terminal_restored(dir, pane);
  }
}

// Output shows while the program runs, as it comes, with nothing typed:
// the program goes on only when the test lets it (a file appears).
TEST(ExecInTmux, OutputShowsWhileTheProgramRuns) {
  TempDir dir;
  program(dir, "STEPS",
          "echo 'Schritt 1'\nwhile [ ! -f GO ]; do sleep 0.05; done\n"
          "echo 'Schritt 2'\nwhile [ ! -f GO2 ]; do sleep 0.05; done\nexit 0");
  dir.write("INSTALL.SCR", script_running("exec \"STEPS\""));
  TmuxPane pane(test::dosinst_in_pane(dir, "--allow-host-programs"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Schritt 1")) << pane.capture();
  EXPECT_EQ(pane.capture().find("Schritt 2"), std::string::npos);
  dir.write("GO", "");
  ASSERT_TRUE(pane.wait_for("Schritt 2")) << pane.capture();
  EXPECT_EQ(pane_row(pane, 1), "Schritt 1");
  EXPECT_EQ(pane_row(pane, 2), "Schritt 2");
  dir.write("GO2", "");
  ASSERT_TRUE(test::wait_for_file(dir, "RC.TXT")) << pane.capture();
  EXPECT_EQ(rtrim(dir.read("RC.TXT")), "rc=0");
  expect_installer_back_and_terminal_restored(dir, pane);
}

// execwin in the terminal: of thirty numbered lines the window shows the
// ten around the hidden page's cursor while the program waits.
TEST(ExecInTmux, ExecwinShowsTheRowsAroundTheCursor) {
  TempDir dir;
  program(dir, "LINES30",
          "i=1; while [ $i -le 30 ]; do printf 'Zeile %d' $i; [ $i -lt 30 ] && echo; i=$((i+1)); done\n"
          "read line\nexit 0");
  dir.write("INSTALL.SCR", script_running("execwin 20 5 40 10 \"LINES30\""));
  TmuxPane pane(test::dosinst_in_pane(dir, "--allow-host-programs"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Zeile 30")) << pane.capture();
  const auto rows = split_lines(pane.capture());
  ASSERT_GE(rows.size(), 25u);
  for (int row = 5; row <= 14; ++row)
    EXPECT_EQ(rtrim(test::columns(rows[static_cast<size_t>(row - 1)], 20, 40)), "Zeile " + std::to_string(row + 16))
        << pane.capture();
  EXPECT_EQ(test::columns(rows[9], 1, 18), fill_row(18));
  EXPECT_EQ(pane.capture().find("Zeile 20"), std::string::npos) << pane.capture();
  pane.keys("Enter");
  ASSERT_TRUE(test::wait_for_file(dir, "RC.TXT")) << pane.capture();
  EXPECT_EQ(rtrim(dir.read("RC.TXT")), "rc=0");
  expect_installer_back_and_terminal_restored(dir, pane);
}

// While the program waits for input the installer sleeps in poll: over a
// second it uses a small share of one processor (a busy loop would use
// all of it).
TEST(ExecInTmux, InstallerSleepsWhileTheProgramWaits) {
  TempDir dir;
  program(dir, "WAIT", "printf 'Warte auf Eingabe'\nread line\nexit 4");
  dir.write("INSTALL.SCR", script_running("execwin 10 5 40 10 \"WAIT\""));
  TmuxPane pane(test::dosinst_in_pane(dir, "--allow-host-programs"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("Warte auf Eingabe")) << pane.capture();
  // The window over the installer's screen.
  EXPECT_EQ(pane_row(pane, 1).rfind("Installation", 0), 0u) << pane.capture();
  const std::string row5 = pane_row(pane, 5);
  EXPECT_EQ(row5.rfind(fill_row(8), 0), 0u) << pane.capture();
  EXPECT_NE(row5.find("Warte auf Eingabe"), std::string::npos) << pane.capture();
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  const long before = cpu_ticks(dir);
  std::this_thread::sleep_for(1s);
  const long used = cpu_ticks(dir) - before;
  EXPECT_LT(used, ticks_per_second / 3) << "ticks used in one second: " << used;
  pane.keys("Enter");
  ASSERT_TRUE(test::wait_for_file(dir, "RC.TXT")) << pane.capture();
  EXPECT_EQ(rtrim(dir.read("RC.TXT")), "rc=4");
  expect_installer_back_and_terminal_restored(dir, pane);
}

}  // namespace
}  // namespace dosinst
