// The INI commands iniwrite and inichange and the function iniread.
#pragma once

#include <string>

namespace dosinst {

struct Run;

std::string fn_iniread(Run& run);
void cmd_iniwrite(Run& run);
void cmd_inichange(Run& run);

}  // namespace dosinst
