/*
 * Translates between host files and what DOS shows of them: listings, attributes, time stamps and
 * path containment. An attribute byte comes from two places: the directory and read-only flags
 * from the mode in the caller's stat, the other bits from a one-byte extended attribute. Calls on
 * an open node go through its /proc/self/fd path, because fchmod and fgetxattr refuse O_PATH
 * descriptors. The _at calls name an entry of an open folder and do not follow a link there.
 */
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/dos.h"

namespace dosinst::hostfs {

namespace {
constexpr const char* ATTR_NAME = "user.dosinst.attr";
constexpr uint8_t STORED_MASK = dosattr::HIDDEN | dosattr::SYSTEM | dosattr::ARCHIVE;
constexpr mode_t ALL_WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;

// DT_UNKNOWN, which some file systems report instead of a type, passes, as do symbolic links; only
// a stat can settle those.
bool never_visible(unsigned char type) {
  return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

uint8_t attribute_bits(uint8_t stored, const struct stat& st) {
  uint8_t a = stored;
  if (S_ISDIR(st.st_mode))
    a |= dosattr::DIRECTORY;
  else if (read_only(st))
    a |= dosattr::READ_ONLY;
  return a;
}

}  // namespace

std::vector<ListedName> list_folder(int dir) {
  std::vector<ListedName> names;
  // An O_PATH descriptor cannot be read; "." opened from it is the same folder.
  int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(fdopendir(fd), closedir);
  // Once fdopendir succeeds, closedir closes fd too; only after a failure is fd still this
  // function's to close.
  if (!d) {
    ::close(fd);
    return names;
  }
  while (dirent* e = readdir(d.get())) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
    if (never_visible(e->d_type)) continue;
    names.push_back(ListedName{e->d_name, e->d_type});
  }
  return names;
}

std::string fd_path(int fd, const std::string& name) {
  std::string p = "/proc/self/fd/" + std::to_string(fd);
  if (!name.empty()) p += "/" + name;
  return p;
}

bool read_only(const struct stat& st) { return (st.st_mode & ALL_WRITE_BITS) == 0; }

bool set_read_only(int node, const struct stat& st, bool on) {
  mode_t mode = st.st_mode & 07777;
  // Mode 0664 set read-only becomes 0444, and clearing that gives 0644: which write bits were
  // there before is not kept.
  mode = on ? (mode & ~ALL_WRITE_BITS) : (mode | S_IWUSR);
  return chmod(fd_path(node).c_str(), mode) == 0;
}

bool set_read_only_at(int dir, const std::string& name, const struct stat& st, bool on) {
  mode_t mode = st.st_mode & 07777;
  mode = on ? (mode & ~ALL_WRITE_BITS) : (mode | S_IWUSR);
  return fchmodat(dir, name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0;
}

uint8_t stored_bits(int node) {
  unsigned char value = 0;
  // With room for one byte, a longer value fails with ERANGE and counts as no stored bits, like a
  // missing attribute.
  ssize_t n = getxattr(fd_path(node).c_str(), ATTR_NAME, &value, 1);
  return n == 1 ? static_cast<uint8_t>(value & STORED_MASK) : 0;
}

void store_bits(int node, uint8_t bits) {
  bits &= STORED_MASK;
  const std::string path = fd_path(node);
  if (bits == 0) {
    removexattr(path.c_str(), ATTR_NAME);
    return;
  }
  unsigned char value = bits;
  setxattr(path.c_str(), ATTR_NAME, &value, 1, 0);
}

void store_bits_at(int dir, const std::string& name, uint8_t bits) {
  bits &= STORED_MASK;
  const std::string path = fd_path(dir, name);
  if (bits == 0) {
    lremovexattr(path.c_str(), ATTR_NAME);
    return;
  }
  unsigned char value = bits;
  lsetxattr(path.c_str(), ATTR_NAME, &value, 1, 0);
}

void take_identity(int node, const struct stat* old_st, int old_node) {
  if (old_st == nullptr) {
    store_bits(node, 0);
    return;
  }
  const std::string path = fd_path(node);
  // Owner first: a change of owner may clear permission bits.
  if (chown(path.c_str(), old_st->st_uid, old_st->st_gid) != 0) {
    // An owner of -1 leaves the owner alone, so that at least the group is taken over where this
    // user may set it.
    const int ignored = chown(path.c_str(), static_cast<uid_t>(-1), old_st->st_gid);
    (void)ignored;  // another user's file: this user's new file stays this user's
  }
  chmod(path.c_str(), old_st->st_mode & 07777);
  store_bits(node, stored_bits(old_node));
}

uint8_t dos_attributes(int node, const struct stat& st) { return attribute_bits(stored_bits(node), st); }

uint8_t dos_attributes_at(int dir, const std::string& name, const struct stat& st) {
  unsigned char value = 0;
  ssize_t n = lgetxattr(fd_path(dir, name).c_str(), ATTR_NAME, &value, 1);
  return attribute_bits(n == 1 ? static_cast<uint8_t>(value & STORED_MASK) : 0, st);
}

bool dos_visible_type(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

void dos_time_date(const struct stat& st, uint16_t& time, uint16_t& date) {
  std::tm t{};
  time_t when = st.st_mtime;
  localtime_r(&when, &t);
  if (t.tm_year < 80) {  // DOS dates begin in 1980
    time = 0;
    date = static_cast<uint16_t>((1 << 5) | 1);
    return;
  }
  int year = std::min(t.tm_year - 80, 127);
  // 14:30:20 packs to 28672 + 960 + 10 = 29642; the two-second steps drop an odd second.
  time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  // 15 March 1995 packs to 7680 + 96 + 15 = 7791; tm_mon counts from 0, DOS months from 1.
  date = static_cast<uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

bool inside(const std::string& root, const std::string& path) {
  if (path == root) return true;
  if (root == "/") return !path.empty() && path[0] == '/';
  // The slash test keeps "/games2" out of "/games". The root "/" needs its own case above because
  // it already ends in the slash looked for here.
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> r(realpath(path.c_str(), nullptr), std::free);
  if (!r) return std::nullopt;
  return std::string(r.get());
}

}  // namespace dosinst::hostfs
