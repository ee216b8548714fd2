// What the emulated DOS needs of the host file system beyond plain POSIX
// calls: directory listings in byte order, the DOS attribute bits kept on a
// host file (permission bits and the extended attribute user.dosinst.attr),
// DOS time stamps, and the containment test of the sandbox.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dosinst::hostfs {

// The names in a host folder (without "." and ".."), sorted by their bytes.
std::vector<std::string> list_sorted(const std::string& dir);

// Read-only on the host is "no write permission bit at all": the emulated
// DOS checks this itself because the program may run as root.
bool read_only(const struct stat& st);
// Sets read-only (every write bit cleared) or clears it (the owner's write
// bit set); other permission bits stay.
bool set_read_only(const std::string& path, const struct stat& st, bool on);

// Hidden, system and archive, from the extended attribute where the file
// system keeps extended attributes; 0 elsewhere.
uint8_t stored_bits(const std::string& path);
// Stores them (removing the attribute when they are all clear). A file
// system without extended attributes silently keeps nothing.
void store_bits(const std::string& path, uint8_t bits);

// Gives `path` the identity of the file it is about to replace: the
// permission bits, owner and group (as far as this user may set them) and
// the stored DOS bits of `old_path` (`old_st`), or no stored bits when
// there is no old file (`old_st` null).
void take_identity(const std::string& path, const std::string& old_path, const struct stat* old_st);

// The DOS attribute byte of a host entry.
uint8_t dos_attributes(const std::string& path, const struct stat& st);

// DOS packed time (h << 11 | m << 5 | s / 2) and date ((y - 1980) << 9 |
// m << 5 | d) of a host modification time, in local time.
void dos_time_date(const struct stat& st, uint16_t& time, uint16_t& date);

// Is `path` (a real path, symbolic links resolved) `root` or inside it?
bool inside(const std::string& root, const std::string& path);

// realpath(3) as a string; none when the entry cannot be resolved.
std::optional<std::string> real_path(const std::string& path);

}  // namespace dosinst::hostfs
