// The private state of the emulated DOS, shared by its units (drives and
// paths, handles, search, disks, memory). Not for use outside src/platform.
#pragma once

#include <sys/stat.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dos.h"
#include "platform/file_cache.h"
#include "platform/folder_index.h"
#include "platform/host_fd.h"
#include "platform/image_folder.h"

namespace dosinst {

class Memory;

// A DOS path taken apart: drive number (0 = A) and its 8.3 components below
// the root, "." and ".." already resolved.
struct DosPath {
  int drive = 0;
  std::vector<std::string> parts;
  std::string text() const;  // "C:\DIR\FILE.EXT"
};

// Where a DOS path lies on the host, as the walk down the drive's folder
// found it. The descriptors keep what was found, so the call acts on that
// and not on whatever has been put under its name since.
struct HostEntry {
  SharedFd dir;          // O_PATH: the folder holding the entry (none for a root)
  std::string name;      // the entry's host name there, or the name to create
  std::string host;      // host path, for reports and host programs
  bool exists = false;   // a regular file, a directory, or (not followed) a link
  bool link = false;     // the entry is a symbolic link
  bool broken = false;   // a followed link leads nowhere DOS may go
  bool in_read_only = false;  // inside the folder of a read-only mapping
  // O_PATH: what is there. A folder or a followed link's target is opened
  // by the walk; a plain file is opened from `dir` and `name` at the first
  // get(), and only when it still is the file the walk found.
  class Node {
   public:
    Node& operator=(SharedFd fd) {
      fd_ = std::move(fd);
      return *this;
    }
    void defer(const HostEntry* entry) { entry_ = entry; }
    int get() const;
    bool ok() const { return get() >= 0; }
    bool opened() const { return fd_.ok(); }  // without opening it now
    const SharedFd& shared() const {
      get();
      return fd_;
    }

   private:
    mutable SharedFd fd_;
    mutable const HostEntry* entry_ = nullptr;
  } node;
  struct stat st {};     // of what is there, valid when exists
  bool is_dir() const { return exists && S_ISDIR(st.st_mode); }
  HostEntry() = default;
  HostEntry(const HostEntry&) = delete;
  HostEntry& operator=(const HostEntry&) = delete;
  HostEntry& operator=(HostEntry&&) = delete;
};

// Whether the last component of a path is followed when it is a link:
// reading and other non-destructive calls follow it, deleting, renaming and
// making entries act on the link itself.
enum class Follow { last, entry };

struct OpenFile {
  OpenFile(int fd, int mode, std::string path, int drive, const struct stat& st, FileCache::DiskCheck check)
      : cache(fd, std::move(check)), mode(mode), dos_path(std::move(path)), drive(drive), dev(st.st_dev),
        ino(st.st_ino) {}
  FileCache cache;
  int mode = 0;           // 0 read, 1 write, 2 read/write
  std::string dos_path;   // canonical, for fault matching
  int drive = 0;
  dev_t dev;              // the host file, to find other handles on it
  ino_t ino;
  uint32_t disk = 0;      // the drive's disk changes when it was opened
  bool same_file(const OpenFile& o) const { return dev == o.dev && ino == o.ino; }
  // For the change observer: the host file, whether the handle created it
  // (and whether it was there before), and whether anything was written.
  std::string host;
  bool created = false, existed = false, changed = false;
};

struct Dos::Impl {
  DosConfig config;
  Memory* memory = nullptr;
  std::array<int, 26> mapping_index{};  // index into config.drives, -1 unmapped
  std::array<std::string, 26> root;     // real host folder of each drive
  // The folder of each drive, opened at first use, and the identities of
  // the folders of read-only mappings (dos_walk.cpp).
  mutable std::array<SharedFd, 26> root_fd;
  // Folders the walk opened, by parent identity and host name; a folder is
  // taken from here when the name still leads to the same identity.
  struct OpenedFolder {
    dev_t dev;
    ino_t ino;
    SharedFd fd;
  };
  mutable std::map<std::tuple<dev_t, ino_t, std::string>, OpenedFolder> opened_folders;
  std::vector<std::pair<dev_t, ino_t>> read_only_folders;
  std::vector<std::string> read_only_paths;  // and their real paths, also for folders not there (yet)
  std::array<bool, 26> under_read_only{};  // the drive's folder lies in a read-only mapping
  mutable FolderIndexes indexes;
  std::array<std::vector<std::string>, 26> cwd;
  int current = 2;
  std::map<uint16_t, OpenFile> files;
  std::function<void()> critical;
  std::vector<DosFault> faults;
  std::vector<McbBlock> chain;
  std::function<void(const DosChange&)> observer;
  std::function<void(const DosIntent&)> intent_hook;
  // Image drives and disk sets (dos_disk_sets.cpp), by mapping index: the
  // folder each image is laid out in and its space; per letter the
  // mappings of its set in order and the number of changes so far.
  std::vector<std::string> image_path;  // "" for a folder
  std::vector<std::unique_ptr<ImageFolder>> image_folders;
  std::vector<std::optional<DiskFree>> image_space;
  std::vector<uint64_t> image_bytes;  // the volume's size, 0 for a folder
  std::array<std::vector<int>, 26> disk_set;
  std::array<uint32_t, 26> disk_changes{};
  void mount_images();
  // The space of an image drive's disk, none for a folder.
  std::optional<DiskFree> image_disk_space(int drive) const;
  // The IOCTL device type of a floppy image by its size, none for a folder.
  std::optional<uint8_t> image_device_type(int drive) const;

  // Change reports (dos_changes.cpp).
  void notify(const DosChange& change) const;
  void note_open(uint16_t handle, const std::string& host, bool created, bool existed);
  void note_closed(const OpenFile& f) const;
  void note_path(DosChange::Kind kind, const DosPath& p, const std::string& host) const;
  void note_move(DosChange::Kind kind, const DosPath& from, const std::string& from_host, const DosPath& to,
                 const std::string& to_host, bool target_existed) const;
  void note_attributes(const DosPath& p, const std::string& host, uint16_t attr) const;
  // Intents, before the host call (dos_changes.cpp).
  void intend(DosIntent::Kind kind, const DosPath& p, const HostEntry& e) const;
  void intend_at(DosIntent::Kind kind, const DosPath& p, const std::string& host, bool is_dir) const;
  void intend_move(DosIntent::Kind kind, const DosPath& from, const HostEntry& ef, const DosPath& to,
                   const HostEntry& et) const;

  static constexpr uint16_t FIRST_HANDLE = 5;   // 0-4 are the standard devices
  static constexpr uint16_t HANDLE_LIMIT = 20;  // handles per program, as in the PSP

  explicit Impl(DosConfig c);

  const DriveMapping* drive(int d) const;
  bool ready(int d) const { return drive(d) && !drive(d)->host_dir.empty(); }
  // Resolves a drive argument: 0 current, 1 A ...; -1 when unmapped.
  int drive_of(int drive_or_default) const;

  // The critical-error path: the program's handler runs and the call fails.
  int critical_error(int code) const;
  // Checks readiness (and, for changes, writability) of drive d.
  int check_drive(int d, bool changes, int handle_code) const;

  // A configured fault for this call, or OK.
  int fault(DosOp op, const std::string& dos_path);

  // Path parsing (dos_paths.cpp).
  int parse(const std::string& path, DosPath& out, bool wildcard_last = false) const;

  // The walk down a drive's folder (dos_walk.cpp): every component opened
  // with O_PATH | O_NOFOLLOW from its parent's descriptor, links inside the
  // drive resolved by the walk itself (at most 40 per path), never one that
  // leads out of the drive.
  void open_roots();
  int root_of(int drive) const;  // the drive folder's descriptor, or -1
  int resolve(const DosPath& p, HostEntry& out, Follow follow = Follow::last) const;
  // The start of a call that changes one named entry (not a root), a link
  // itself rather than what it leads to: cached writes settled, the path
  // parsed, the drive ready for changes, the entry resolved.
  int resolve_entry_to_change(const std::string& path, DosPath& p, HostEntry& out);
  int walk_down(const DosPath& p, HostEntry& out, Follow follow) const;
  bool read_only_folder(const struct stat& st) const;
  bool read_only_path(const std::string& host) const;
  // The identities of every drive's folder and of each folder on the way
  // to a current directory: deltree and rd never remove them.
  std::vector<std::pair<dev_t, ino_t>> guarded_folders() const;
  // The error of a change refused inside a read-only mapping.
  int read_only_error(int handle_code) const { return critical_error(handle_code ? handle_code : doserr::WRITE_PROTECTED); }
  // Clears a file's attributes before deltree deletes it (dos_tree.cpp).
  void clear_attributes(int dir, const std::string& name, const DosPath& p, const std::string& host);
  // The descriptor of the folder `name` (whose lstat is `st`) in the folder
  // open on `parent` (known by `parent_key`): from the cache of opened
  // folders, or opened now. Invalid when it is no longer that folder.
  SharedFd open_folder(int parent, std::pair<dev_t, ino_t> parent_key, const std::string& name,
                       const struct stat& st) const;
  // A descriptor with `flags` on the regular file of the entry, and its
  // fstat; invalid when the entry no longer is that regular file.
  static Fd reopen(const HostEntry& e, int flags, struct stat& st);
  // The DOS attributes of an entry, and changes of them.
  static uint8_t attributes_of(const HostEntry& e);
  static bool set_read_only_of(const HostEntry& e, bool on);
  static void store_bits_of(const HostEntry& e, uint8_t bits);

  OpenFile* file(uint16_t handle);
  // The lowest free handle number, or TOO_MANY_OPEN.
  int free_handle(uint16_t& handle) const;
  // Makes `handle` the DOS handle of the host descriptor `fd`.
  void add_file(uint16_t handle, int fd, int mode, const DosPath& p, const struct stat& st);
  // Before a call on `handle`: the other handles on the same host file put
  // their written data on the disk, and forget what they read ahead when
  // this call changes the file.
  void sync_peers(uint16_t handle, bool changes);
  // Before a path call: every handle's written data goes to the disk and
  // nothing read ahead is trusted any more (the call may replace, cut or
  // remove a file, or a host program may read it).
  void settle();
};

}  // namespace dosinst
