// State of the file commands that lives across commands: the script's
// numbered files, the held INI file, the start-up file buffer, the pushd
// stack.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/file_lock.h"
#include "files/replacement.h"
#include "files/text_file.h"

namespace dosinst {

// pushd keeps at most 10 saved directories (drive, colon and full path).
inline constexpr int DIR_STACK_SIZE = 10;
// The script's numbered text files: handles 0 to 4.
inline constexpr int NUMBERED_FILES = 5;
// The start-up file buffer is reserved with this size; it grows when a
// file or an edit needs more.
inline constexpr size_t EDIT_BUFFER_SIZE = 16384;

struct HeldIniFile {
  std::unique_ptr<TextFile> file;  // null: no INI file held
  std::string name;                // as the script gave it, without ".INI"
  std::string section;             // "[section]" of the last key found, or ""
};

struct StartupFileBuffer {
  std::string bytes;     // the file's bytes, line ends as the file has them
  std::string name;      // as given to modopen
  bool modified = false;
  // modopen met a file it could not read: writing the buffer back would
  // replace that file by a few lines, so modclose leaves it alone.
  bool load_failed = false;
  // Held from modopen to modclose (or the end of the run), so no other run
  // rewrites the file between the read and the write.
  std::shared_ptr<FileLock> lock;
};

struct FilesState {
  FileLocks locks;
  std::vector<std::string> dir_stack;
  std::array<std::unique_ptr<TextFile>, NUMBERED_FILES> numbered;
  HeldIniFile ini;
  StartupFileBuffer edit;
  TempNames temp_names;
};

}  // namespace dosinst
