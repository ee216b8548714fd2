// The extract command: unpacks the members of an archive (a file, or a
// linked record when the name begins with ":") that match its patterns
// into one target directory, each with a progress window and a CRC check.
#pragma once

namespace dosinst {

struct Run;

// extract archive target [pattern ...]
void cmd_extract(Run& run);

}  // namespace dosinst
