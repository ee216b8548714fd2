// Terminating signals during a run. SIGINT, SIGTERM and SIGHUP are only
// noted: the command loop looks at the note before every command and the
// wait for a program after every wait, and end the run with 128 + the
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
