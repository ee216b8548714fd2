// Copies one disk file in 4096-byte blocks, optionally with a progress
// window. A copy that fails after its target was made deletes that target,
// so no partial file is left; a copy onto its own source fails at once and
// leaves the source alone.
#pragma once

#include <string>

namespace dosinst {

class Dos;
class Screen;

inline constexpr size_t COPY_BLOCK = 4096;

// `screen` null: no progress window. True on success.
bool copy_file(Dos& dos, Screen* screen, const std::string& source, const std::string& target);

}  // namespace dosinst
