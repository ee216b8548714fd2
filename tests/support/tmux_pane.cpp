/*
 * Controls a real terminal by issuing tmux commands through the shell, each addressed to the
 * pane's own server. Input is sent as commands, and output is observed by polling captures or
 * files until a deadline, since the program runs asynchronously. The pane command leaves its
 * results in files of the test folder, in an order that lets a test wait for exit.txt and then
 * read the rest. The final check compares the saved terminal modes and looks at the live screen.
 */
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace dosinst::test {

using namespace std::chrono_literals;

std::string command_output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  // A failed start looks like a command that printed nothing; the exit status is not reported
  // either.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

namespace {

int run(const std::string& command) { return std::system(command.c_str()); }

// Each pane gets a server of its own, named after the process and a count,
// so tests that run side by side never share one.
std::string fresh_socket_name(const void* self) {
  return "dosinst-test-" + std::to_string(::getpid()) + "-" +
         std::to_string(reinterpret_cast<uintptr_t>(self) & 0xFFFFFF);
}

}  // namespace

TmuxPane::TmuxPane(const std::string& command, int columns, int rows) : socket_(fresh_socket_name(this)) {
  ok_ = run("tmux -V >/dev/null 2>&1") == 0;
  if (!ok_) return;
  // Clears any server left under the same socket name, so that new-session starts afresh.
  run(tmux() + " kill-server >/dev/null 2>&1");
  // The empty configuration keeps a user's tmux settings out of the test. The command is quoted
  // because tmux takes it as one argument.
  ok_ = run(tmux() + " -f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
            " -s t " + shell_quoted(command)) == 0;
  // A detached session keeps the size it is given, also after a resize.
  if (ok_) run(tmux() + " set-option -g window-size manual >/dev/null 2>&1");
}

// Ending the server also closes the pane, even while its command is still sleeping.
TmuxPane::~TmuxPane() { run(tmux() + " kill-server >/dev/null 2>&1"); }

std::string TmuxPane::tmux() const { return "tmux -L " + socket_; }

std::string TmuxPane::capture(bool colours) const {
  return command_output(tmux() + " capture-pane -p " + (colours ? "-e " : "") + "-t t");
}

// The text reaches the shell unquoted, so several keys can be sent at once, but characters special
// to the shell need quoting by the caller.
void TmuxPane::keys(const std::string& tmux_keys) const { run(tmux() + " send-keys -t t " + tmux_keys); }

void TmuxPane::raw(const std::string& bytes) const {
  std::string hex;
  char buf[4];
  // Unsigned, so bytes from 0x80 up print as two digits and fit the buffer. ESC [ M becomes " 1b
  // 5b 4d".
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, " %02x", c);
    hex += buf;
  }
  run(tmux() + " send-keys -t t -H" + hex);
}

void TmuxPane::resize(int columns, int rows) const {
  run(tmux() + " resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

bool TmuxPane::alternate_screen() const {
  // tmux prints 1 or 0 and a newline, and a failed command also counts as false.
  return command_output(tmux() + " display-message -p -t t '#{alternate_on}'") == "1\n";
}

bool TmuxPane::wait_for(const std::string& text, std::chrono::milliseconds timeout) const {
  // The steady clock keeps the deadline unaffected by changes to the system time.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

bool TmuxPane::wait_gone(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

bool wait_for_file(const TempDir& dir, const std::string& name, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    // A shell redirection creates its file before anything is written, so existence alone is not
    // enough.
    if (dir.exists(name) && !dir.read(name).empty()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string dosinst_in_pane(const TempDir& dir, const std::string& args) {
  const std::string bin = std::string(DOSINST_BINARY_DIR) + "/dosinst";
  // The inner shell writes its process id and then becomes dosinst, which
  // so runs in the foreground with a known id.
  return "cd " + shell_quoted(dir.path()) +
         " && export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 && stty -a > before.txt && "
         "sh -c 'echo $$ > pid.txt.tmp && mv pid.txt.tmp pid.txt && exec \"$0\" \"$@\"' " +
         shell_quoted(bin) + " --drive C=. " + args +
         " 2> err.txt; echo $? > exit.txt.tmp; stty -a > after.txt; "
         "mv exit.txt.tmp exit.txt; echo SHELL-BACK; sleep 60";
}

// Call once exit.txt exists, since read throws on a missing file. The conversion stops at the
// newline.
int pane_exit_code(const TempDir& dir) { return std::stoi(dir.read("exit.txt")); }

// Needs a finished run, because after.txt is read at once. If SHELL-BACK never appears, the
// assertion returns from here and the last check is skipped.
void expect_terminal_restored(const TempDir& dir, const TmuxPane& pane) {
  EXPECT_EQ(dir.read("before.txt"), dir.read("after.txt"));
  ASSERT_TRUE(pane.wait_for("SHELL-BACK")) << pane.capture();
  EXPECT_FALSE(pane.alternate_screen());
}

}  // namespace dosinst::test
