// The change log of --log FILE: one line per change the run made on the
// emulated drives and per program it ran, written as it happens. Fields are
// separated by tabs: the kind, the DOS path (UTF-8), the host path, and for
// some kinds more (attributes; exit code and arguments of a program).
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/host_output.h"
#include "platform/dos.h"

namespace dosinst {

class ChangeLog {
 public:
  explicit ChangeLog(std::ostream& out) : out_(out) {}
  ~ChangeLog();
  ChangeLog(const ChangeLog&) = delete;
  ChangeLog& operator=(const ChangeLog&) = delete;

  // The change observer of the emulated DOS.
  void record(const DosChange& change);
  // Writes what is still held back; called at the end of the run.
  void finish();

 private:
  void write(const DosChange& change);
  void write_replacement(const DosChange& change);
  std::ostream& out_;
  // Copies, unpacked members, INI and start-up files are written into a
  // temporary file that then replaces the target; the temporary file's
  // "created" line is held back until the next change shows what became
  // of it (the target's own line, or nothing when it was removed again).
  std::optional<DosChange> held_;
};

// The log line of one change, without its line end (for tests and the log).
std::string change_log_line(const DosChange& change);

// A log file opened for writing and its ChangeLog, attached to `dos` as
// its change observer. Null with `error` set when the file cannot be
// written.
struct ChangeLogFile {
  std::unique_ptr<HostOutputFile> file;
  std::unique_ptr<ChangeLog> log;
};
std::unique_ptr<ChangeLogFile> open_change_log(const std::string& path, std::string& error);
void attach_change_log(ChangeLogFile* file, Dos& dos);

}  // namespace dosinst
