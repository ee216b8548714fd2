// Whole host files read and written in one piece by the installer tools.
#pragma once

#include <string>

namespace dosinst::tools {

// The bytes of the file at `path`; false when it cannot be opened or read.
bool read_file(const std::string& path, std::string& bytes);

// Replaces the file at `path` by `bytes`, written beside it and renamed
// over it; false (the old file untouched) when it cannot be written.
bool write_file(const std::string& path, const std::string& bytes);

}  // namespace dosinst::tools
