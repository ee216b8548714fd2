// The end of a run. Every way the program ends (quit, a fatal error, a
// start-up failure, an exhausted key script, --max-steps, a signal) throws
// ProgramExit; the entry point catches it after the termination steps ran,
// so tests can observe exit codes in-process and nothing is left half-done.
#pragma once

#include <stdexcept>
#include <string>

namespace dosinst {

struct ProgramExit {
  int code = 0;
};

// Thrown by the headless front end when the program waits for input and the
// key script has no entries left. A run-time error's box catches it and ends
// as if its button had been chosen; elsewhere it ends the run with code 3.
struct KeysExhausted {};

// Fixed exit codes of the host program (the script's own are 0, 10, 20).
inline constexpr int EXIT_SETUP_ERROR = 2;
inline constexpr int EXIT_KEYS_EXHAUSTED = 3;
inline constexpr int EXIT_MAX_STEPS = 4;
inline constexpr int EXIT_EXPECTATION_FAILED = 5;  // a key script's expect was not met

}  // namespace dosinst
