// The host metadata of an entry on a drive (owner, permission bits, DOS
// attribute bits, modification time), read and set through the same path
// resolution as every other call, so it never leaves the drive's folder.
// For putting an entry back as it was (dosinst --undo).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/host_files.h"

namespace dosinst {

int Dos::host_metadata(const std::string& path, HostMetadata& out) const {
  Impl& d = *impl_;
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (int rc = d.check_drive(p.drive, false, 0); rc != doserr::OK) return rc;
  HostEntry e;
  if (int rc = d.resolve(p, e); rc != doserr::OK) return rc;
  if (!e.exists) return doserr::FILE_NOT_FOUND;
  out.attr = hostfs::dos_attributes(e.node.get(), e.st);
  out.mode = e.st.st_mode & 07777;
  out.uid = e.st.st_uid;
  out.gid = e.st.st_gid;
  out.mtime_sec = e.st.st_mtim.tv_sec;
  out.mtime_nsec = e.st.st_mtim.tv_nsec;
  return doserr::OK;
}

// The owner first, since changing it clears the set-id bits; the time
// last, since the other changes touch only the change time. Each acts on
// the entry the walk opened (through its descriptor), never on a link.
int Dos::set_host_metadata(const std::string& path, const HostMetadata& m) {
  Impl& d = *impl_;
  DosPath p;
  HostEntry e;
  if (int rc = d.resolve_entry_to_change(path, p, e); rc != doserr::OK) return rc;
  if (!e.exists) return doserr::FILE_NOT_FOUND;
  if (e.link) return doserr::ACCESS_DENIED;
  if (e.in_read_only) return d.read_only_error(0);
  const std::string node = hostfs::fd_path(e.node.get());
  if ((e.st.st_uid != m.uid || e.st.st_gid != m.gid) && ::chown(node.c_str(), m.uid, m.gid) != 0)
    return doserr::ACCESS_DENIED;
  hostfs::store_bits(e.node.get(), m.attr & (dosattr::HIDDEN | dosattr::SYSTEM | dosattr::ARCHIVE));
  if (::chmod(node.c_str(), m.mode) != 0) return doserr::ACCESS_DENIED;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {m.mtime_sec, m.mtime_nsec}};
  if (::utimensat(AT_FDCWD, node.c_str(), times, 0) != 0) return doserr::ACCESS_DENIED;
  return doserr::OK;
}

}  // namespace dosinst
