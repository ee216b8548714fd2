// The lock a file command takes before it reads a file it will rewrite
// (INI and start-up files), so two runs on one folder never cut each
// other's change. A run that has to wait says so on standard error, and a
// signal or a stop asked for at the terminal still ends it while it waits.
#pragma once

#include <memory>
#include <string>

#include "files/file_lock.h"

namespace dosinst {

struct Run;

std::shared_ptr<FileLock> lock_for_rewrite(Run& run, const std::string& dos_path);

}  // namespace dosinst
