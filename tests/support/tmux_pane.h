// A terminal for tests: a tmux server of its own with one pane (80 x 25 by
// default) running a shell command. Tests type with send-keys, send raw
// terminal input (mouse reports), resize the window and read the screen
// with capture-pane. A missing tmux makes ok() false; the tests then fail.
#pragma once

#include <chrono>
#include <string>

#include "support/headless_run.h"

namespace dosinst::test {

// The text a shell command prints on its standard output.
std::string command_output(const std::string& command);
// The string as one shell word in single quotes.
std::string shell_quoted(const std::string& s);

class TmuxPane {
 public:
  explicit TmuxPane(const std::string& command, int columns = 80, int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool ok() const { return ok_; }
  // The pane's rows; with `colours` the escape sequences of the attributes.
  std::string capture(bool colours = false) const;
  // send-keys with tmux key names ("Enter", "C-Left", "M-x", "'x'").
  void keys(const std::string& tmux_keys) const;
  // Bytes as the terminal sends them (mouse reports, escape sequences).
  void raw(const std::string& bytes) const;
  void resize(int columns, int rows) const;
  // Whether the program in the pane has switched to the alternate screen.
  bool alternate_screen() const;

  // Waits until the pane shows (or no longer shows) the text.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
  bool wait_gone(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;

 private:
  std::string tmux() const;
  std::string socket_;
  bool ok_ = false;
};

// Waits until the file below the folder exists and is not empty.
bool wait_for_file(const TempDir& dir, const std::string& name,
                   std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The shell command that runs dosinst in `dir` (drive C: is that folder)
// with `args`, under TERM=xterm-256color and a UTF-8 locale: the terminal's
// modes go to before.txt and after.txt, dosinst's process id to pid.txt,
// its standard error to err.txt, its exit code to exit.txt, and then the
// shell prints SHELL-BACK and stays a while so the pane can be read.
std::string dosinst_in_pane(const TempDir& dir, const std::string& args);

// The exit code written to exit.txt.
int pane_exit_code(const TempDir& dir);

// After dosinst_in_pane's run: the terminal is as it was (the same modes
// before and after), the normal screen is back and the shell in charge.
void expect_terminal_restored(const TempDir& dir, const TmuxPane& pane);

}  // namespace dosinst::test
