// The emulated DOS: drive letters mapped onto host folders, DOS paths with
// 8.3 names, file handles, directory search, disk queries, IOCTL, absolute
// sectors, the memory control block chain and the environment.
//
// Every call returns a DOS error code (0 = success) the way INT 21h sets AX
// with the carry flag, so callers read like the DOS programs they replace.
// A DOS path never leaves its drive's host folder: that folder is the
// program's sandbox.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dosinst {

class Memory;

// DOS error codes used here.
namespace doserr {
inline constexpr int OK = 0;
inline constexpr int INVALID_FUNCTION = 1;
inline constexpr int FILE_NOT_FOUND = 2;
inline constexpr int PATH_NOT_FOUND = 3;
inline constexpr int TOO_MANY_OPEN = 4;
inline constexpr int ACCESS_DENIED = 5;
inline constexpr int INVALID_HANDLE = 6;
inline constexpr int MCB_DESTROYED = 7;
inline constexpr int INSUFFICIENT_MEMORY = 8;
inline constexpr int INVALID_ACCESS = 12;  // open mode other than 0, 1, 2
inline constexpr int INVALID_DRIVE = 15;
inline constexpr int CURRENT_DIRECTORY = 16;  // rmdir of a current directory
inline constexpr int NOT_SAME_DEVICE = 17;
inline constexpr int NO_MORE_FILES = 18;
inline constexpr int WRITE_PROTECTED = 19;
inline constexpr int NOT_READY = 21;
inline constexpr int WRITE_FAULT = 29;
inline constexpr int READ_FAULT = 30;
inline constexpr int GENERAL_FAILURE = 31;
inline constexpr int DISK_FULL = 39;  // reported by the fault injector for writes
inline constexpr int INVALID_DISK_CHANGE = 34;  // a handle's disk is out of the drive
inline constexpr int FILE_EXISTS = 80;
}  // namespace doserr

// The largest file a drive holds: 2 GiB - 1 bytes. A write past it fails
// as on a full disk.
inline constexpr int64_t MAX_FILE_SIZE = 0x7FFFFFFF;

// File attributes.
namespace dosattr {
inline constexpr uint8_t READ_ONLY = 0x01;
inline constexpr uint8_t HIDDEN = 0x02;
inline constexpr uint8_t SYSTEM = 0x04;
inline constexpr uint8_t VOLUME = 0x08;
inline constexpr uint8_t DIRECTORY = 0x10;
inline constexpr uint8_t ARCHIVE = 0x20;
}  // namespace dosattr

enum class DriveType { hard_disk, floppy, network, cdrom };

struct DriveMapping {
  char letter = 'C';        // 'A' .. 'Z'
  // Empty: a drive with no disk (not ready). A regular file is a FAT disk
  // image: the DOS lays its files out in a private folder of its own, which
  // becomes host_dir, and the drive is write-protected; its label is the
  // image's unless one is given.
  std::string host_dir;
  DriveType type = DriveType::hard_disk;
  std::string label;        // volume label, empty for none
  bool read_only = false;
};

// One memory control block of the emulated chain.
struct McbBlock {
  char type = 'M';         // 'M', 'Z', or anything else for a broken chain
  uint16_t owner = 0;      // 0 free, else the owner's PSP segment
  uint16_t paragraphs = 0;
};

struct DosConfig {
  std::vector<DriveMapping> drives;
  uint8_t version_major = 6;
  uint8_t version_minor = 22;
  // The DOS environment (NAME -> value). Names are kept as given; lookup by
  // the caller is with an upper-cased name.
  std::vector<std::pair<std::string, std::string>> environment;
  // The program's own path as DOS gives it (argument zero), e.g.
  // "A:\INSTALL.EXE"; set by the host command line.
  std::string program_path = "C:\\INSTALL.EXE";
};

// Free-space query (INT 21h 36h).
struct DiskFree {
  uint16_t sectors_per_cluster = 0xFFFF;  // 0xFFFF: invalid drive
  uint16_t free_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
};

// One directory entry of a search.
struct FindEntry {
  uint8_t attr = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  std::string name;
};

// The entry found by find_first / find_next, with the search state.
struct FindData {
  uint8_t attr = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  std::string name;  // 8.3 DOS name as DOS reports it ("README.TXT")
  // search state
  std::vector<FindEntry> pending;
};

// Calls that tests can make fail (root ignores permissions, so a full disk
// or a refused open cannot be produced otherwise). `disk_write` is not a DOS
// call: it is the handle cache putting written data on the host disk, which
// happens later than the write call (when the cache block is full, on a
// seek elsewhere, at the latest on close), so its error is deferred.
enum class DosOp { open, create, read, write, close, unlink, rename, mkdir, rmdir, set_attr, replace, disk_write };
struct DosFault {
  DosOp op = DosOp::write;
  std::string path_contains;  // matched against the upper-case DOS path; empty matches all
  int error = doserr::DISK_FULL;
  int skip = 0;   // let this many matching calls succeed first
  int times = -1; // how many calls fail afterwards; -1 for ever
};

// One change the emulated DOS made on a host folder, or a program that a
// command ran; handed to the change observer (the host's --log). Paths are
// the canonical DOS path and the host path; for renamed and replaced the
// `to_` fields name the new place.
struct DosChange {
  enum class Kind {
    created,      // a new file, reported when its handle closes
    written,      // an existing file truncated or written to, at its close
    deleted,
    renamed,
    replaced,     // a complete new file put in the place of `to_dos_path`
    attributes,   // `attr` holds the new attributes
    made_dir,
    removed_dir,
    ran,          // `arguments` and `exit_code` of a program run
    disk_changed, // `dos_path` "A:" holds disk number `disk` now (host_path: its image or folder)
  };
  Kind kind = Kind::created;
  std::string dos_path, host_path;
  std::string to_dos_path, to_host_path;
  bool target_existed = false;  // replaced: whether `to_` was there before
  uint16_t attr = 0;
  std::string arguments;
  int exit_code = 0;
  int disk = 0;
};

// A change the emulated DOS is about to make on a host folder, handed to
// the intent hook before the host call (the host's --journal keeps what is
// needed to reverse it). `exists`/`is_dir` describe the entry as it is now;
// for renamed and replaced the `to_` fields name the place it goes to. The
// hook may end the run by throwing; the change is then not made.
struct DosIntent {
  enum class Kind {
    create,       // a new file, or an existing one truncated by create
    write,        // an existing file opened for writing
    remove,
    rename,
    replace,      // the complete file `dos_path` put in the place of `to_dos_path`
    attributes,
    make_dir,
    remove_dir,
    run,          // a program is about to run (its own changes are not seen)
  };
  Kind kind = Kind::create;
  std::string dos_path, host_path;
  bool exists = false, is_dir = false;
  std::string to_dos_path, to_host_path;
  bool to_exists = false;
};

// What a host entry holds beyond its bytes: the DOS attribute byte, the
// permission bits, owner and group, and the modification time.
struct HostMetadata {
  uint8_t attr = 0;
  uint32_t mode = 0;  // permission bits (07777)
  uint32_t uid = 0, gid = 0;
  int64_t mtime_sec = 0, mtime_nsec = 0;
};

class Dos {
 public:
  explicit Dos(DosConfig config = {});
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Writes the list of lists and the default MCB chain into memory. Called
  // by the Machine after construction.
  void attach_memory(Memory* memory);

  // --- version, environment
  uint8_t version_major() const;
  uint8_t version_minor() const;
  std::optional<std::string> getenv(const std::string& upper_name) const;
  const std::vector<std::pair<std::string, std::string>>& environment() const;
  void setenv(const std::string& name, const std::string& value);
  const std::string& program_path() const;

  // --- critical errors (INT 24h). The program installs a handler; a call
  // that meets a not-ready or write-protected drive calls it and fails with
  // error 2 (handle calls) or the call's own code. No prompt is ever shown.
  void set_critical_error_handler(std::function<void()> handler);

  // --- drives. Drive numbers: 0 = A. `drive_or_default` 0 = current, 1 = A.
  int current_drive() const;
  int set_current_drive(int drive);         // 0 = A; INVALID_DRIVE if unmapped
  bool drive_valid(int drive) const;        // 0 = A
  int last_drive() const;                   // highest mapped drive number
  const DriveMapping* mapping(int drive) const;  // 0 = A; null if unmapped

  // Current directory of a drive without drive and leading backslash
  // ("GAMES\X", "" for the root); INT 21h 47h.
  int current_dir(int drive_or_default, std::string& out) const;
  int chdir(const std::string& path);
  int mkdir(const std::string& path);
  int rmdir(const std::string& path);
  // Removes the directory with everything DOS sees in it (deltree). A link
  // met on the way, or named, is removed itself and never followed; the
  // folder of a drive, a current directory and the folders above one are
  // never removed. Entries DOS cannot see keep their folders. OK, or the
  // error that kept the named directory from being removed.
  int remove_tree(const std::string& path);

  // --- paths
  // Canonical full DOS path "C:\DIR\FILE.EXT" (upper case, 8.3, "." and ".."
  // resolved, never above the root); INVALID_DRIVE or PATH_NOT_FOUND.
  int canonical(const std::string& path, std::string& out) const;
  // The host path that a DOS path names (the file need not exist, its
  // directory must). Existing entries are matched ignoring letter case.
  int host_path(const std::string& path, std::string& out) const;
  // The DOS path of a host file or folder inside some mapping, if any.
  std::optional<std::string> dos_path_of_host(const std::string& host) const;

  // --- handles (INT 21h 3Ch-42h). Modes: 0 read, 1 write, 2 read/write.
  // Handles are cached (read ahead, write behind). Every other handle and
  // every path call sees the data written so far; a write that fails on
  // its way to the disk fails the handle's next write and its close.
  int open(const std::string& path, int mode, uint16_t& handle);
  int create(const std::string& path, uint8_t attr, uint16_t& handle);  // truncates
  // Creates a file only where no entry has the name (INT 21h 5Bh):
  // FILE_EXISTS otherwise, and what is there is left alone.
  int create_new(const std::string& path, uint8_t attr, uint16_t& handle);
  int read(uint16_t handle, void* buffer, uint16_t count, uint16_t& got);
  // A write of 0 bytes cuts the file at the current position, as DOS does.
  int write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& written);
  // whence 0 start, 1 current, 2 end.
  int seek(uint16_t handle, int32_t offset, int whence, uint32_t& position);
  int length(uint16_t handle, uint32_t& length);
  int close(uint16_t handle);
  int unlink(const std::string& path);
  int rename(const std::string& from, const std::string& to);  // same drive, target must not exist
  int get_attr(const std::string& path, uint16_t& attr) const;
  int set_attr(const std::string& path, uint16_t attr);
  // Puts the complete file `from` in the place of `to` at once (the host's
  // atomic rename), replacing it; the new file keeps the replaced one's
  // permission bits, owner, group and DOS attributes (a new target gets
  // none of `from`'s). A read-only target is refused. Internal service for
  // the file commands' write-beside-and-rename; no script reaches it.
  int replace(const std::string& from, const std::string& to);
  // Same host file? (a copy onto its own source must fail)
  bool same_file(const std::string& a, const std::string& b) const;
  // A host program is about to run or has just ended: every handle's
  // written data goes to the host disk for the program to find, and
  // nothing read ahead is trusted any more, since the program may have
  // changed any file behind the open handles.
  void host_files_changed();

  // --- disk sets: a floppy or CD-ROM letter mapped more than once holds
  // one of its disks at a time, disk 1 at the start. After a change the
  // drive shows the new disk from its root; a handle open on the old disk
  // fails its next read or write with INVALID_DISK_CHANGE (critical error).
  int disk_count(int drive) const;   // 0 = A; 1 for a drive of one disk, 0 unmapped
  int disk_number(int drive) const;  // 1-based
  // INVALID_DRIVE, or INVALID_FUNCTION for a number the set does not have.
  int change_disk(int drive, int number);
  // Every set to its next disk, after the last back to the first.
  void next_disks();

  // --- directory search (INT 21h 4Eh/4Fh)
  int find_first(const std::string& pattern, uint8_t attr, FindData& out);
  int find_next(FindData& data);

  // --- disks
  DiskFree free_space(int drive_or_default);
  // IOCTL 4409h: DX attribute word (bit 12 set: remote).
  int ioctl_remote(int drive_or_default, uint16_t& dx);
  // IOCTL 440Eh: logical drive map (AL = 0 when only one letter maps the
  // drive, else the letter last used for it, 1 = A).
  int ioctl_logical_map(int drive_or_default, uint8_t& al);
  // IOCTL 440Dh CL=60h: device type of the block device (5 hard disk,
  // 7 floppy of 1.44 MB ...).
  int ioctl_device_type(int drive_or_default, uint8_t& device_type);
  // INT 25h / 26h, drive 0 = A. Answered from readiness and write
  // permission; nothing is ever written to the host.
  int read_sector(int drive, uint32_t sector, uint8_t* buffer512);
  int write_sector(int drive, uint32_t sector, const uint8_t* buffer512);

  // --- memory: list of lists (INT 21h 52h) and the MCB chain.
  void list_of_lists(uint16_t& es, uint16_t& bx) const;
  uint16_t psp_segment() const;
  // Replaces the chain (tests); the first block is placed where the word
  // before the list of lists points.
  void set_mcb_chain(const std::vector<McbBlock>& blocks);

  // --- change observer: told of every change made on a host folder, after
  // it succeeded. Commands that run programs report them here too.
  void set_change_observer(std::function<void(const DosChange&)> observer);
  void report_change(const DosChange& change) const;
  // --- intent hook: told of every change before it is made (see DosIntent).
  // Commands that run programs announce them here too.
  void set_intent_hook(std::function<void(const DosIntent&)> hook);
  void announce_change(const DosIntent& intent) const;

  // --- host metadata of an entry (dos_metadata.cpp), for putting an entry
  // back as it was: read, and set (owner, permission bits, DOS attribute
  // bits, modification time, in that order).
  int host_metadata(const std::string& path, HostMetadata& out) const;
  int set_host_metadata(const std::string& path, const HostMetadata& m);

  // --- fault injection for tests
  void inject_fault(const DosFault& fault);
  void clear_faults();

 private:
  int create_file(const std::string& path, uint8_t attr, uint16_t& handle, bool only_new);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Line-oriented text stream over a DOS handle: reads turn CR LF into LF and
// stop at Ctrl-Z; writes turn LF into CR LF. Used by the script's numbered
// files and the INI and start-up file code.
class TextStream {
 public:
  TextStream(Dos& dos, uint16_t handle) : dos_(&dos), handle_(handle) {}
  // Reads up to `max` characters of one line (without its line end) into
  // `line`; false at end of file. A longer line is returned in pieces.
  bool read_line(std::string& line, size_t max);
  bool at_eof();
  int write(const std::string& text);  // LF becomes CR LF
  uint16_t handle() const { return handle_; }

 private:
  Dos* dos_;
  uint16_t handle_;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
  bool fill();
};

}  // namespace dosinst
