// State of the script dialogs that lives across commands: the background
// flag, the echo window, the help label and the hot keys' running flags,
// and what the exec commands may start.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "dialogs/exec_settings.h"
#include "interpreter/interpreter.h"

namespace dosinst {

struct DialogsState {
  bool background = false;   // set by `back`; the command loop clears the screen at the end
  bool echo_window = false;  // an echo window is open (at most one at a time)

  // Help key: the label F1 runs (empty: F1 does nothing) and whether it is
  // running now, so a second F1 inside the help label is discarded.
  std::string help_label;
  bool help_running = false;
  // Set while a hot key's label runs; a hot key pressed meanwhile reaches
  // the dialog as an ordinary key.
  bool hotkey_running = false;

  // A help or hot-key label executed `quit`. The `quit` keyword is then the
  // current token at `quit_position`; the dialog that was waiting goes on
  // until it ends, and the commands that would jump or call a label after
  // it leave the token on `quit` instead, so the command loop ends the run.
  bool quit_pending = false;
  ScriptPos quit_position{};

  // What the exec commands may start, and the reasons standard error has
  // been told once this run (see exec_notice.h).
  ExecSettings exec;
  std::set<std::string> told;
};

}  // namespace dosinst
