// The commands that work on groups of files named by wildcard patterns:
// copy (with a progress window per file), ren and del.
#pragma once

namespace dosinst {

struct Run;

void cmd_copy(Run& run);
void cmd_ren(Run& run);
void cmd_del(Run& run);

}  // namespace dosinst
