// The journal of --journal DIR: before the run changes anything on an
// emulated drive, what is needed to reverse it is in DIR (see
// journal_format.h): the first state of every entry it touches (a backup of
// a file's bytes with its metadata, or that it was absent), an intent line
// before each change and a completion line (size, SHA-256) after it.
// Lines are handed to the kernel as they are written (no fsync), so a run
// killed at any moment leaves a journal that still undoes what happened.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dosinst {

class Journal {
 public:
  // Makes DIR (which must be absent or empty) and writes the journal's
  // head with the drive folders. A DIR inside a drive's folder, or holding
  // one, is refused. Null with `error` set on failure.
  static std::unique_ptr<Journal> create(const std::string& dir, const std::vector<DriveMapping>& drives,
                                         std::string& error);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Where a failure is told before the run ends (the front end's notices).
  void on_failure(std::function<void(const std::string&)> say) { say_ = std::move(say); }

  // The intent hook of the emulated DOS: first states, then the intent
  // line. When either cannot be written the run ends at once (exit code 2),
  // before the change.
  void before(const DosIntent& intent);
  // The change observer: the completion lines.
  void after(const DosChange& change);

  // The first failure, empty while none.
  const std::string& failure() const { return failure_; }

 private:
  Journal(std::string dir, int fd) : dir_(std::move(dir)), fd_(fd) {}
  bool write_line(const std::vector<std::string>& fields);
  // The "first" line of an entry not seen before in this run.
  bool keep_first_state(const std::string& dos_path, const std::string& host_path, bool exists);
  bool back_up(const std::string& host_path, std::string& name, HostMetadata& m, bool& is_dir);
  void complete_file(const std::string& dos_path, const std::string& host_path);
  void complete(const std::string& dos_path, const char* state);
  void fail(const std::string& what);

  std::string dir_;
  int fd_;
  std::set<std::string> seen_;  // DOS paths whose first state is kept
  unsigned backups_ = 0;
  std::string failure_;
  std::function<void(const std::string&)> say_;
};

}  // namespace dosinst
