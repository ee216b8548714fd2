/*
 * Keeps an append-only record of each change to a drive, written so that the record is always
 * ahead of the disk. A factory checks the target folder, opens the file and writes the head. After
 * that, before() stores the first state of the paths involved and then the intent line, and
 * after() reads the result back from the host and adds the completion line. The two must alternate
 * around a change, since a completion line is only valid for a path that already has a first
 * state. The first failure is remembered in failure_, and from then on no further line is written.
 */
#include "journal/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "journal/journal_format.h"
#include "journal/sha256.h"
#include "platform/cp437.h"
#include "platform/host_files.h"
#include "platform/program_exit.h"

namespace dosinst {

namespace {

// The word becomes the second field of a "change" line. parse_journal tells only "run" apart from
// the rest, because a run names a program and not a path with a state.
const char* change_name(DosIntent::Kind k) {
  switch (k) {
    case DosIntent::Kind::create: return "create";
    case DosIntent::Kind::write: return "write";
    case DosIntent::Kind::remove: return "remove";
    case DosIntent::Kind::rename: return "rename";
    case DosIntent::Kind::replace: return "replace";
    case DosIntent::Kind::attributes: return "attributes";
    case DosIntent::Kind::make_dir: return "mkdir";
    case DosIntent::Kind::remove_dir: return "rmdir";
    case DosIntent::Kind::run: return "run";
  }
  return "?";
}

// These two kinds touch a second path, so before() keeps two first states and writes a six-field
// line for them.
bool moves(DosIntent::Kind k) { return k == DosIntent::Kind::rename || k == DosIntent::Kind::replace; }

// Whether the folder is there and holds nothing (false with errno set when
// it cannot be read).
bool empty_folder(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
  ::closedir(d);
  // Set after closedir, which may itself change errno. The caller tells a folder with contents
  // from an unreadable one by this value.
  if (!empty) errno = ENOTEMPTY;
  return empty;
}

// Makes the folder, or checks that it is an empty one; true when it was made.
bool make_journal_folder(const std::string& dir, bool& made, std::string& error) {
  made = false;
  if (::mkdir(dir.c_str(), 0777) == 0) {
    made = true;
    return true;
  }
  // EEXIST also comes back when the name belongs to a plain file. Then opendir fails, and the
  // message carries its reason instead of "is not empty".
  if (errno == EEXIST && empty_folder(dir)) return true;
  error = "--journal: '" + dir + "' " +
          (errno == ENOTEMPTY ? std::string("is not empty") : std::string("cannot be made: ") + std::strerror(errno));
  return false;
}

// A drive folder the journal folder lies in, or holds: the journal would
// then journal itself, or an undo could touch it.
std::string drive_conflict(const std::string& journal, const std::vector<DriveMapping>& drives) {
  // Both directions are tested for each drive. Drives without a host folder, or whose folder does
  // not resolve, are passed over.
  for (const DriveMapping& d : drives) {
    if (d.host_dir.empty()) continue;
    const auto root = hostfs::real_path(d.host_dir);
    if (!root) continue;
    const std::string letter = std::string(1, d.letter) + ":";
    if (hostfs::inside(*root, journal)) return "lies inside the folder of drive " + letter;
    if (hostfs::inside(journal, *root)) return "holds the folder of drive " + letter;
  }
  return "";
}

// A write may take only part of the data, so the loop goes on from where the kernel stopped: of
// 100 bytes with 60 taken, the next call offers the last 40. An interrupted call is repeated.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for the message; returning here
      // also keeps the loop from spinning.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies from the current offset of one descriptor to the other until end of file. On false, errno
// tells which read or write failed.
bool copy_fd(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, buffer, static_cast<size_t>(n))) return false;
  }
}

HostMetadata metadata_of(int fd, const struct stat& st) {
  HostMetadata m;
  m.attr = hostfs::dos_attributes(fd, st);
  // Keeps the permission, set-id and sticky bits and drops the file type. parse_metadata refuses a
  // mode above 07777, so the mask is part of the format.
  m.mode = st.st_mode & 07777;
  m.uid = st.st_uid;
  m.gid = st.st_gid;
  m.mtime_sec = st.st_mtim.tv_sec;
  m.mtime_nsec = st.st_mtim.tv_nsec;
  return m;
}

}  // namespace

std::unique_ptr<Journal> Journal::create(const std::string& dir, const std::vector<DriveMapping>& drives,
                                         std::string& error) {
  // Remembers whether this call made the folder, so that a refusal removes only a folder of its
  // own and leaves one that was there before.
  bool made = false;
  if (!make_journal_folder(dir, made, error)) return nullptr;
  auto refuse = [&](const std::string& why) -> std::unique_ptr<Journal> {
    error = "--journal: '" + dir + "' " + why;
    if (made) ::rmdir(dir.c_str());
    return nullptr;
  };
  // The conflict test compares resolved paths, so a symbolic link cannot hide that the journal and
  // a drive overlap. Resolving needs the folder to exist, which is why it is made first.
  const auto real = hostfs::real_path(dir);
  if (!real) return refuse("cannot be resolved");
  if (std::string conflict = drive_conflict(*real, drives); !conflict.empty()) return refuse(conflict);
  if (::mkdir((*real + "/" + BACKUP_FOLDER).c_str(), 0700) != 0)
    return refuse(std::string("cannot hold backups: ") + std::strerror(errno));
  const std::string file = *real + "/" + JOURNAL_FILE;
  // O_EXCL refuses a file that is already there, O_APPEND puts every write at the end, and
  // O_CLOEXEC keeps the descriptor out of programs the run starts.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return refuse(std::string("cannot hold the journal: ") + std::strerror(errno));
  // The constructor is private, so make_unique cannot reach it. From here on the object owns the
  // descriptor, and the early return below closes it through the destructor.
  std::unique_ptr<Journal> j(new Journal(*real, fd));
  bool ok = j->write_line({JOURNAL_MAGIC, "1"});
  for (const DriveMapping& d : drives) {
    if (d.host_dir.empty()) continue;
    // Once a write has failed, the short circuit skips the later ones, so errno still belongs to
    // the first failure when the message is built.
    ok = ok && j->write_line({"drive", std::string(1, d.letter), hostfs::real_path(d.host_dir).value_or(d.host_dir)});
  }
  if (!ok) {
    error = "--journal: cannot write '" + file + "': " + std::strerror(errno);
    return nullptr;
  }
  return j;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

bool Journal::write_line(const std::vector<std::string>& fields) {
  const std::string line = journal_line(fields);
  return write_all(fd_, line.data(), line.size());
}

// Reads errno, so call it straight after the step that failed. Only the first failure is stored
// and told; later ones would merely be its consequences.
void Journal::fail(const std::string& what) {
  if (failure_.empty()) {
    failure_ = "--journal: " + what + ": " + std::strerror(errno);
    if (say_) say_(failure_);
  }
}

// Fills in the metadata from the opened descriptor, so it describes the same entry whose bytes are
// copied. A folder yields metadata only, and the name is left as the caller set it.
bool Journal::back_up(const std::string& host, std::string& name, HostMetadata& m, bool& is_dir) {
  const int from = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (from < 0) return false;
  if (::fstat(from, &st) != 0) {
    ::close(from);
    return false;
  }
  m = metadata_of(from, st);
  is_dir = S_ISDIR(st.st_mode);
  if (is_dir) {
    ::close(from);
    return true;
  }
  // Names have exactly six digits, and parse_state rejects any other length, so the count stops at
  // 999999.
  if (backups_ >= 999999) {
    errno = EMFILE;
    ::close(from);
    return false;
  }
  char number[16];
  // The counter is raised before use, so the first backup is "000001". A number whose copy fails
  // is not used again.
  std::snprintf(number, sizeof number, "%06u", ++backups_);
  name = number;
  const std::string path = dir_ + "/" + BACKUP_FOLDER + "/" + name;
  const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = to >= 0 && copy_fd(from, to);
  const int saved = errno;
  if (to >= 0 && ::close(to) != 0) ok = false;
  ::close(from);
  if (!ok) errno = saved;
  return ok;
}

// Returns true at once for a path already seen: its present contents come from this run, and
// saving them would not give back the original state.
bool Journal::keep_first_state(const std::string& dos_path, const std::string& host_path, bool exists) {
  const std::string key = cp437_to_utf8(dos_path);
  if (seen_.count(key)) return true;
  std::vector<std::string> line = {"first", key};
  if (!exists) {
    line.push_back("absent");
  } else {
    // Stays "-" for a folder, so that "dir" and "file" lines have the same number of fields.
    std::string backup = "-";
    HostMetadata m;
    bool is_dir = false;
    if (!back_up(host_path, backup, m, is_dir)) {
      fail("cannot keep the first state of " + key + " (" + host_path + ")");
      return false;
    }
    line.push_back(is_dir ? "dir" : "file");
    line.push_back(backup);
    for (std::string& f : metadata_fields(m)) line.push_back(std::move(f));
  }
  // The line is written after the backup is complete, so a run killed in between leaves an unused
  // backup and not a line naming a missing one.
  if (!write_line(line)) {
    fail("cannot write '" + dir_ + "/" + JOURNAL_FILE + "'");
    return false;
  }
  // Marked as seen only once the line is out.
  seen_.insert(key);
  return true;
}

void Journal::before(const DosIntent& i) {
  if (failure_.empty()) {
    std::vector<std::string> line = {"change", change_name(i.kind), cp437_to_utf8(i.dos_path), i.host_path};
    bool ok = true;
    if (i.kind != DosIntent::Kind::run) ok = keep_first_state(i.dos_path, i.host_path, i.exists);
    // A rename from C:\A to C:\B gives "change", "rename", C:\A, its host path, C:\B, its host
    // path. The target needs its own first state because the move may overwrite it.
    if (ok && moves(i.kind)) {
      ok = keep_first_state(i.to_dos_path, i.to_host_path, i.to_exists);
      line.push_back(cp437_to_utf8(i.to_dos_path));
      line.push_back(i.to_host_path);
    }
    if (ok && !write_line(line)) fail("cannot write '" + dir_ + "/" + JOURNAL_FILE + "'");
  }
  // Nothing may change that the journal could not undo.
  if (!failure_.empty()) throw ProgramExit{EXIT_SETUP_ERROR};
}

void Journal::complete(const std::string& dos_path, const char* state) {
  if (failure_.empty() && !write_line({"done", cp437_to_utf8(dos_path), state}))
    fail("cannot write '" + dir_ + "/" + JOURNAL_FILE + "'");
}

// Records what the host holds now and not what the change was meant to leave. An entry that has
// gone missing is therefore written as "absent" and is no failure.
void Journal::complete_file(const std::string& dos_path, const std::string& host_path) {
  if (!failure_.empty()) return;
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) complete(dos_path, "absent");
    else fail("cannot read " + host_path);
    return;
  }
  struct stat st {};
  uint64_t size = 0;
  std::string sha;
  bool ok = ::fstat(fd, &st) == 0;
  const bool dir = ok && S_ISDIR(st.st_mode);
  // A folder has no bytes to hash, so it skips the checksum.
  ok = ok && (dir || sha256_of_fd(fd, size, sha));
  ::close(fd);
  if (!ok) {
    fail("cannot read " + host_path);
    return;
  }
  if (dir) {
    complete(dos_path, "dir");
  } else if (!write_line({"done", cp437_to_utf8(dos_path), "file", std::to_string(size), sha})) {
    fail("cannot write '" + dir_ + "/" + JOURNAL_FILE + "'");
  }
}

void Journal::after(const DosChange& c) {
  switch (c.kind) {
    case DosChange::Kind::created:
    case DosChange::Kind::written:
    case DosChange::Kind::attributes:
      complete_file(c.dos_path, c.host_path);
      break;
    case DosChange::Kind::deleted:
    case DosChange::Kind::removed_dir:
      complete(c.dos_path, "absent");
      break;
    case DosChange::Kind::renamed:
    case DosChange::Kind::replaced:
      // The old name is closed as absent and the new one measured, giving each path of the move
      // its own completion line.
      complete(c.dos_path, "absent");
      complete_file(c.to_dos_path, c.to_host_path);
      break;
    case DosChange::Kind::made_dir:
      complete(c.dos_path, "dir");
      break;
    case DosChange::Kind::ran:
      if (failure_.empty() &&
          !write_line({"ran", cp437_to_utf8(c.dos_path), c.host_path, std::to_string(c.exit_code)}))
        fail("cannot write '" + dir_ + "/" + JOURNAL_FILE + "'");
      break;
    case DosChange::Kind::disk_changed:
      break;  // a change of disk changes no file
  }
}

}  // namespace dosinst
