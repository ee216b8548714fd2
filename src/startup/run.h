// One run of an installer: every piece of state the system keeps, owned in
// one object so a test can make a fresh one. Command handlers receive it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialogs_state.h"
#include "files/files_state.h"
#include "interpreter/interpreter.h"
#include "platform/machine.h"
#include "screen/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/templates.h"
#include "startup/scramble_key.h"

namespace dosinst {

struct Run {
  Run(Machine& machine, const CommandTable& table);

  Machine& machine;
  ItemLevels levels;
  Screen screen;
  Input input;
  Interpreter interp;
  DialogsState dialogs;
  FilesState files;
  // Character classes and working storage of the mask fields' templates;
  // the built-in classes are defined by the start-up hook init_classes.
  FieldTemplate templates;

  // Set when the environment variable DEBUG exists at start-up; the token
  // scanner then traces every character it examines through `trace`.
  bool debug_trace = false;
  std::function<void(char)> trace;
  // Set to 1 by the critical-error handler; fddtest clears and reads it.
  uint16_t critical_error = 0;
  // Receives the one-line copy of a fatal run-time error (UTF-8, without
  // line end) for the host's standard error; empty: no copy.
  std::function<void(const std::string&)> error_line;
  // The script's name as the error line points at it ("INSTALL.SCR", or
  // "A:\INSTALL.EXE(:SELF.SCR)" for the program file's own script); empty:
  // the line carries no "FILE:LINE:" (scripts run from text by tests).
  std::string script_name;
  // The scrambling pair --scramble-key forces for every record, and the one
  // found for the program's script, which records that read as no text
  // (archives) are unscrambled with.
  std::optional<scramble::KeyPair> forced_key;
  std::optional<scramble::KeyPair> program_key;
};

}  // namespace dosinst
