// The walk down a drive's folder. Every component is opened with
// O_PATH | O_NOFOLLOW from its parent's descriptor, so a folder swapped for
// a link between two calls cannot redirect the walk: a link is never
// followed by the kernel but read and resolved here, inside the drive
// (".." never climbs above the drive's folder, an absolute target counts
// only when it lies inside that folder, and a path may pass at most 40
// links). Calls then act on the descriptors the walk opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/dos_names.h"
#include "platform/host_files.h"

namespace dosinst {

namespace {

constexpr int MAX_LINKS = 40;
constexpr int PATH_FLAGS = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// One folder on the way down: its descriptor, its host name in its parent
// and its fstat.
struct Level {
  SharedFd fd;
  std::string name;
  mutable struct stat st {};
  mutable bool stat_known = true;  // the drive's folder is asked only when needed
  std::pair<dev_t, ino_t> key{};   // identity for the cache of opened folders
};

// What a run of host components led to.
struct Reached {
  enum Kind { found, missing, broken } kind = broken;
  SharedFd node;     // found: the object (a folder on the stack: that folder's)
  std::string name;  // found or missing: its name in the stack's top folder; "" when it is that folder
  struct stat st {};
};

std::deque<std::string> host_components(const std::string& path) {
  std::deque<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start) out.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::optional<std::string> link_target(int link_fd) {
  char buf[4096];
  ssize_t n = readlinkat(link_fd, "", buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

// What a walk needs to know of its drive.
struct DriveFolder {
  const std::string& root;  // the real path of the drive's folder
  int drive;
  SharedFd root_fd;
  bool under_read_only;
  const std::vector<std::pair<dev_t, ino_t>>& read_only_folders;
  FolderIndexes& indexes;

  bool read_only_folder(const struct stat& st) const {
    for (const auto& [dev, ino] : read_only_folders)
      if (st.st_dev == dev && st.st_ino == ino) return true;
    return false;
  }
};

class Walk {
 public:
  explicit Walk(const DriveFolder& drive) : dos_(drive) {}

  bool start() {
    if (!dos_.root_fd.ok()) return false;
    Level l;
    l.fd = dos_.root_fd;
    l.stat_known = false;
    l.key = {0, static_cast<ino_t>(dos_.drive + 1)};  // no folder has inode 0's device
    levels_.clear();
    read_only_ = dos_.under_read_only;
    levels_.push_back(std::move(l));
    return true;
  }

  int top() const { return levels_.back().fd.get(); }
  const SharedFd& top_fd() const { return levels_.back().fd; }
  // The top folder's fstat, fresh: asked of the drive's folder at first use.
  const struct stat& top_stat() const {
    const Level& l = levels_.back();
    if (!l.stat_known) {
      if (fstat(l.fd.get(), &l.st) != 0) l.st = {};
      l.stat_known = true;
    }
    return l.st;
  }
  std::pair<dev_t, ino_t> top_key() const { return levels_.back().key; }
  bool top_stat_known() const { return levels_.back().stat_known; }
  bool read_only() const { return read_only_; }

  void push(SharedFd fd, std::string name, const struct stat& st) {
    read_only_ = read_only_ || dos_.read_only_folder(st);
    levels_.push_back(Level{std::move(fd), std::move(name), st, true, {st.st_dev, st.st_ino}});
  }

  std::string host_path(const std::string& last = {}) const {
    std::string p = dos_.root;
    for (size_t i = 1; i < levels_.size(); ++i) p += "/" + levels_[i].name;
    if (!last.empty()) p += "/" + last;
    return p;
  }

  // Walks the host components; links met on the way are expanded in place.
  // The last component is reported, not pushed.
  Reached walk(std::deque<std::string> comps) {
    Reached r;
    while (!comps.empty()) {
      std::string c = std::move(comps.front());
      comps.pop_front();
      const bool last = comps.empty();
      if (c == ".") {
        if (last) return the_top();
        continue;
      }
      if (c == "..") {
        if (levels_.size() == 1) return r;  // above the drive's folder
        levels_.pop_back();
        if (last) return the_top();
        continue;
      }
      Fd f(openat(top(), c.c_str(), PATH_FLAGS));
      if (!f.ok()) {
        if (last && errno == ENOENT) {
          r.kind = Reached::missing;
          r.name = std::move(c);
        }
        return r;
      }
      struct stat st {};
      if (fstat(f.get(), &st) != 0) return r;
      if (S_ISLNK(st.st_mode)) {
        if (!expand_link(f.get(), comps)) return r;
        if (comps.empty()) return the_top();  // a link to the drive's folder
        continue;
      }
      if (last) {
        r.kind = Reached::found;
        r.node = SharedFd(std::move(f));
        r.name = std::move(c);
        r.st = st;
        return r;
      }
      if (!S_ISDIR(st.st_mode)) return r;
      push(SharedFd(std::move(f)), std::move(c), st);
    }
    return the_top();
  }

 private:
  const DriveFolder& dos_;
  std::vector<Level> levels_;
  int links_ = 0;
  bool read_only_ = false;

  Reached the_top() const {
    Reached r;
    r.kind = Reached::found;
    r.node = levels_.back().fd;
    r.st = top_stat();
    return r;
  }

  // Puts the components of the link's target in front of `comps`; false
  // when the link leads out of the drive or too many links were passed.
  bool expand_link(int link_fd, std::deque<std::string>& comps) {
    if (++links_ > MAX_LINKS) return false;
    std::optional<std::string> target = link_target(link_fd);
    if (!target) return false;
    if ((*target)[0] == '/') {
      const std::string& root = dos_.root;
      if (!hostfs::inside(root, *target)) return false;
      target = target->substr(root.size());
      while (levels_.size() > 1) levels_.pop_back();
    }
    std::deque<std::string> more = host_components(*target);
    comps.insert(comps.begin(), more.begin(), more.end());
    return true;
  }
};

// The host name of a DOS name in the walk's top folder and its lstat: the
// index gives the name; when that no longer exists, the folder is read
// again once.
struct Named {
  std::string name;
  struct stat st {};
};

std::optional<Named> find_dos_name(const DriveFolder& dos, const Walk& w, const std::string& name83) {
  // Among host names that differ only in letter case the upper-case one
  // sorts first, so when it is there it is the one DOS sees: no index needed,
  // unless the folder's index is at hand anyway (it also knows what is not there).
  const bool indexed = w.top_stat_known() && dos.indexes.ready(w.top_stat());
  if (std::optional<std::string> exact = indexed ? std::nullopt : dosname::host_name_of(name83)) {
    Named n;
    if (fstatat(w.top(), exact->c_str(), &n.st, AT_SYMLINK_NOFOLLOW) == 0) {
      n.name = std::move(*exact);
      return n;
    }
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<std::string> host = dos.indexes.lookup(w.top(), w.top_stat(), name83);
    if (!host) return std::nullopt;
    Named n;
    if (fstatat(w.top(), host->c_str(), &n.st, AT_SYMLINK_NOFOLLOW) == 0) {
      n.name = std::move(*host);
      return n;
    }
    dos.indexes.forget(w.top_stat());
  }
  return std::nullopt;
}

}  // namespace

void Dos::Impl::open_roots() {
  for (int d = 0; d < 26; ++d) {
    if (!ready(d)) continue;
    root_fd[d] = SharedFd(Fd(::open(root[d].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
    struct stat st {};
    if (!drive(d)->read_only) continue;
    read_only_paths.push_back(root[d]);
    if (root_fd[d].ok() && fstat(root_fd[d].get(), &st) == 0) read_only_folders.emplace_back(st.st_dev, st.st_ino);
  }
  for (int d = 0; d < 26; ++d) {
    if (!ready(d)) continue;
    for (int r = 0; r < 26; ++r)
      if (r != d && ready(r) && drive(r)->read_only && hostfs::inside(root[r], root[d])) under_read_only[d] = true;
  }
}

int Dos::Impl::root_of(int d) const {
  if (!ready(d)) return -1;
  // A folder that was missing when the DOS started may have been made since.
  if (!root_fd[d].ok()) root_fd[d] = SharedFd(Fd(::open(root[d].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
  return root_fd[d].get();
}

SharedFd Dos::Impl::open_folder(int parent, std::pair<dev_t, ino_t> parent_key, const std::string& name,
                                const struct stat& st) const {
  constexpr size_t MAX_OPENED = 64;  // descriptors held for folders met again
  auto key = std::make_tuple(parent_key.first, parent_key.second, name);
  auto it = opened_folders.find(key);
  if (it != opened_folders.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino) return it->second.fd;
  Fd fd(openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  struct stat now {};
  if (!fd.ok() || fstat(fd.get(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) return SharedFd();
  if (opened_folders.size() >= MAX_OPENED) opened_folders.clear();
  SharedFd shared(std::move(fd));
  opened_folders[key] = OpenedFolder{st.st_dev, st.st_ino, shared};
  return shared;
}

bool Dos::Impl::read_only_path(const std::string& host) const {
  for (const std::string& r : read_only_paths)
    if (hostfs::inside(r, host)) return true;
  return false;
}

bool Dos::Impl::read_only_folder(const struct stat& st) const {
  for (const auto& [dev, ino] : read_only_folders)
    if (st.st_dev == dev && st.st_ino == ino) return true;
  return false;
}

int HostEntry::Node::get() const {
  if (fd_.ok() || !entry_ || !entry_->exists || entry_->link || !entry_->dir.ok()) return fd_.get();
  const HostEntry& e = *entry_;
  entry_ = nullptr;  // one attempt
  Fd fd(openat(e.dir.get(), e.name.c_str(), PATH_FLAGS));
  struct stat st {};
  if (fd.ok() && fstat(fd.get(), &st) == 0 && st.st_dev == e.st.st_dev && st.st_ino == e.st.st_ino)
    fd_ = SharedFd(std::move(fd));
  return fd_.get();
}

int Dos::Impl::resolve_entry_to_change(const std::string& path, DosPath& p, HostEntry& out) {
  settle();
  if (int rc = parse(path, p); rc != doserr::OK) return rc;
  if (p.parts.empty()) return doserr::ACCESS_DENIED;
  if (int rc = check_drive(p.drive, true, 0); rc != doserr::OK) return rc;
  return resolve(p, out, Follow::entry);
}

int Dos::Impl::resolve(const DosPath& p, HostEntry& out, Follow follow) const {
  const int rc = walk_down(p, out, follow);
  // The place of a read-only mapping's folder is protected by its path too,
  // also while no folder is there.
  if (rc == doserr::OK && !out.in_read_only && !read_only_paths.empty()) out.in_read_only = read_only_path(out.host);
  return rc;
}

int Dos::Impl::walk_down(const DosPath& p, HostEntry& out, Follow follow) const {
  out.node.defer(&out);
  root_of(p.drive);
  const DriveFolder folder{root[p.drive], p.drive, root_fd[p.drive], under_read_only[p.drive], read_only_folders,
                           indexes};
  Walk w(folder);
  if (!w.start()) return doserr::PATH_NOT_FOUND;
  if (p.parts.empty()) {
    out.node = w.top_fd();
    out.st = w.top_stat();
    out.exists = true;
    out.host = root[p.drive];
    out.in_read_only = w.read_only();
    return doserr::OK;
  }
  for (size_t i = 0; i + 1 < p.parts.size(); ++i) {
    std::optional<Named> n = find_dos_name(folder, w, p.parts[i]);
    if (!n) return doserr::PATH_NOT_FOUND;
    if (S_ISDIR(n->st.st_mode)) {
      SharedFd fd = open_folder(w.top(), w.top_key(), n->name, n->st);
      if (!fd.ok()) return doserr::PATH_NOT_FOUND;
      w.push(std::move(fd), std::move(n->name), n->st);
      continue;
    }
    if (!S_ISLNK(n->st.st_mode)) return doserr::PATH_NOT_FOUND;
    Reached r = w.walk({n->name});
    if (r.kind != Reached::found || !S_ISDIR(r.st.st_mode)) return doserr::PATH_NOT_FOUND;
    if (!r.name.empty()) w.push(std::move(r.node), std::move(r.name), r.st);
  }

  const std::string& last = p.parts.back();
  std::optional<Named> n = find_dos_name(folder, w, last);
  out.dir = w.top_fd();
  out.in_read_only = w.read_only();
  if (!n) {
    std::optional<std::string> name = dosname::host_name_of(last);
    if (!name) return doserr::PATH_NOT_FOUND;
    out.name = std::move(*name);
    out.host = w.host_path(out.name);
    return doserr::OK;
  }
  out.name = n->name;
  out.host = w.host_path(n->name);
  const bool is_link = S_ISLNK(n->st.st_mode);
  if (!is_link || follow == Follow::entry) {
    out.link = is_link;
    out.exists = is_link || hostfs::dos_visible_type(n->st);
    out.st = n->st;
    if (S_ISDIR(n->st.st_mode)) {
      out.node = open_folder(w.top(), w.top_key(), n->name, n->st);
      if (!out.node.ok()) out.exists = false;
    }
    out.in_read_only = out.in_read_only || read_only_folder(n->st);
    return doserr::OK;
  }
  out.link = true;
  Reached r = w.walk({n->name});
  if (r.kind != Reached::found || !hostfs::dos_visible_type(r.st)) {
    out.broken = true;
    return doserr::OK;
  }
  out.exists = true;
  out.node = std::move(r.node);
  out.st = r.st;
  out.host = w.host_path(r.name);
  out.in_read_only = w.read_only() || read_only_folder(r.st);
  return doserr::OK;
}

std::vector<std::pair<dev_t, ino_t>> Dos::Impl::guarded_folders() const {
  std::vector<std::pair<dev_t, ino_t>> out;
  for (int d = 0; d < 26; ++d) {
    if (!ready(d)) continue;
    DosPath p;
    p.drive = d;
    // The drive's folder, then each folder down to the current directory.
    for (size_t n = 0; n <= cwd[d].size(); ++n) {
      p.parts.assign(cwd[d].begin(), cwd[d].begin() + static_cast<std::ptrdiff_t>(n));
      HostEntry e;
      if (resolve(p, e) != doserr::OK || !e.exists) break;
      out.emplace_back(e.st.st_dev, e.st.st_ino);
    }
  }
  return out;
}

Fd Dos::Impl::reopen(const HostEntry& e, int flags, struct stat& st) {
  if (!S_ISREG(e.st.st_mode)) return Fd();
  Fd fd;
  if (e.node.opened()) {
    // A followed link's target: through /proc the kernel opens the very
    // file the walk found, whatever name it has now.
    fd = Fd(::open(hostfs::fd_path(e.node.get()).c_str(), flags | O_CLOEXEC | O_NOCTTY));
  } else if (e.dir.ok()) {
    // O_NONBLOCK: a FIFO put under the name since the walk cannot block the
    // open (on a regular file the flag changes nothing).
    fd = Fd(openat(e.dir.get(), e.name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
  }
  if (!fd.ok() || fstat(fd.get(), &st) != 0) return Fd();
  if (!S_ISREG(st.st_mode) || st.st_dev != e.st.st_dev || st.st_ino != e.st.st_ino) {
    errno = EACCES;
    return Fd();
  }
  return fd;
}

uint8_t Dos::Impl::attributes_of(const HostEntry& e) {
  if (e.node.opened()) return hostfs::dos_attributes(e.node.get(), e.st);
  return hostfs::dos_attributes_at(e.dir.get(), e.name, e.st);
}

bool Dos::Impl::set_read_only_of(const HostEntry& e, bool on) {
  if (e.node.opened()) return hostfs::set_read_only(e.node.get(), e.st, on);
  return hostfs::set_read_only_at(e.dir.get(), e.name, e.st, on);
}

void Dos::Impl::store_bits_of(const HostEntry& e, uint8_t bits) {
  if (e.node.opened()) return hostfs::store_bits(e.node.get(), bits);
  hostfs::store_bits_at(e.dir.get(), e.name, bits);
}

}  // namespace dosinst
