// The host command line: host options ("--...") build the Machine and pick
// the front end; every other argument goes to the installer.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dosinst {

// argv without the program name. Writes console text to `out` and
// diagnostics to `err`. Returns the process exit code.
int host_main(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace dosinst
