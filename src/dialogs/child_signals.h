// Terminating signals while a program runs without a terminal front end.
// A headless run that waits for a program would otherwise die at once on
// SIGTERM, SIGINT or SIGHUP: the program (in its own session, perhaps
// deaf to the hang-up of its terminal) would go on running, and the
// termination steps would not flush the script's files. While one of
// these objects lives, the three signals are only noted; the exec wait
// loop asks pending() after every wait and ends the run with 128 + the
// signal, and the program is killed as the run unwinds.
//
// A signal handler can reach no object, so the noted signal lives in this
// unit's static storage; one object at a time sets it up.
#pragma once

namespace dosinst {

class ChildRunSignals {
 public:
  ChildRunSignals();
  ~ChildRunSignals();
  ChildRunSignals(const ChildRunSignals&) = delete;
  ChildRunSignals& operator=(const ChildRunSignals&) = delete;

  // The signal noted since the object was made (0 for none).
  int pending() const;
};

}  // namespace dosinst
