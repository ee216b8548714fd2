// The program's entry into the system: the initialisation steps, the
// start-up logic (options, loading and indexing the script, FDD), the
// command loop and the termination steps, which run at every end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/exec_settings.h"

namespace dosinst {

class Machine;
struct CommandTable;

struct RunSettings {
  uint64_t max_steps = 0;                // 0: no limit; else end with exit code 4
  // What the exec commands may start and how DOS programs run.
  ExecSettings exec;
  std::function<void(char)> trace;       // DEBUG scanner trace (standard output)
  // One-line copy of a fatal run-time error, UTF-8 without line end
  // ("dosinst: Zeile 3: RUNTIME: ..."), for standard error.
  std::function<void(const std::string&)> error_line;
  // The commands and functions; null: every command of the system.
  const CommandTable* table = nullptr;
};

// Runs the installer on the machine with the installer's own arguments
// (argument 1..n-1 as DOS would pass them). Returns the exit code; every
// end, including ProgramExit and KeysExhausted (code 3), passes through the
// termination steps first.
int run_program(Machine& machine, const std::vector<std::string>& args, const RunSettings& settings);

// Runs `script` as if it had been loaded (no options, no script file):
// initialisation, indexing, FDD, labels, command loop and termination.
// For the fuzzer and for tests of the language itself.
int run_script_text(Machine& machine, std::string script, const RunSettings& settings);

}  // namespace dosinst
