// A new file written beside the one it replaces. The data go into a
// temporary file in the target's directory, which takes the target's place
// in one rename once it is complete; until then the target stays as it
// was, and a failure (full disk, read error, signal, a fatal error that
// unwinds the command) only removes the temporary file.
//
// Temporary names are 8.3 names with a fixed stem per kind and a unique
// part ("$CP4KZ7Q.TMP"), made hidden so a directory search of the script
// never finds one; two runs in one folder never share one, and one left by
// a killed run is never taken for data. Everything goes through the
// emulated DOS, whose replace refuses a read-only target and keeps the
// replaced file's identity (permission bits, owner, DOS attributes).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace dosinst {

class Dos;

enum class TempKind { copy, extract, ini, startup };

// Whether a DOS path names a temporary file of this kind (its last
// component), and whether a replacement by it is an edit of the target
// (INI and start-up files) rather than a new copy of it.
bool is_temp_name(std::string_view dos_path, TempKind kind);
bool is_temp_name(std::string_view dos_path);
bool replacement_is_edit(std::string_view temp_dos_path);

// The source of the temporary names' unique parts, one per run: seeded
// once from the host's random source, as seeding per name costs more than
// writing a small file.
class TempNames {
 public:
  TempNames();
  std::string unique_part();

 private:
  std::mt19937_64 engine_;
};

class Replacement {
 public:
  Replacement(Dos& dos, TempNames& names, std::string target, TempKind kind);
  ~Replacement();  // removes the temporary file unless it was committed
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Whether the target may be replaced at all: a read-only file or a
  // directory is refused before any data are written, as its create
  // would be.
  bool target_replaceable() const;
  // Creates the temporary file beside the target; a DOS error code. The
  // caller owns the handle and closes it before commit.
  int create(uint16_t& handle);
  // The complete temporary file takes the target's place; a DOS error code
  // (the temporary file is then removed).
  int commit();
  const std::string& temp_path() const { return temp_; }

 private:
  Dos& dos_;
  TempNames& names_;
  std::string target_;
  TempKind kind_;
  std::string temp_;  // empty until created
  bool committed_ = false;
};

}  // namespace dosinst
