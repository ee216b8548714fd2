// Messages of the exec commands for standard error (why a program did not
// start, what the DOS runner met), through the front end so that a
// terminal writes them after it is restored. A reason is told once a run.
#pragma once

#include <string>

namespace dosinst {

struct Run;

// Tells `line` unless a line of the same `reason` was told before in this
// run.
void tell_once(Run& run, const std::string& reason, const std::string& line);

// Tells `line` every time.
void tell(Run& run, const std::string& line);

}  // namespace dosinst
