// The script's numbered text files: handles 0 to 4 with fileopen,
// filewrite, fileclose and the functions fileread and fileeof.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

struct Run;

void cmd_fileopen(Run& run);
void cmd_filewrite(Run& run);
void cmd_fileclose(Run& run);
std::string fn_fileread(Run& run);
int32_t fn_fileeof(Run& run);

}  // namespace dosinst
