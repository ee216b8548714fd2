// Whole host files read and written in one piece by the installer tools.
#pragma once

#include <string>

namespace dosinst::tools {

// The bytes of the file at `path`; false when it cannot be opened or read.
bool read_file(const std::string& path, std::string& bytes);

// Replaces the file at `path` by `bytes`; false when it cannot be written.
bool write_file(const std::string& path, const std::string& bytes);

// Replaces an existing file as a whole: `bytes` go to a new file beside it,
// which is then renamed over it, so a failure leaves the old file as it
// was. The new file keeps the old one's permission bits.
bool replace_file(const std::string& path, const std::string& bytes);

}  // namespace dosinst::tools
