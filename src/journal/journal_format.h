// The journal of --journal DIR, as lines of DIR/journal: tab-separated
// fields, each escaped so that a tab, a line end or a per cent sign inside
// a path cannot break a line. DOS paths are kept in UTF-8.
//
//   dosinst-journal 1
//   drive  LETTER  HOST-FOLDER
//   first  DOS  absent                                   the entry was not there
//   first  DOS  file  BACKUP  ATTR  MODE  UID  GID  SEC  NSEC   a file: its backup (six digits)
//   first  DOS  dir   -       ATTR  MODE  UID  GID  SEC  NSEC   a directory
//   change KIND  DOS  HOST  [TO-DOS  TO-HOST]            before the change
//   done   DOS  file  SIZE  SHA256 | absent | dir        after it
//   ran    DOS  HOST  EXIT-CODE                          a program ended
//
// A path's "first" line comes once per run, before its first change; undo
// puts the entry back into that state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dosinst {

inline constexpr const char* JOURNAL_MAGIC = "dosinst-journal";
inline constexpr const char* JOURNAL_FILE = "journal";
inline constexpr const char* BACKUP_FOLDER = "backups";

// One field escaped, and a line of fields taken apart again.
std::string journal_escape(std::string_view field);
std::vector<std::string> journal_fields(std::string_view line);
// The fields joined by tabs, with the line end.
std::string journal_line(const std::vector<std::string>& fields);

// The metadata fields of a "first" line (ATTR MODE UID GID SEC NSEC).
std::vector<std::string> metadata_fields(const HostMetadata& m);
bool parse_metadata(const std::vector<std::string>& fields, size_t at, HostMetadata& out);

// An entry's state: what it was before the run, what the run left.
struct EntryState {
  enum class Kind { absent, file, dir };
  Kind kind = Kind::absent;
  std::string backup;       // first state of a file: the backup's name
  HostMetadata metadata;    // first state of a file or directory
  uint64_t size = 0;        // what the run left in a file
  std::string sha256;
};

// Everything the journal says about one DOS path.
struct JournalPath {
  std::string dos_path;              // code page 437, as the emulated DOS takes it
  EntryState first;
  std::optional<EntryState> left;    // none: a change began after the last completion
  size_t last_change = 0;            // index of the last change line touching it
};

struct JournalProgram {
  std::string dos_path;  // code page 437
  size_t change = 0;     // index of its change line
};

struct JournalContents {
  std::vector<DriveMapping> drives;
  std::vector<JournalPath> paths;
  std::vector<JournalProgram> programs;
};

// Reads the journal's text. A line cut off at the end (the run was killed
// while writing it) is ignored; any other malformed line is an error.
bool parse_journal(std::string_view text, JournalContents& out, std::string& error);

}  // namespace dosinst
