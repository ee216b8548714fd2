// Removing a directory tree (deltree) from descriptors: each folder is
// opened with O_NOFOLLOW from its parent's descriptor and its entries are
// removed with unlinkat from it, so a folder swapped for a link while the
// tree is removed cannot lead the removal anywhere else. Links are removed
// themselves, never followed. The walk keeps its own stack, not the C one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/dos_names.h"
#include "platform/host_files.h"

namespace dosinst {

namespace {

// Folders deeper than this below the named one are left (with the folders
// above them): each level holds a descriptor.
constexpr size_t MAX_DEPTH = 256;

using Identity = std::pair<dev_t, ino_t>;

struct Frame {
  SharedFd dir;              // O_PATH of this folder
  int parent = -1;           // the parent frame's descriptor (or the named folder's parent)
  std::string name;          // host name in the parent
  DosPath path;
  std::string host;
  struct stat st {};
  std::vector<hostfs::ListedName> entries;
  size_t next = 0;
  bool listed = false;
};

}  // namespace

// A file's attributes are cleared before it is deleted, as DOS needs for a
// read-only, hidden or system file.
void Dos::Impl::clear_attributes(int dir, const std::string& name, const DosPath& p, const std::string& host) {
  if (fault(DosOp::set_attr, p.text()) != doserr::OK) return;
  Fd node(openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!node.ok() || fstat(node.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  intend_at(DosIntent::Kind::attributes, p, host, false);
  if (hostfs::read_only(st) && !hostfs::set_read_only(node.get(), st, false)) return;
  hostfs::store_bits(node.get(), 0);
  note_attributes(p, host, 0);
}

int Dos::remove_tree(const std::string& path) {
  Impl& d = *impl_;
  DosPath p;
  HostEntry top;
  if (int rc = d.resolve_entry_to_change(path, p, top); rc != doserr::OK) return rc;
  if (!top.exists) return doserr::PATH_NOT_FOUND;
  if (top.in_read_only) return d.read_only_error(0);
  if (top.link) {
    if (int rc = d.fault(DosOp::unlink, p.text()); rc != doserr::OK) return rc;
    d.intend(DosIntent::Kind::remove, p, top);
    if (unlinkat(top.dir.get(), top.name.c_str(), 0) != 0) return doserr::ACCESS_DENIED;
    d.indexes.removed(top.dir.get(), top.name);
    d.note_path(DosChange::Kind::deleted, p, top.host);
    return doserr::OK;
  }
  if (!top.is_dir()) return doserr::PATH_NOT_FOUND;
  const std::vector<Identity> guarded = d.guarded_folders();
  auto is_guarded = [&](const struct stat& st) {
    return std::find(guarded.begin(), guarded.end(), Identity{st.st_dev, st.st_ino}) != guarded.end();
  };
  if (is_guarded(top.st)) return doserr::CURRENT_DIRECTORY;

  std::set<Identity> seen;  // a folder is entered once, even through a bind mount
  std::vector<Frame> stack;
  Frame first;
  first.dir = top.node.shared();
  first.parent = top.dir.get();
  first.name = top.name;
  first.path = p;
  first.host = top.host;
  first.st = top.st;
  seen.insert(Identity{first.st.st_dev, first.st.st_ino});
  stack.push_back(std::move(first));
  int result = doserr::OK;

  while (!stack.empty()) {
    Frame& f = stack.back();
    if (!f.listed) {
      f.entries = hostfs::list_folder(f.dir.get());
      f.listed = true;
    }
    if (f.next < f.entries.size()) {
      const std::string name = f.entries[f.next++].name;
      std::optional<std::string> dos = dosname::visible_name(name);
      if (!dos) continue;  // invisible to DOS: it stays, and so does its folder
      DosPath child = f.path;
      child.parts.push_back(*dos);
      const std::string child_host = f.host + "/" + name;
      struct stat st {};
      if (fstatat(f.dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (stack.size() >= MAX_DEPTH) continue;
        Frame sub;
        sub.dir = SharedFd(Fd(openat(f.dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC)));
        if (!sub.dir.ok() || fstat(sub.dir.get(), &sub.st) != 0 || !S_ISDIR(sub.st.st_mode)) continue;
        if (is_guarded(sub.st) || d.read_only_folder(sub.st)) continue;
        // A hidden or system folder is not found by the search deltree makes:
        // it stays, with its parents.
        if (hostfs::dos_attributes(sub.dir.get(), sub.st) & (dosattr::HIDDEN | dosattr::SYSTEM)) continue;
        if (!seen.insert(Identity{sub.st.st_dev, sub.st.st_ino}).second) continue;
        sub.parent = f.dir.get();
        sub.name = name;
        sub.path = std::move(child);
        sub.host = child_host;
        stack.push_back(std::move(sub));  // `f` is not used after this
        continue;
      }
      if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
      if (S_ISREG(st.st_mode)) d.clear_attributes(f.dir.get(), name, child, child_host);
      if (d.fault(DosOp::unlink, child.text()) != doserr::OK) continue;
      d.intend_at(DosIntent::Kind::remove, child, child_host, false);
      if (unlinkat(f.dir.get(), name.c_str(), 0) != 0) continue;
      d.indexes.removed(f.dir.get(), name);
      d.note_path(DosChange::Kind::deleted, child, child_host);
      continue;
    }
    const bool named = stack.size() == 1;
    int rc = d.fault(DosOp::rmdir, f.path.text());
    if (rc == doserr::OK) d.intend_at(DosIntent::Kind::remove_dir, f.path, f.host, true);
    if (rc == doserr::OK && unlinkat(f.parent, f.name.c_str(), AT_REMOVEDIR) != 0) rc = doserr::ACCESS_DENIED;
    if (rc == doserr::OK) {
      d.indexes.removed(f.parent, f.name);
      d.indexes.forget(f.st);
      d.note_path(DosChange::Kind::removed_dir, f.path, f.host);
    }
    if (named) result = rc;
    stack.pop_back();
  }
  return result;
}

}  // namespace dosinst
