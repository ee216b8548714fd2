// Copies one disk file in 4096-byte blocks, optionally with a progress
// window. The data go into a temporary file beside the target, which takes
// the target's place only when it is complete: a copy that fails (full
// disk, read error, the run ended by a signal in the middle) leaves an
// existing target as it was and no partial file. A copy onto its own
// source fails at once and leaves the source alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace dosinst {

class Dos;
class Screen;
class TempNames;

inline constexpr size_t COPY_BLOCK = 4096;

// Called before every block; it may end the run by throwing (a signal, a
// stop asked for at the terminal), which removes the partial copy.
using BlockCheck = std::function<void()>;

// `screen` null: no progress window. True on success.
bool copy_file(Dos& dos, TempNames& names, Screen* screen, const std::string& source, const std::string& target,
               const BlockCheck& between_blocks = {});

}  // namespace dosinst
