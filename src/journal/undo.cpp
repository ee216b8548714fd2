/*
 * Puts the entries of a journalled run back into their first states. The journal is loaded and an
 * emulated DOS is set up over its drives; then each path is looked at and each backup read through
 * before anything is altered. A path found neither as the run left it nor in its first state ends
 * the undo there, unless it is forced. The entries are then handled from the latest change line to
 * the earliest, and the first state decides between removing, restoring and making a directory. A
 * failed action is counted and the rest goes on.
 */
#include "journal/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include "journal/journal_format.h"
#include "journal/sha256.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/program_exit.h"

namespace dosinst {

namespace {

// What is at a path now.
struct Current {
  EntryState::Kind kind = EntryState::Kind::absent;
  uint64_t size = 0;
  std::string sha256;
};

// Keeps references to the options and both streams, so these must outlive the object. load() has
// to succeed before the other steps, as it fills journal_ and creates dos_.
class Undo {
 public:
  Undo(const UndoOptions& o, std::ostream& out, std::ostream& err) : o_(o), out_(out), err_(err) {}
  int run();

 private:
  bool load(std::string& error);
  bool look(const std::string& dos_path, Current& now, std::string& error);
  bool backup_digest(const EntryState& first, uint64_t& size, std::string& sha, std::string& error);
  bool in_first_state(const JournalPath& p, const Current& now);
  bool as_left(const JournalPath& p, const Current& now);
  void act(const JournalPath& p, const Current& now);
  void remove_entry(const JournalPath& p, const Current& now);
  void restore_file(const JournalPath& p, const Current& now);
  void make_dir(const JournalPath& p);
  bool copy_backup_to(const std::string& backup, const std::string& dos_path);
  bool temp_is_free(const std::string& backup, const std::string& temp);
  std::string temp_name(const JournalPath& p) const;
  void say(const std::string& action, const std::string& dos_path);
  void failed(const std::string& what, const std::string& dos_path, int code);

  const UndoOptions& o_;
  std::ostream& out_;
  std::ostream& err_;
  JournalContents journal_;
  std::unique_ptr<Dos> dos_;
  // Points into journal_.paths, which must not be resized once an entry has been handled.
  std::vector<const JournalPath*> made_dirs_;
  int failures_ = 0;
};

std::string shown(const std::string& dos_path) { return cp437_to_utf8(dos_path); }

// Cuts at the last backslash and drops it: C:\GAMES\A.EXE gives C:\GAMES and C:\A.EXE gives C:, to
// which temp_name() adds a backslash again. A path without one gives an empty string.
std::string parent_of(const std::string& dos_path) {
  const size_t slash = dos_path.rfind('\\');
  return dos_path.substr(0, slash == std::string::npos ? 0 : slash);
}

// Size and digest count for files only; two directories or two absent entries match by kind alone.
bool same_state(const EntryState::Kind kind, uint64_t size, const std::string& sha, const Current& now) {
  if (kind != now.kind) return false;
  return kind != EntryState::Kind::file || (size == now.size && sha == now.sha256);
}

// Exact down to the nanosecond: a file with the right contents but another time is not yet in its
// first state, so act() restores it again.
bool same_metadata(const HostMetadata& a, const HostMetadata& b) {
  return a.attr == b.attr && a.mode == b.mode && a.uid == b.uid && a.gid == b.gid && a.mtime_sec == b.mtime_sec &&
         a.mtime_nsec == b.mtime_nsec;
}

bool Undo::load(std::string& error) {
  const std::string file = o_.dir + "/" + JOURNAL_FILE;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read '" + file + "'";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (!parse_journal(s.str(), journal_, error)) {
    error = file + ": " + error;
    return false;
  }
  // A drive the run changed nothing on may be gone (a floppy's folder).
  std::set<char> used;
  // The first character of a DOS path is its drive letter, compared below with the letter of each
  // mapping.
  for (const JournalPath& p : journal_.paths)
    if (!p.dos_path.empty()) used.insert(p.dos_path[0]);
  DosConfig config;
  for (const DriveMapping& d : journal_.drives) {
    struct stat st {};
    if (::stat(d.host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      // A drive no path needs is left out of the configuration; a needed one ends the load, as its
      // entries could not be reached.
      if (!used.count(d.letter)) continue;
      error = std::string("the folder of drive ") + d.letter + ": is gone: " + d.host_dir;
      return false;
    }
    config.drives.push_back(d);
  }
  dos_ = std::make_unique<Dos>(config);
  return true;
}

// The state of a path, through the emulated DOS (its file read for the
// digest).
bool Undo::look(const std::string& dos_path, Current& now, std::string& error) {
  now = Current{};
  uint16_t attr = 0;
  const int rc = dos_->get_attr(dos_path, attr);
  // A missing parent directory counts as absent as well, and absent is a normal answer here, not
  // an error.
  if (rc == doserr::FILE_NOT_FOUND || rc == doserr::PATH_NOT_FOUND) return true;
  if (rc != doserr::OK) {
    error = "cannot look at " + shown(dos_path) + " (DOS error " + std::to_string(rc) + ")";
    return false;
  }
  if (attr & dosattr::DIRECTORY) {
    now.kind = EntryState::Kind::dir;
    return true;
  }
  now.kind = EntryState::Kind::file;
  uint16_t h = 0;
  if (int orc = dos_->open(dos_path, 0, h); orc != doserr::OK) {
    error = "cannot read " + shown(dos_path) + " (DOS error " + std::to_string(orc) + ")";
    return false;
  }
  Sha256 sha;
  // DOS returns the count in 16 bits, so the buffer must stay below 65536 bytes.
  char buffer[32768];
  for (;;) {
    uint16_t got = 0;
    if (dos_->read(h, buffer, sizeof buffer, got) != doserr::OK) {
      dos_->close(h);
      error = "cannot read " + shown(dos_path);
      return false;
    }
    if (got == 0) break;
    sha.update(buffer, got);
    now.size += got;
  }
  dos_->close(h);
  now.sha256 = sha.hex();
  return true;
}

// The backup is read by its host path, not through the emulated DOS. One that cannot be opened or
// read to its end gives false and a message.
bool Undo::backup_digest(const EntryState& first, uint64_t& size, std::string& sha, std::string& error) {
  const std::string path = o_.dir + "/" + BACKUP_FOLDER + "/" + first.backup;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && sha256_of_fd(fd, size, sha);
  if (fd >= 0) ::close(fd);
  if (!ok) error = "cannot read the backup " + path + ": " + std::strerror(errno);
  return ok;
}

// Already back as it was (an undo that was interrupted got this far).
bool Undo::in_first_state(const JournalPath& p, const Current& now) {
  // For directories the kind is enough; their metadata is not compared.
  if (p.first.kind != EntryState::Kind::file) return p.first.kind == now.kind;
  uint64_t size = 0;
  std::string sha, error;
  // The journal holds no digest of a first state, so the backup itself is hashed again. A backup
  // that cannot be read counts as not restored, and its message is dropped here.
  if (!backup_digest(p.first, size, sha, error) || !same_state(EntryState::Kind::file, size, sha, now)) return false;
  HostMetadata m;
  return dos_->host_metadata(p.dos_path, m) == doserr::OK && same_metadata(m, p.first.metadata);
}

// Still as the run left it; a change without its completion line (the run
// was killed in it) cannot be checked and counts as left.
bool Undo::as_left(const JournalPath& p, const Current& now) {
  if (!p.left) return true;
  return same_state(p.left->kind, p.left->size, p.left->sha256, now);
}

void Undo::say(const std::string& action, const std::string& dos_path) {
  out_ << (o_.dry_run ? "would " : "") << action << " " << shown(dos_path) << "\n";
}

void Undo::failed(const std::string& what, const std::string& dos_path, int code) {
  err_ << "dosinst: --undo: cannot " << what << " " << shown(dos_path) << " (DOS error " << code << ")\n";
  ++failures_;
}

// Something is always there when this is called: act() has already returned for an entry that was
// absent and is absent now.
void Undo::remove_entry(const JournalPath& p, const Current& now) {
  if (now.kind == EntryState::Kind::dir) {
    if (o_.dry_run) return say("remove directory", p.dos_path);
    const int rc = dos_->rmdir(p.dos_path);
    if (rc == doserr::OK) return say("remove directory", p.dos_path);
    // A directory that still holds entries is kept and reported, but not counted as a failure.
    if (rc == doserr::ACCESS_DENIED) return say("keep directory (not empty)", p.dos_path);
    return failed("remove directory", p.dos_path, rc);
  }
  say("remove", p.dos_path);
  if (o_.dry_run) return;
  dos_->set_attr(p.dos_path, 0);  // a read-only file can go too
  if (int rc = dos_->unlink(p.dos_path); rc != doserr::OK) failed("remove", p.dos_path, rc);
}

// The file written beside the target before it is renamed over it, named
// after the backup: an undo killed before the rename left it there, and the
// next undo writes it again and renames it as it would have.
std::string Undo::temp_name(const JournalPath& p) const {
  // C:\GAMES\A.EXE with backup 000012 gives C:\GAMES\~U000012.TMP.
  return parent_of(p.dos_path) + "\\~U" + p.first.backup + ".TMP";  // six digits: an 8.3 name
}

// True only when the whole backup was written and the new file closed without an error. What a
// failure leaves behind is the caller's to delete.
bool Undo::copy_backup_to(const std::string& backup, const std::string& dos_path) {
  const std::string path = o_.dir + "/" + BACKUP_FOLDER + "/" + backup;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint16_t h = 0;
  bool ok = dos_->create(dos_path, 0, h) == doserr::OK;
  char buffer[32768];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero is the end of the backup; a negative count is a read error and fails the copy.
      ok = n == 0;
      break;
    }
    uint16_t written = 0;
    // The count is checked too, because DOS reports a full disk as a successful write of fewer
    // bytes.
    ok = dos_->write(h, buffer, static_cast<uint16_t>(n), written) == doserr::OK && written == n;
  }
  ::close(fd);
  // An error on closing fails the copy, so a doubtful file is not renamed over the target.
  if (h != 0 && dos_->close(h) != doserr::OK) ok = false;
  return ok;
}

// The temporary name may be taken: by what an earlier undo left there (the
// backup's first bytes, up to all of them), which may be written over, or by
// a file of the user's, which is kept and stops this restore.
bool Undo::temp_is_free(const std::string& backup, const std::string& temp) {
  uint16_t h = 0;
  const int rc = dos_->open(temp, 0, h);
  if (rc == doserr::FILE_NOT_FOUND) return true;
  // Any other error leaves it unknown what has the name, so it counts as taken.
  if (rc != doserr::OK) return false;
  const std::string path = o_.dir + "/" + BACKUP_FOLDER + "/" + backup;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Without the backup nothing can be compared, and the name counts as taken.
  bool prefix = fd >= 0;
  char mine[32768], theirs[32768];
  while (prefix) {
    uint16_t got = 0;
    if (dos_->read(h, theirs, sizeof theirs, got) != doserr::OK) {
      prefix = false;
      break;
    }
    // The file found there ended with no difference, so it is a prefix of the backup; an empty
    // file is one too.
    if (got == 0) break;
    size_t have = 0;
    // A host read may return less than asked, so it is repeated until both pieces are equally
    // long. If the backup ends first, the file found is longer and no copy of it: with 40000 bytes
    // against a backup of 35000, the second round wants 7232 bytes and gets 2232.
    while (have < got) {
      const ssize_t n = ::read(fd, mine + have, got - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    prefix = have == got && std::memcmp(mine, theirs, got) == 0;
  }
  if (fd >= 0) ::close(fd);
  dos_->close(h);
  return prefix;
}

// The contents go to the temporary name first and replace the target in one step, so a copy that
// breaks off leaves the target's contents as they were. The metadata follows once the file has its
// final name.
void Undo::restore_file(const JournalPath& p, const Current& now) {
  say("restore", p.dos_path);
  if (o_.dry_run) return;
  // A directory in the file's place is not cleared away; the entry is reported as failed.
  if (now.kind == EntryState::Kind::dir) return failed("restore (a directory stands there)", p.dos_path, doserr::ACCESS_DENIED);
  const std::string temp = temp_name(p);
  if (!temp_is_free(p.first.backup, temp)) return failed("restore (another file has the name " + temp + ")", p.dos_path, doserr::ACCESS_DENIED);
  if (!copy_backup_to(p.first.backup, temp)) {
    // Deleting is right here, since temp_is_free() found the name unused or holding only bytes of
    // this same backup.
    dos_->unlink(temp);
    return failed("restore", p.dos_path, doserr::WRITE_FAULT);
  }
  if (now.kind == EntryState::Kind::file) dos_->set_attr(p.dos_path, 0);  // the rename may replace it
  if (int rc = dos_->replace(temp, p.dos_path); rc != doserr::OK) {
    dos_->unlink(temp);
    return failed("restore", p.dos_path, rc);
  }
  // The contents are in place by now, so a failure here concerns the metadata alone.
  if (int rc = dos_->set_host_metadata(p.dos_path, p.first.metadata); rc != doserr::OK)
    failed("restore the attributes of", p.dos_path, rc);
}

void Undo::make_dir(const JournalPath& p) {
  say("make directory", p.dos_path);
  if (o_.dry_run) return;
  if (int rc = dos_->mkdir(p.dos_path); rc != doserr::OK) return failed("make directory", p.dos_path, rc);
  // Only directories made here are remembered; one that was there all along keeps its present
  // metadata.
  made_dirs_.push_back(&p);
}

void Undo::act(const JournalPath& p, const Current& now) {
  // An entry already back gets no line of output, so a repeated undo lists just what remained to
  // do.
  if (in_first_state(p, now)) return;
  switch (p.first.kind) {
    case EntryState::Kind::absent: return remove_entry(p, now);
    case EntryState::Kind::file: return restore_file(p, now);
    case EntryState::Kind::dir:
      // A directory standing there has already returned above, which leaves nothing at all or a
      // file.
      if (now.kind == EntryState::Kind::absent) return make_dir(p);
      return failed("make directory (a file stands there)", p.dos_path, doserr::ACCESS_DENIED);
  }
}

int Undo::run() {
  std::string error;
  if (!load(error)) {
    err_ << "dosinst: --undo: " << error << "\n";
    return EXIT_SETUP_ERROR;
  }
  // Every path as it is now, and the ones changed since the run.
  std::vector<Current> now(journal_.paths.size());
  std::vector<std::string> changed;
  for (size_t i = 0; i < journal_.paths.size(); ++i) {
    const JournalPath& p = journal_.paths[i];
    if (!look(p.dos_path, now[i], error)) {
      err_ << "dosinst: --undo: " << error << "\n";
      return EXIT_SETUP_ERROR;
    }
    // Each backup is read in full before the first action, in a dry run too, so a missing one ends
    // the undo while the drives are still untouched.
    if (p.first.kind == EntryState::Kind::file) {
      uint64_t size = 0;
      std::string sha;
      if (!backup_digest(p.first, size, sha, error)) {
        err_ << "dosinst: --undo: " << error << "\n";
        return EXIT_SETUP_ERROR;
      }
    }
    // The second test lets an interrupted undo continue: a file it restored no longer matches what
    // the run left, yet nobody else changed it.
    if (!as_left(p, now[i]) && !in_first_state(p, now[i])) changed.push_back(p.dos_path);
  }
  for (const std::string& c : changed) out_ << "changed since the run: " << shown(c) << "\n";
  // With force the list above is still printed, but the work goes on.
  if (!changed.empty() && !o_.force) {
    err_ << "dosinst: --undo: " << changed.size()
         << " file(s) changed since the run; nothing was undone (--force undoes them too)\n";
    return 1;
  }
  // Latest change first: entries by their last change, programs by theirs.
  std::vector<std::pair<size_t, size_t>> order;  // (line, index); programs after paths
  for (size_t i = 0; i < journal_.paths.size(); ++i) order.emplace_back(journal_.paths[i].last_change, i);
  // Programs are numbered on from the paths: with 5 paths, index 6 is program 1.
  for (size_t i = 0; i < journal_.programs.size(); ++i)
    order.emplace_back(journal_.programs[i].change, journal_.paths.size() + i);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [line, index] : order) {
    if (index >= journal_.paths.size()) {
      out_ << "not undone: " << shown(journal_.programs[index - journal_.paths.size()].dos_path)
           << " ran; what it changed itself is not reversed\n";
      continue;
    }
    // The state passed on is the one seen before the first action, not a fresh look.
    act(journal_.paths[index], now[index]);
  }
  // The directories made again get their times last, after what went in.
  for (const JournalPath* p : made_dirs_)
    if (int rc = dos_->set_host_metadata(p->dos_path, p->first.metadata); rc != doserr::OK)
      failed("restore the attributes of", p->dos_path, rc);
  if (o_.dry_run) out_ << "dry run: nothing was changed\n";
  return failures_ == 0 ? 0 : 1;
}

}  // namespace

int run_undo(const UndoOptions& options, std::ostream& out, std::ostream& err) {
  Undo undo(options, out, err);
  const int code = undo.run();
  out.flush();
  err.flush();
  return code;
}

}  // namespace dosinst
