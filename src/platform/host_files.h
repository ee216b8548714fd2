// What the emulated DOS needs of the host file system beyond plain POSIX
// calls: directory listings, the DOS attribute bits kept on a host file
// (permission bits and the extended attribute user.dosinst.attr), DOS time
// stamps, and the containment test of the sandbox.
//
// The calls on files take descriptors (O_PATH ones do) rather than paths,
// so that they act on what the path walk opened and not on whatever a
// racer has put under that name since.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dosinst::hostfs {

// One name of a host folder and its type as the listing gives it (DT_*).
struct ListedName {
  std::string name;
  unsigned char type = 0;
};

// The names in the folder of descriptor `dir` (without "." and ".."),
// unsorted; empty when it cannot be read. Entries that are certainly no
// regular file, directory or symbolic link (FIFOs, sockets, devices) are
// left out: they do not exist for DOS.
std::vector<ListedName> list_folder(int dir);

// The path through which the kernel reaches the file open on `fd` itself,
// whatever name it has now ("/proc/self/fd/N", or ".../N/name" for an
// entry of the folder open on `fd`).
std::string fd_path(int fd, const std::string& name = {});

// Read-only on the host is "no write permission bit at all": the emulated
// DOS checks this itself because the program may run as root.
bool read_only(const struct stat& st);
// Sets read-only (every write bit cleared) or clears it (the owner's write
// bit set) on the file open on `node`; other permission bits stay.
bool set_read_only(int node, const struct stat& st, bool on);
// The same for the entry `name` of the folder open on `dir`, never through a link.
bool set_read_only_at(int dir, const std::string& name, const struct stat& st, bool on);

// Hidden, system and archive, from the extended attribute where the file
// system keeps extended attributes; 0 elsewhere.
uint8_t stored_bits(int node);
// Stores them (removing the attribute when they are all clear). A file
// system without extended attributes silently keeps nothing.
void store_bits(int node, uint8_t bits);
void store_bits_at(int dir, const std::string& name, uint8_t bits);

// Gives the file open on `node` the identity of the file it is about to
// replace (`old_st`, open on `old_node`): the permission bits, owner and
// group (as far as this user may set them) and the stored DOS bits; no
// stored bits when there is no old file (`old_st` null).
void take_identity(int node, const struct stat* old_st, int old_node);

// The DOS attribute byte of the file open on `node`, or of the entry `name`
// of the folder open on `dir` (never following a link).
uint8_t dos_attributes(int node, const struct stat& st);
uint8_t dos_attributes_at(int dir, const std::string& name, const struct stat& st);

// Only regular files and directories exist for DOS.
bool dos_visible_type(const struct stat& st);

// DOS packed time (h << 11 | m << 5 | s / 2) and date ((y - 1980) << 9 |
// m << 5 | d) of a host modification time, in local time.
void dos_time_date(const struct stat& st, uint16_t& time, uint16_t& date);

// Is `path` (a real path, symbolic links resolved) `root` or inside it?
bool inside(const std::string& root, const std::string& path);

// realpath(3) as a string; none when the entry cannot be resolved.
std::optional<std::string> real_path(const std::string& path);

}  // namespace dosinst::hostfs
