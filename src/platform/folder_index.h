// The index of a host folder: which host name each DOS name stands for.
// Finding a name among thousands of files would otherwise read the whole
// folder once per lookup (creating n files would cost n^2 directory reads).
//
// An index is built once per folder and kept up to date by the emulated
// DOS's own creates, deletes and renames. It is read again when the folder
// changed under it (its modification or change time, size or link count
// differ from the ones the index last saw), when a name it gave fails to
// open, after every program run, and once one timestamp tick has passed
// after a listing that was taken within a tick of the folder's last change
// (a change in that same tick would leave the time stamps as they were).
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <map>
#include <optional>
#include <string>

namespace dosinst {

class FolderIndexes {
 public:
  // The host name the DOS name `name83` stands for in the folder open on
  // `dir`, whose fstat is `st`; none when DOS sees no such entry.
  std::optional<std::string> lookup(int dir, const struct stat& st, const std::string& name83);

  // Whether the folder (whose fstat is `st`) has an index that may be used
  // as it is, so that a look-up costs no call on the host.
  bool ready(const struct stat& st) const;

  // Every DOS name of the folder with its host name, in byte order of the
  // DOS names. The reference holds until the next call.
  const std::map<std::string, std::string>& names(int dir, const struct stat& st);

  // After the DOS itself made or removed the host name `host` in the folder
  // open on `dir`.
  void added(int dir, const std::string& host);
  void removed(int dir, const std::string& host);
  // After the DOS renamed `from` in the folder open on `from_dir` to `to`
  // in the one open on `to_dir` (`replaced`: over an entry already there).
  void moved(int from_dir, const std::string& from, int to_dir, const std::string& to, bool replaced);

  // Forgets the index of one folder (it is gone or not to be trusted).
  void forget(const struct stat& st);
  // Forgets every index: a host program may have changed any folder.
  void forget_all();

 private:
  struct Stamp {
    timespec mtime{}, ctime{};
    off_t size = 0;
    nlink_t links = 0;
    bool operator==(const Stamp& o) const;
  };
  struct Index {
    std::map<std::string, std::string> names;   // DOS name -> host name
    std::map<std::string, int> variants;        // DOS name -> host names beyond the first
    Stamp stamp;
    timespec recheck_at{};                      // zero: the listing is settled
  };
  using Key = std::pair<dev_t, ino_t>;

  static Stamp stamp_of(const struct stat& st);
  Index& current(int dir, const struct stat& st);
  void add_name(const struct stat& st, const std::string& host);
  void remove_name(const struct stat& st, const std::string& host);
  void read(int dir, Index& index);
  bool trusted(const Index& index, const struct stat& st) const;

  std::map<Key, Index> folders_;
};

}  // namespace dosinst
