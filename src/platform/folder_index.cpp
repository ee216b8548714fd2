#include "platform/folder_index.h"

#include <sys/stat.h>

#include "platform/dos_names.h"
#include "platform/host_files.h"

namespace dosinst {

namespace {

// The coarsest clock a file system takes its time stamps from ticks at
// 100 Hz; finer ones are covered by the same margin.
constexpr long TICK_NS = 10'000'000;
// Folders indexed at once; more are forgotten together (each is read again
// cheaply when it is used next).
constexpr size_t MAX_FOLDERS = 256;

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec plus_tick(timespec t) {
  t.tv_nsec += TICK_NS;
  if (t.tv_nsec >= 1'000'000'000) {
    t.tv_nsec -= 1'000'000'000;
    ++t.tv_sec;
  }
  return t;
}

timespec now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool FolderIndexes::Stamp::operator==(const Stamp& o) const {
  return same_time(mtime, o.mtime) && same_time(ctime, o.ctime) && size == o.size && links == o.links;
}

FolderIndexes::Stamp FolderIndexes::stamp_of(const struct stat& st) {
  return Stamp{st.st_mtim, st.st_ctim, st.st_size, st.st_nlink};
}

bool FolderIndexes::trusted(const Index& index, const struct stat& st) const {
  if (!(index.stamp == stamp_of(st))) return false;
  if (index.recheck_at.tv_sec == 0 && index.recheck_at.tv_nsec == 0) return true;
  return before(now(), index.recheck_at);
}

void FolderIndexes::read(int dir, Index& index) {
  // A listing is complete when the folder looked the same before and after
  // it; a few attempts, then the last one is taken and checked again later.
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat before_st {};
    if (fstat(dir, &before_st) != 0) break;
    const timespec listed_at = now();
    index.names.clear();
    index.variants.clear();
    for (hostfs::ListedName& n : hostfs::list_folder(dir)) {
      std::optional<std::string> dos = dosname::visible_name(n.name);
      if (!dos) continue;
      auto [it, fresh] = index.names.try_emplace(*dos, n.name);
      if (fresh) continue;
      // Names differing only in case: the first in byte order is the one DOS sees.
      if (n.name < it->second) it->second = std::move(n.name);
      ++index.variants[*dos];
    }
    struct stat after_st {};
    if (fstat(dir, &after_st) != 0) break;
    index.stamp = stamp_of(after_st);
    const timespec settled_from = plus_tick(after_st.st_mtim);
    index.recheck_at = before(listed_at, settled_from) ? settled_from : timespec{};
    if (stamp_of(before_st) == index.stamp) return;
  }
}

FolderIndexes::Index& FolderIndexes::current(int dir, const struct stat& st) {
  const Key key{st.st_dev, st.st_ino};
  auto it = folders_.find(key);
  if (it != folders_.end() && trusted(it->second, st)) return it->second;
  if (it == folders_.end()) {
    if (folders_.size() >= MAX_FOLDERS) folders_.clear();
    it = folders_.try_emplace(key).first;
  }
  read(dir, it->second);
  return it->second;
}

bool FolderIndexes::ready(const struct stat& st) const {
  auto it = folders_.find(Key{st.st_dev, st.st_ino});
  return it != folders_.end() && trusted(it->second, st);
}

std::optional<std::string> FolderIndexes::lookup(int dir, const struct stat& st, const std::string& name83) {
  const Index& index = current(dir, st);
  auto it = index.names.find(name83);
  if (it == index.names.end()) return std::nullopt;
  return it->second;
}

const std::map<std::string, std::string>& FolderIndexes::names(int dir, const struct stat& st) {
  return current(dir, st).names;
}

void FolderIndexes::added(int dir, const std::string& host) {
  struct stat st {};
  if (fstat(dir, &st) == 0) add_name(st, host);
}

void FolderIndexes::removed(int dir, const std::string& host) {
  struct stat st {};
  if (fstat(dir, &st) == 0) remove_name(st, host);
}

void FolderIndexes::moved(int from_dir, const std::string& from, int to_dir, const std::string& to, bool replaced) {
  struct stat from_st {}, to_st {};
  if (fstat(from_dir, &from_st) != 0) return;
  if (to_dir == from_dir) {
    to_st = from_st;
  } else if (fstat(to_dir, &to_st) != 0) {
    return;
  }
  remove_name(from_st, from);
  if (!replaced) add_name(to_st, to);
}

void FolderIndexes::add_name(const struct stat& st, const std::string& host) {
  auto it = folders_.find(Key{st.st_dev, st.st_ino});
  if (it == folders_.end()) return;
  Index& index = it->second;
  if (std::optional<std::string> dos = dosname::visible_name(host)) {
    auto [name, fresh] = index.names.try_emplace(*dos, host);
    if (!fresh) {
      if (host < name->second) name->second = host;
      ++index.variants[*dos];
    }
  }
  index.stamp = stamp_of(st);
}

void FolderIndexes::remove_name(const struct stat& st, const std::string& host) {
  auto it = folders_.find(Key{st.st_dev, st.st_ino});
  if (it == folders_.end()) return;
  Index& index = it->second;
  if (std::optional<std::string> dos = dosname::visible_name(host)) {
    if (index.variants.count(*dos)) {
      // Which of the other spellings DOS sees now is only known from a new listing.
      folders_.erase(it);
      return;
    }
    index.names.erase(*dos);
  }
  index.stamp = stamp_of(st);
}

void FolderIndexes::forget(const struct stat& st) { folders_.erase(Key{st.st_dev, st.st_ino}); }

void FolderIndexes::forget_all() { folders_.clear(); }

}  // namespace dosinst
