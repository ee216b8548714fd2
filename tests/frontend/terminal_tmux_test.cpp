// The terminal front end in a real terminal: tmux runs dosinst in an
// 80x25 pane, types with send-keys and reads the screen with capture-pane.
// A missing tmux fails these tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "support/headless_run.h"

namespace dosinst {
namespace {

using namespace std::chrono_literals;

std::string run_command(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// One tmux server of its own with one 80x25 pane running a shell command.
class Pane {
 public:
  explicit Pane(const std::string& command) : socket_("dosinst-test-" + std::to_string(::getpid())) {
    ok_ = std::system(("tmux -V >/dev/null 2>&1")) == 0;
    if (!ok_) return;
    ok_ = std::system(("tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 -s t " + quoted(command))
                          .c_str()) == 0;
  }
  ~Pane() { std::system(("tmux -L " + socket_ + " kill-server >/dev/null 2>&1").c_str()); }
  bool ok() const { return ok_; }

  std::string capture(bool colours = false) const {
    return run_command("tmux -L " + socket_ + " capture-pane -p " + (colours ? "-e " : "") + "-t t");
  }
  void keys(const std::string& k) const { std::system(("tmux -L " + socket_ + " send-keys -t t " + k).c_str()); }

  // Waits until the pane shows the text; false after the timeout.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 15s) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  std::string socket_;
  bool ok_ = false;
};

bool wait_for_file(const test::TempDir& dir, const std::string& name, std::chrono::milliseconds timeout = 15s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (dir.exists(name) && !dir.read(name).empty()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The shell command that runs dosinst in `dir` with the terminal's modes
// noted before and after, and the exit code written to exit.txt.
std::string dosinst_command(const test::TempDir& dir, const std::string& args) {
  const std::string bin = std::string(DOSINST_BINARY_DIR) + "/dosinst";
  return "cd " + quoted(dir.path()) + " && export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 && stty -a > before.txt && " +
         quoted(bin) + " --drive C=. " + args + " 2> err.txt; echo $? > exit.txt.tmp; stty -a > after.txt; " +
         "mv exit.txt.tmp exit.txt; echo SHELL-BACK; sleep 60";
}

int exit_code(const test::TempDir& dir) { return std::stoi(dir.read("exit.txt")); }

TEST(TerminalInTmux, FatalErrorBoxLooksLikeHeadlessAndEnterEndsWith20) {
  test::TempDir dir;
  const std::string script = "let a& = 1\ngoto\n";
  dir.write("INSTALL.SCR", script);
  Pane pane(dosinst_command(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for(" FEHLER ")) << pane.capture();
  std::this_thread::sleep_for(200ms);

  // The same screen as a headless run of the same script.
  const test::RunResult headless = test::run_script(script, "snap");
  ASSERT_FALSE(headless.screens.empty());
  const auto& expected = headless.screens.front();
  const auto shown = split_lines(pane.capture());
  ASSERT_GE(shown.size(), 25u);
  for (size_t row = 0; row < 25; ++row) EXPECT_EQ(rtrim(shown[row]), expected[row]) << "row " << row + 1;

  // The message row in the box's colours: white text on red (4Fh), frame
  // light red on red (4Ch).
  std::string message_row;
  for (const auto& l : split_lines(pane.capture(true)))
    if (l.find("RUNTIME") != std::string::npos) message_row = l;
  EXPECT_NE(message_row.find("41m"), std::string::npos) << message_row;
  EXPECT_NE(message_row.find("\033[97m"), std::string::npos) << message_row;
  EXPECT_NE(message_row.find("\033[91m"), std::string::npos) << message_row;

  pane.keys("Enter");
  ASSERT_TRUE(wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(exit_code(dir), 20);
  EXPECT_EQ(dir.read("before.txt"), dir.read("after.txt"));  // terminal modes restored
  const std::string err = dir.read("err.txt");
  EXPECT_EQ(err.rfind("dosinst: Zeile ", 0), 0u) << err;
  EXPECT_NE(err.find("RUNTIME: "), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  ASSERT_TRUE(pane.wait_for("SHELL-BACK"));
  EXPECT_EQ(pane.capture().find(" FEHLER "), std::string::npos);  // the alternate screen is gone
}

TEST(TerminalInTmux, UsageTextIsPlainOutputAndTheScreenIsNotTaken) {
  test::TempDir dir;
  dir.write("INSTALL.SCR", "quit\n");
  Pane pane(dosinst_command(dir, "-x"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(exit_code(dir), 0);
  ASSERT_TRUE(pane.wait_for("SHELL-BACK"));
  const std::string screen = pane.capture();
  EXPECT_NE(screen.find("FEHLER: unbekannter Schalter '-x'"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Aufruf: INSTALL <Optionen>"), std::string::npos) << screen;
}

TEST(TerminalInTmux, CtrlBackslashEndsAWaitWith131) {
  test::TempDir dir;
  dir.write("INSTALL.SCR", "echowin 5 5 30 6\necho \"warte\"\nwaitkey\nquit\n");
  Pane pane(dosinst_command(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("warte")) << pane.capture();
  pane.keys("'C-\\'");
  ASSERT_TRUE(wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(exit_code(dir), 131);
  EXPECT_EQ(dir.read("before.txt"), dir.read("after.txt"));
}

TEST(TerminalInTmux, TypedKeyEndsTheWait) {
  test::TempDir dir;
  dir.write("INSTALL.SCR", "echowin 5 5 30 6\necho \"warte\"\nwaitkey\nquit\n");
  Pane pane(dosinst_command(dir, ""));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("warte")) << pane.capture();
  pane.keys("x");
  ASSERT_TRUE(wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(exit_code(dir), 0);
}

}  // namespace
}  // namespace dosinst
