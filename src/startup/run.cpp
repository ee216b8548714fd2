#include "startup/run.h"

#include "interpreter/run_error.h"

namespace dosinst {

Run::Run(Machine& m, const CommandTable& table)
    : machine(m), levels(), screen(m, levels), input(m), interp(*this, table) {
  // A fifth window has no place on the window stack: the run ends with a
  // fatal error, whose box the screen still has room for.
  screen.on_too_many_windows = [this] { run_error(*this, 0x214, "RUNTIME: too many windows"); };
}

}  // namespace dosinst
