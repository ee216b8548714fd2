// Terminating signals during a run. SIGINT, SIGTERM and SIGHUP are only
// noted: the command loop looks at the note before every command, copy and
// extract between their blocks, and the wait for a program after every
// wait, and end the run with 128 + the
// signal, so the termination steps still close the script's files and no
// file is left half-written. Without this a script caught in a loop would
// never end on SIGTERM in a terminal (whose front end notices signals only
// while the program waits), and a headless run would die on the spot,
// leaving a running program behind and written data unflushed.
//
// A handler that was installed before (the terminal front end's, a fuzzer's)
// still runs after the note. A second signal before the run has ended
// ends the program at once, as without this. A signal handler can reach no object, so the
// note lives in this unit's static storage; one object at a time sets it up.
#pragma once

#include <csignal>

namespace dosinst {

struct Run;

// Between the blocks of a long command (copy, extract): ends the run with
// 128 + N when a terminating signal has been noted, and lets the front end
// look at its input, which may end the run too (Ctrl-\ in the terminal).
// The run ends by an exception, so the command's own clean-up (removing
// its partial target) runs as it unwinds, and no label runs.
void end_if_stopped(Run& run);

class RunSignals {
 public:
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // The noted signal, 0 for none; stays readable for the whole run.
  const volatile std::sig_atomic_t* note() const;
};

}  // namespace dosinst
