// The current directory of each drive, and making and removing directories.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/host_files.h"

namespace dosinst {

// Sets a drive's current directory, and makes and removes directories on the host. Each call
// parses the DOS path, checks the drive and walks to a host entry before it acts. chdir just
// stores the path's parts in cwd and changes nothing on the host. mkdir and rmdir tell the intent
// right before the host call and, once that succeeded, update the name index and report the
// change; a failed host call leaves index and observer untouched.
int Dos::chdir(const std::string& path) {
  Impl& d = *impl_;
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (int rc = d.check_drive(p.drive, false, doserr::PATH_NOT_FOUND); rc != doserr::OK) return rc;
  HostEntry e;
  if (int rc = d.resolve(p, e); rc != doserr::OK) return rc;
  if (!e.is_dir()) return doserr::PATH_NOT_FOUND;
  d.cwd[p.drive] = p.parts;
  return doserr::OK;
}

int Dos::mkdir(const std::string& path) {
  Impl& d = *impl_;
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (p.parts.empty()) return doserr::ACCESS_DENIED;
  if (int rc = d.check_drive(p.drive, true, 0); rc != doserr::OK) return rc;
  if (int rc = d.fault(DosOp::mkdir, p.text()); rc != doserr::OK) return rc;
  HostEntry e;
  if (int rc = d.resolve(p, e, Follow::entry); rc != doserr::OK) return rc;
  if (e.exists) return doserr::ACCESS_DENIED;
  if (e.in_read_only) return d.read_only_error(0);
  d.intend(DosIntent::Kind::make_dir, p, e);
  // mkdirat fails if something took the name since the walk, so an existing entry is never
  // reported as a new directory.
  if (::mkdirat(e.dir.get(), e.name.c_str(), 0777) != 0) return doserr::ACCESS_DENIED;
  d.indexes.added(e.dir.get(), e.name);
  d.note_path(DosChange::Kind::made_dir, p, e.host);
  return doserr::OK;
}

int Dos::rmdir(const std::string& path) {
  Impl& d = *impl_;
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (p.parts.empty()) return doserr::ACCESS_DENIED;
  if (int rc = d.check_drive(p.drive, true, 0); rc != doserr::OK) return rc;
  if (int rc = d.fault(DosOp::rmdir, p.text()); rc != doserr::OK) return rc;
  HostEntry e;
  // A link is no directory to remove, whatever it points to.
  if (int rc = d.resolve(p, e, Follow::entry); rc != doserr::OK) return rc;
  if (e.link || !e.is_dir()) return doserr::PATH_NOT_FOUND;
  if (d.cwd[p.drive] == p.parts) return doserr::CURRENT_DIRECTORY;
  // Guarded folders are compared by device and inode, so one reached through another path or drive
  // letter is still recognised.
  for (const auto& [dev, ino] : d.guarded_folders())
    if (e.st.st_dev == dev && e.st.st_ino == ino) return doserr::CURRENT_DIRECTORY;
  if (e.in_read_only) return d.read_only_error(0);
  // Entries DOS cannot see still keep the directory from being removed.
  d.intend(DosIntent::Kind::remove_dir, p, e);
  if (::unlinkat(e.dir.get(), e.name.c_str(), AT_REMOVEDIR) != 0) return doserr::ACCESS_DENIED;
  d.indexes.removed(e.dir.get(), e.name);
  // The host may give the freed inode to a new folder, which must not inherit this one's index.
  d.indexes.forget(e.st);
  d.note_path(DosChange::Kind::removed_dir, p, e.host);
  return doserr::OK;
}

}  // namespace dosinst
