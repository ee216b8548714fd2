// Signals while the terminal front end runs. SIGINT, SIGTERM and SIGHUP
// only note the signal; the front end ends the run with 128 + its number
// at the next wait, so the termination steps run and the terminal is
// restored. Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write
// a prepared terminal reset and are raised again, so sanitizer reports and
// core dumps still happen. Their handler runs on an alternate stack, so a
// stack overflow still restores the terminal.
//
// A signal handler can reach no object, so the noted signal and the reset
// sequence live in this unit's static storage; it is set up by one
// TerminalSignals object at a time.
#pragma once

#include <string>

namespace dosinst {

class TerminalSignals {
 public:
  TerminalSignals();
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // The signal noted since start (0 for none).
  int pending() const;
  // What a fatal signal writes to the terminal (fd) before it is raised
  // again, and the terminal modes it puts back; empty / -1 for nothing.
  void arm_reset(int fd, const std::string& reset_sequence);
  void disarm_reset();
};

}  // namespace dosinst
