// The directory commands: cd, chdrive, md, rd, pushd, popd, deltree.
#pragma once

#include <string>

namespace dosinst {

struct Run;
class Dos;

void cmd_cd(Run& run);
void cmd_chdrive(Run& run);
void cmd_md(Run& run);
void cmd_rd(Run& run);
void cmd_pushd(Run& run);
void cmd_popd(Run& run);
void cmd_deltree(Run& run);

// Removes the directory with everything below it that a DOS search shows
// (hidden and system subdirectories stay, and with them their parents).
// Refuses, doing nothing, an empty path, a root, and the current directory
// of the path's drive or any directory above it. Reports nothing.
void delete_tree(Dos& dos, const std::string& path);

}  // namespace dosinst
