// The commands of dosinst-records, callable in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dosinst::tools {

// args[0] is the command. Returns 0 done, 1 failed, 2 usage.
int run_records_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dosinst::tools
