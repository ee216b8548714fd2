// The program's entry into the system: the initialisation steps, the
// start-up logic (options, loading and indexing the script, FDD), the
// command loop and the termination steps, which run at every end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dosinst {

class Machine;

struct RunSettings {
  uint64_t max_steps = 0;                // 0: no limit; else end with exit code 4
  std::function<void(char)> trace;       // DEBUG scanner trace (standard output)
};

// Runs the installer on the machine with the installer's own arguments
// (argument 1..n-1 as DOS would pass them). Returns the exit code; every
// end, including ProgramExit and KeysExhausted (code 3), passes through the
// termination steps first.
int run_program(Machine& machine, const std::vector<std::string>& args, const RunSettings& settings);

}  // namespace dosinst
