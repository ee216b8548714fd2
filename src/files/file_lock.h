// Advisory locks that keep two runs from rewriting one file at the same
// time (two installers editing one AUTOEXEC.BAT would otherwise each write
// back what they read, and one's change would be lost).
//
// The lock is a lock file beside the target on the host,
// "<host name>.dosinst-lock": no valid 8.3 name, so DOS never sees it. It
// is locked with flock(2), which the system drops when a run dies, and
// removed when the lock is released; a run that finds a removed lock file
// under its lock takes a new one. Where no lock file can be made (a
// read-only drive, a missing directory) the file is used without a lock:
// it cannot be rewritten there either.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace dosinst {

class Dos;

class FileLock {
 public:
  // Takes the lock of the file that `dos_path` names. While another run
  // holds it, `on_wait` is called once and `between_tries` before every
  // new try, about 50 times a second; either may end the run by throwing.
  FileLock(Dos& dos, const std::string& dos_path, const std::function<void()>& on_wait,
           const std::function<void()>& between_tries);
  FileLock() = default;  // no lock (held() false)
  ~FileLock();  // removes the lock file and releases the lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // The host path of the lock file ("" when none could be made).
  const std::string& lock_path() const { return path_; }

  static constexpr const char* SUFFIX = ".dosinst-lock";

 private:
  void acquire(const std::function<void()>& on_wait, const std::function<void()>& between_tries);
  std::string path_;
  int fd_ = -1;
};

// The locks one run holds. A run that asks again for a file it has locked
// (modopen, then iniwrite of the same file) gets the lock it holds, since a
// second lock of its own would wait for ever.
class FileLocks {
 public:
  std::shared_ptr<FileLock> take(Dos& dos, const std::string& dos_path, const std::function<void()>& on_wait,
                                 const std::function<void()>& between_tries);

 private:
  std::map<std::string, std::weak_ptr<FileLock>> held_;  // by the lock file's host path
};

}  // namespace dosinst
