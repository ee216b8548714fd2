// The one fatal-error service: shows the " FEHLER " box with the message
// (optionally prefixed by its script line) and ends the run with the exit
// code in bits 0-7 of the flags.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

struct Run;

inline constexpr uint16_t ERR_LINE = 0x100;       // "Zeile %i: %s"
inline constexpr uint16_t ERR_NEAR_LINE = 0x200;  // "Nähe Zeile %i: %s"

// Returns the chosen button only when the exit code is 0; every call in the
// system passes a non-zero code, so it ends the run by throwing ProgramExit.
int run_error(Run& run, uint16_t flags, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The same, with a note in parentheses after the message on the
// standard-error line only; the box shows the message alone.
int run_error_noting(Run& run, const std::string& note, uint16_t flags, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Where the standard-error line of a fatal error points: "FILE:LINE: " with
// the script's name and the file's own line of the command being executed,
// or nothing when the run has no script name.
std::string error_place(const Run& run);

// Blanks the current window in attribute 7, as the variable store does
// before it reports that it is full or that a value is too long.
void blank_current_window(Run& run);

}  // namespace dosinst
