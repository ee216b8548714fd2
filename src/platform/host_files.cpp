#include "platform/host_files.h"

#include <dirent.h>
#include <unistd.h>
#include <sys/xattr.h>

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
}  // namespace

std::vector<std::string> list_sorted(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return names;
  while (dirent* e = readdir(d.get())) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool read_only(const struct stat& st) { return (st.st_mode & ALL_WRITE_BITS) == 0; }

bool set_read_only(const std::string& path, const struct stat& st, bool on) {
  mode_t mode = st.st_mode & 07777;
  mode = on ? (mode & ~ALL_WRITE_BITS) : (mode | S_IWUSR);
  return chmod(path.c_str(), mode) == 0;
}

uint8_t stored_bits(const std::string& path) {
  unsigned char value = 0;
  ssize_t n = getxattr(path.c_str(), ATTR_NAME, &value, 1);
  return n == 1 ? static_cast<uint8_t>(value & STORED_MASK) : 0;
}

void store_bits(const std::string& path, uint8_t bits) {
  bits &= STORED_MASK;
  if (bits == 0) {
    removexattr(path.c_str(), ATTR_NAME);
    return;
  }
  unsigned char value = bits;
  setxattr(path.c_str(), ATTR_NAME, &value, 1, 0);
}

void take_identity(const std::string& path, const std::string& old_path, const struct stat* old_st) {
  if (old_st == nullptr) {
    store_bits(path, 0);
    return;
  }
  // Owner first: a change of owner may clear permission bits.
  if (chown(path.c_str(), old_st->st_uid, old_st->st_gid) != 0) {
    const int ignored = chown(path.c_str(), static_cast<uid_t>(-1), old_st->st_gid);
    (void)ignored;  // another user's file: this user's new file stays this user's
  }
  chmod(path.c_str(), old_st->st_mode & 07777);
  store_bits(path, stored_bits(old_path));
}

uint8_t dos_attributes(const std::string& path, const struct stat& st) {
  uint8_t a = stored_bits(path);
  if (S_ISDIR(st.st_mode))
    a |= dosattr::DIRECTORY;
  else if (read_only(st))
    a |= dosattr::READ_ONLY;
  return a;
}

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
  time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  date = static_cast<uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

bool inside(const std::string& root, const std::string& path) {
  if (path == root) return true;
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> r(realpath(path.c_str(), nullptr), std::free);
  if (!r) return std::nullopt;
  return std::string(r.get());
}

}  // namespace dosinst::hostfs
