// State of the file commands that lives across commands: the script's
// numbered files, the held INI file, the start-up file buffer, the pushd
// stack.
#pragma once

namespace dosinst {

struct FilesState {};

}  // namespace dosinst
