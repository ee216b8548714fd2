// The program's entry into the system: the initialisation steps, the
// start-up logic (options, loading and indexing the script, FDD), the
// command loop and the termination steps, which run at every end.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/exec_settings.h"
#include "startup/scramble_key.h"

namespace dosinst {

class Machine;
struct CommandTable;
struct Run;

struct RunSettings {
  uint64_t max_steps = 0;                // 0: no limit; else end with exit code 4
  // What the exec commands may start and how DOS programs run.
  ExecSettings exec;
  std::function<void(char)> trace;       // DEBUG scanner trace (standard output)
  // One-line copy of a fatal run-time error, UTF-8 without line end
  // ("dosinst: Zeile 3: RUNTIME: ..."), for standard error.
  std::function<void(const std::string&)> error_line;
  // The command trace of --trace (one line per command executed); null:
  // none.
  std::ostream* command_trace = nullptr;
  // --scramble-key: the pair every scrambled record is read with; unset:
  // our own pair when it fits, else the one recovered from the record.
  std::optional<scramble::KeyPair> scramble_key;
  // Told of the run's state when it is made and given null before it goes,
  // for a host that looks at it during the run (the script's hot keys).
  std::function<void(const Run*)> attach;
};

// Runs the installer on the machine with the installer's own arguments
// (argument 1..n-1 as DOS would pass them), its commands and functions
// from `table` (the host entry hands in the system's table, a test may
// hand in another). Returns the exit code; every end, including
// ProgramExit and KeysExhausted (code 3), passes through the termination
// steps first.
int run_program(Machine& machine, const CommandTable& table, const std::vector<std::string>& args,
                const RunSettings& settings);

// The script as the start-up would load it, for the checker: the options
// (-fNAME), the program file's linked SELF.SCR or the script file, read in
// whole. Start-up failures end with ProgramExit{10} after their message on
// the console, as in a run; a bad option is a usage error (ProgramExit{0}).
struct ScriptSource {
  std::string text;
  bool linked = false;  // the program file's own SELF.SCR record
  std::string name;     // the script file's DOS name as opened (not linked)
};
ScriptSource load_script_source(Run& run, const std::vector<std::string>& args);

// Runs `script` as if it had been loaded (no options, no script file):
// initialisation, indexing, FDD, labels, command loop and termination.
// For the fuzzer and for tests of the language itself.
int run_script_text(Machine& machine, const CommandTable& table, std::string script, const RunSettings& settings);

}  // namespace dosinst
