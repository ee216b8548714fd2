// The commands of dosinst-archive, callable in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dosinst::tools {

inline constexpr int EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2;

// args[0] is the command letter, args[1] the archive.
int run_archive_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dosinst::tools
