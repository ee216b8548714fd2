// The current directory of each drive, and making and removing directories.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/host_files.h"

namespace dosinst {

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
  if (int rc = d.resolve(p, e); rc != doserr::OK) return rc;
  if (e.exists) return doserr::ACCESS_DENIED;
  d.intend(DosIntent::Kind::make_dir, p, e);
  if (::mkdir(e.host.c_str(), 0777) != 0) return doserr::ACCESS_DENIED;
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
  if (int rc = d.resolve(p, e); rc != doserr::OK) return rc;
  if (!e.is_dir()) return doserr::PATH_NOT_FOUND;
  if (d.cwd[p.drive] == p.parts) return doserr::CURRENT_DIRECTORY;
  // Entries DOS cannot see still keep the directory from being removed.
  if (!hostfs::list_sorted(e.host).empty()) return doserr::ACCESS_DENIED;
  d.intend(DosIntent::Kind::remove_dir, p, e);
  if (::rmdir(e.host.c_str()) != 0) return doserr::ACCESS_DENIED;
  d.note_path(DosChange::Kind::removed_dir, p, e.host);
  return doserr::OK;
}

}  // namespace dosinst
