// Reading and rewriting INI files. One INI file is held open between
// reads, with the section of the last key found, so that a series of reads
// from one section runs forward through the file. A write copies the file
// into a temporary file beside it (files/replacement.h), which takes the
// INI file's place only once it is complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/files_state.h"

namespace dosinst {

class Dos;

// Lines of an INI file are read in pieces of at most this many characters.
inline constexpr size_t INI_LINE = 298;

// `file` is the name without ".INI". The value, or "" when the key is not
// found or the file cannot be opened (a missing file is created empty).
std::string ini_read(Dos& dos, HeldIniFile& held, const std::string& file, const std::string& section,
                     const std::string& key, std::optional<int32_t> index);

// Sets the key in the section, creating key, section and file as needed.
// False (and the INI file untouched) when the file cannot be opened or the
// new file cannot be made or written in full.
bool ini_write(Dos& dos, TempNames& names, HeldIniFile& held, const std::string& file, const std::string& section,
               const std::string& key, std::optional<int32_t> index, const std::string& value);

void ini_release(HeldIniFile& held);

}  // namespace dosinst
