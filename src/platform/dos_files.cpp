// File handles and the calls on single files: open, create, read, write,
// seek, length, close, delete, rename, attributes, replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/host_files.h"

namespace dosinst {

namespace {

// Carries out the DOS calls on open handles and on single files named by path. The path calls
// first settle cached writes, then parse, check the drive and resolve to a host entry; those that
// change something make their refusals before they tell the intent, and do the host call after it.
// open and create enter an OpenFile in the handle table, and read, write, seek, length and close
// work on it through its cache. Written and created files are reported at close, from the flags
// kept in the entry, while delete, rename, attributes and replace report at once.
int host_flags(int mode) {
  switch (mode) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    default: return O_RDWR;
  }
}

}  // namespace

int Dos::open(const std::string& path, int mode, uint16_t& handle) {
  // The low three bits are the access mode: 0x42 becomes 2, read and write, while a remainder of 3
  // to 7 is refused.
  mode &= 7;  // the sharing and inheritance bits mean nothing here
  if (mode > 2) return doserr::INVALID_ACCESS;
  Impl& d = *impl_;
  d.settle();
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (int rc = d.check_drive(p.drive, mode != 0, doserr::FILE_NOT_FOUND); rc != doserr::OK) return rc;
  if (int rc = d.fault(DosOp::open, p.text()); rc != doserr::OK) return rc;
  HostEntry e;
  if (int rc = d.resolve(p, e); rc != doserr::OK) return rc;
  if (!e.exists || p.parts.empty()) return doserr::FILE_NOT_FOUND;
  if (e.is_dir()) return doserr::ACCESS_DENIED;
  if (mode != 0 && e.in_read_only) return d.read_only_error(doserr::FILE_NOT_FOUND);
  if (mode != 0 && hostfs::read_only(e.st)) return doserr::ACCESS_DENIED;
  uint16_t h = 0;
  if (int rc = d.free_handle(h); rc != doserr::OK) return rc;
  if (mode != 0) d.intend(DosIntent::Kind::write, p, e);
  struct stat st {};
  Fd fd = Impl::reopen(e, host_flags(mode), st);
  if (!fd.ok()) return errno == ENOENT ? doserr::FILE_NOT_FOUND : doserr::ACCESS_DENIED;
  // release() gives the descriptor over to the handle table. note_open has to follow add_file,
  // because it looks the handle up and does nothing when there is no entry.
  d.add_file(h, fd.release(), mode, p, st);
  d.note_open(h, e.host, false, true);
  handle = h;
  return doserr::OK;
}

int Dos::create(const std::string& path, uint8_t attr, uint16_t& handle) {
  return create_file(path, attr, handle, false);
}

int Dos::create_new(const std::string& path, uint8_t attr, uint16_t& handle) {
  return create_file(path, attr, handle, true);
}

// Serves create, which empties a file that is already there, and create_new, which refuses it.
// Links are followed here, so create on a link to a file inside the drive empties the file it
// leads to.
int Dos::create_file(const std::string& path, uint8_t attr, uint16_t& handle, bool only_new) {
  Impl& d = *impl_;
  d.settle();
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (p.parts.empty()) return doserr::ACCESS_DENIED;
  if (int rc = d.check_drive(p.drive, true, doserr::FILE_NOT_FOUND); rc != doserr::OK) return rc;
  if (int rc = d.fault(DosOp::create, p.text()); rc != doserr::OK) return rc;
  HostEntry e;
  if (int rc = d.resolve(p, e); rc != doserr::OK) return rc;
  // A link that leads nowhere DOS may go is not made into a file there.
  if (e.broken) return only_new ? doserr::FILE_EXISTS : doserr::ACCESS_DENIED;
  if (only_new && (e.exists || e.link)) return doserr::FILE_EXISTS;
  if (e.exists && (e.is_dir() || hostfs::read_only(e.st))) return doserr::ACCESS_DENIED;
  if (e.in_read_only) return d.read_only_error(doserr::FILE_NOT_FOUND);
  uint16_t h = 0;
  // The handle number is secured before the host call; otherwise a full table could fail the call
  // after the old contents were already gone.
  if (int rc = d.free_handle(h); rc != doserr::OK) return rc;
  d.intend(DosIntent::Kind::create, p, e);
  Fd fd;
  struct stat st {};
  if (e.exists) {
    // An existing file is emptied in place, so it stays the same host file with its inode and
    // permissions.
    fd = Impl::reopen(e, O_RDWR | O_TRUNC, st);
  } else {
    // O_EXCL: whatever DOS cannot see under this name (a FIFO, a link made
    // since the walk) is never opened or followed.
    fd = Fd(openat(e.dir.get(), e.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.ok()) d.indexes.added(e.dir.get(), e.name);
    if (fd.ok() && fstat(fd.get(), &st) != 0) fd.reset();
  }
  // The walk found no such name, but O_EXCL can still meet one made since. create_new reports that
  // as an existing file; plain create falls through to access denied.
  if (!fd.ok() && only_new && errno == EEXIST) return doserr::FILE_EXISTS;
  if (!fd.ok()) return errno == ENOENT ? doserr::PATH_NOT_FOUND : doserr::ACCESS_DENIED;
  // The creating handle may still write a file created read-only, as in DOS.
  if (attr & dosattr::READ_ONLY) hostfs::set_read_only(fd.get(), st, true);
  // An existing file may carry bits from before, so even an attribute of 0 has to be stored over
  // them. A new file has none, and 0 needs no storing.
  if (e.exists || (attr & 0x3F)) hostfs::store_bits(fd.get(), attr);
  // A created file is open for reading and writing (mode 2), whatever its attribute says.
  d.add_file(h, fd.release(), 2, p, st);
  d.note_open(h, e.host, true, e.exists);
  handle = h;
  return doserr::OK;
}

int Dos::read(uint16_t handle, void* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  OpenFile* f = impl_->file(handle);
  if (!f) return doserr::INVALID_HANDLE;
  if (f->mode == 1) return doserr::ACCESS_DENIED;
  // change_disk raises the drive's counter, so a handle from before the change no longer matches
  // it. Putting the same disk back does not revive the handle, since the counter only goes up.
  if (f->disk != impl_->disk_changes[static_cast<size_t>(f->drive)]) return impl_->critical_error(doserr::INVALID_DISK_CHANGE);
  if (int rc = impl_->fault(DosOp::read, f->dos_path); rc != doserr::OK) return rc;
  impl_->sync_peers(handle, false);
  size_t n = 0;
  const int rc = f->cache.read(buffer, count, n);
  // The count is passed on whatever rc says, so a caller can see how much arrived before an error.
  got = static_cast<uint16_t>(n);
  return rc;
}

int Dos::write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& written) {
  written = 0;
  OpenFile* f = impl_->file(handle);
  if (!f) return doserr::INVALID_HANDLE;
  if (f->mode == 0) return doserr::ACCESS_DENIED;
  if (f->disk != impl_->disk_changes[static_cast<size_t>(f->drive)]) return impl_->critical_error(doserr::INVALID_DISK_CHANGE);
  if (int rc = impl_->fault(DosOp::write, f->dos_path); rc != doserr::OK) return rc;
  impl_->sync_peers(handle, true);
  f->changed = true;
  // A file of the DOS of the time ends at 2 GiB - 1: what does not fit is
  // refused as a full disk refuses it, with fewer bytes written; a file
  // set to a length past the end (a write of 0 bytes) is refused whole.
  int64_t at = 0;
  // A seek by 0 from the current position moves nothing and just fetches the position.
  f->cache.seek(0, SEEK_CUR, at);
  // A write of 0 bytes cuts or extends the file to the current position. A position exactly at the
  // limit is still a valid length here, though the next line leaves no room for a byte there.
  if (count == 0) return at > MAX_FILE_SIZE ? doserr::DISK_FULL : f->cache.truncate_here();
  if (at >= MAX_FILE_SIZE) return doserr::DISK_FULL;
  // With the position at 2147483640 and a count of 100, the count becomes 7, which ends the file
  // at 2147483647 bytes.
  if (at + count > MAX_FILE_SIZE) count = static_cast<uint16_t>(MAX_FILE_SIZE - at);
  size_t n = 0;
  const int rc = f->cache.write(buffer, count, n);
  written = static_cast<uint16_t>(n);
  return rc;
}

int Dos::seek(uint16_t handle, int32_t offset, int whence, uint32_t& position) {
  OpenFile* f = impl_->file(handle);
  if (!f) return doserr::INVALID_HANDLE;
  int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (how < 0) return doserr::INVALID_FUNCTION;
  // Of the three kinds of seek, the one from the end alone depends on the file's length, so the
  // other two skip this.
  if (how == SEEK_END) impl_->sync_peers(handle, false);
  int64_t at = 0;
  if (int rc = f->cache.seek(offset, how, at); rc != doserr::OK) return rc;
  position = static_cast<uint32_t>(at);
  return doserr::OK;
}

int Dos::length(uint16_t handle, uint32_t& length) {
  OpenFile* f = impl_->file(handle);
  if (!f) return doserr::INVALID_HANDLE;
  impl_->sync_peers(handle, false);
  int64_t size = 0;
  if (int rc = f->cache.length(size); rc != doserr::OK) return rc;
  // Host files can be longer than 32 bits can tell. A file of 5 GiB gives 0xFFFFFFFF, where a
  // plain cast would give a believable but wrong 1 GiB.
  length = size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  return doserr::OK;
}

int Dos::close(uint16_t handle) {
  OpenFile* f = impl_->file(handle);
  if (!f) return doserr::INVALID_HANDLE;
  // An injected fault is kept for the return value and does not stop the close: the cache is still
  // written out and the handle still released.
  const int injected = impl_->fault(DosOp::close, f->dos_path);
  // What the cache still holds goes to the disk now; a failure of that is
  // the failure of a write, reported here at the latest. The handle is
  // released even when the close fails.
  const int rc = f->cache.close();
  // The report reads the entry that the next line destroys, so the two cannot change places.
  impl_->note_closed(*f);
  impl_->files.erase(handle);
  return injected != doserr::OK ? injected : rc;
}

int Dos::unlink(const std::string& path) {
  Impl& d = *impl_;
  d.settle();
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (int rc = d.check_drive(p.drive, true, 0); rc != doserr::OK) return rc;
  if (int rc = d.fault(DosOp::unlink, p.text()); rc != doserr::OK) return rc;
  HostEntry e;
  // A link is deleted itself, never what it points to.
  if (int rc = d.resolve(p, e, Follow::entry); rc != doserr::OK) return rc;
  if (!e.exists || p.parts.empty()) return doserr::FILE_NOT_FOUND;
  // The host lets a read-only file be deleted when its folder is writable, so the DOS refusal must
  // be made here. For a link, the state of its target does not count.
  if (!e.link && (e.is_dir() || hostfs::read_only(e.st))) return doserr::ACCESS_DENIED;
  if (e.in_read_only) return d.read_only_error(0);
  d.intend(DosIntent::Kind::remove, p, e);
  if (::unlinkat(e.dir.get(), e.name.c_str(), 0) != 0) return doserr::ACCESS_DENIED;
  d.indexes.removed(e.dir.get(), e.name);
  d.note_path(DosChange::Kind::deleted, p, e.host);
  return doserr::OK;
}

namespace {

// renameat2 with RENAME_NOREPLACE: the target is never replaced, even when
// something appeared under its name since the walk. File systems without it
// get the plain rename after the check the caller made.
int rename_no_replace(const HostEntry& from, const HostEntry& to) {
  if (::renameat2(from.dir.get(), from.name.c_str(), to.dir.get(), to.name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two errors mean that the flag is not supported. Any other, such as EEXIST, must stay a
  // failure, or the plain rename below would overwrite the target.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  return ::renameat(from.dir.get(), from.name.c_str(), to.dir.get(), to.name.c_str());
}

}  // namespace

int Dos::rename(const std::string& from, const std::string& to) {
  Impl& d = *impl_;
  d.settle();
  DosPath pf, pt;
  if (int rc = d.parse(from, pf); rc != doserr::OK) return rc;
  if (int rc = d.parse(to, pt); rc != doserr::OK) return rc;
  if (pf.drive != pt.drive) return doserr::NOT_SAME_DEVICE;
  if (pf.parts.empty() || pt.parts.empty()) return doserr::ACCESS_DENIED;
  if (int rc = d.check_drive(pf.drive, true, 0); rc != doserr::OK) return rc;
  if (int rc = d.fault(DosOp::rename, pf.text()); rc != doserr::OK) return rc;
  HostEntry ef, et;
  // A link is renamed itself.
  if (int rc = d.resolve(pf, ef, Follow::entry); rc != doserr::OK) return rc;
  if (!ef.exists) return doserr::FILE_NOT_FOUND;
  if (int rc = d.resolve(pt, et, Follow::entry); rc != doserr::OK) return rc;
  // Nothing is ever renamed over an existing entry, and renaming a file to its own name is refused
  // by the same test.
  if (et.exists) return doserr::ACCESS_DENIED;
  if (ef.in_read_only || et.in_read_only) return d.read_only_error(0);
  d.intend_move(DosIntent::Kind::rename, pf, ef, pt, et);
  if (rename_no_replace(ef, et) != 0) return doserr::ACCESS_DENIED;
  d.indexes.moved(ef.dir.get(), ef.name, et.dir.get(), et.name, false);
  if (ef.is_dir()) d.indexes.forget(ef.st);  // its host path changed; its names did not, but be plain
  d.note_move(DosChange::Kind::renamed, pf, ef.host, pt, et.host, false);
  return doserr::OK;
}

int Dos::get_attr(const std::string& path, uint16_t& attr) const {
  Impl& d = *impl_;
  d.settle();
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (int rc = d.check_drive(p.drive, false, 0); rc != doserr::OK) return rc;
  HostEntry e;
  if (int rc = d.resolve(p, e); rc != doserr::OK) return rc;
  if (!e.exists || p.parts.empty()) return doserr::FILE_NOT_FOUND;
  attr = Impl::attributes_of(e);
  return doserr::OK;
}

int Dos::set_attr(const std::string& path, uint16_t attr) {
  Impl& d = *impl_;
  d.settle();
  DosPath p;
  if (int rc = d.parse(path, p); rc != doserr::OK) return rc;
  if (int rc = d.check_drive(p.drive, true, 0); rc != doserr::OK) return rc;
  if (int rc = d.fault(DosOp::set_attr, p.text()); rc != doserr::OK) return rc;
  HostEntry e;
  if (int rc = d.resolve(p, e); rc != doserr::OK) return rc;
  if (!e.exists || p.parts.empty()) return doserr::FILE_NOT_FOUND;
  // Higher bits are refused, so the later cast to eight bits loses nothing: 0x0120 fails here
  // instead of being stored as 0x20.
  if (attr & ~0x3F) return doserr::ACCESS_DENIED;
  if (attr & dosattr::VOLUME) return doserr::ACCESS_DENIED;
  if ((attr & dosattr::DIRECTORY) && !e.is_dir()) return doserr::ACCESS_DENIED;
  if (e.in_read_only) return d.read_only_error(0);
  d.intend(DosIntent::Kind::attributes, p, e);
  // Directories skip the host's read-only switch and just get their bits stored; a host folder
  // without write permission would refuse new entries.
  if (!e.is_dir()) {
    bool want_ro = (attr & dosattr::READ_ONLY) != 0;
    // Permissions are touched only when the wanted state differs, so setting other bits does not
    // fail on a file whose permissions cannot be changed.
    if (want_ro != hostfs::read_only(e.st) && !Impl::set_read_only_of(e, want_ro))
      return doserr::ACCESS_DENIED;
  }
  Impl::store_bits_of(e, static_cast<uint8_t>(attr));
  d.note_attributes(p, e.host, attr);
  return doserr::OK;
}

int Dos::replace(const std::string& from, const std::string& to) {
  Impl& d = *impl_;
  d.settle();
  DosPath pf, pt;
  if (int rc = d.parse(from, pf); rc != doserr::OK) return rc;
  if (int rc = d.parse(to, pt); rc != doserr::OK) return rc;
  if (pf.parts.empty() || pt.parts.empty()) return doserr::ACCESS_DENIED;
  if (int rc = d.check_drive(pt.drive, true, 0); rc != doserr::OK) return rc;
  // The source drive must be writable too, because the source name disappears from it.
  if (int rc = d.check_drive(pf.drive, true, 0); rc != doserr::OK) return rc;
  if (int rc = d.fault(DosOp::replace, pt.text()); rc != doserr::OK) return rc;
  HostEntry ef, et;
  if (int rc = d.resolve(pf, ef, Follow::entry); rc != doserr::OK) return rc;
  if (!ef.exists) return doserr::FILE_NOT_FOUND;
  if (ef.is_dir() || ef.link) return doserr::ACCESS_DENIED;
  if (int rc = d.resolve(pt, et, Follow::entry); rc != doserr::OK) return rc;
  if (et.exists && !et.link && (et.is_dir() || hostfs::read_only(et.st))) return doserr::ACCESS_DENIED;
  if (et.link) {
    // The link itself is replaced; a read-only file it leads to still refuses.
    HostEntry target;
    // This second walk follows the link. When it leads to nothing reachable, there is no target to
    // protect and the link may be replaced.
    if (d.resolve(pt, target) == doserr::OK && target.exists && (target.is_dir() || hostfs::read_only(target.st)))
      return doserr::ACCESS_DENIED;
  }
  if (ef.in_read_only || et.in_read_only) return d.read_only_error(0);
  d.intend_move(DosIntent::Kind::replace, pf, ef, pt, et);
  // The old target's stat is handed over only for an entry that is no link; for a link or a free
  // name the pointer is null.
  hostfs::take_identity(ef.node.get(), et.exists && !et.link ? &et.st : nullptr, et.node.get());
  // renameat swaps the target in one step, so its name leads to either the old file or the new one
  // and is never missing in between.
  if (::renameat(ef.dir.get(), ef.name.c_str(), et.dir.get(), et.name.c_str()) == 0) {
    d.indexes.moved(ef.dir.get(), ef.name, et.dir.get(), et.name, et.exists);
    d.note_move(DosChange::Kind::replaced, pf, ef.host, pt, et.host, et.exists);
    return doserr::OK;
  }
  // The drive letters are not compared beforehand as rename does. Two letters on one host file
  // system work, and the host's EXDEV alone decides that the devices differ.
  return errno == EXDEV ? doserr::NOT_SAME_DEVICE : doserr::ACCESS_DENIED;
}

bool Dos::same_file(const std::string& a, const std::string& b) const {
  Impl& d = *impl_;
  d.settle();
  DosPath pa, pb;
  HostEntry ea, eb;
  if (d.parse(a, pa) != doserr::OK || d.parse(b, pb) != doserr::OK) return false;
  // Readiness is asked directly instead of through check_drive, so a mere comparison answers false
  // for an empty drive without raising a drive error.
  if (!d.ready(pa.drive) || !d.ready(pb.drive)) return false;
  // The second path first: a copy's target usually does not exist yet.
  if (d.resolve(pb, eb) != doserr::OK || !eb.exists) return false;
  if (d.resolve(pa, ea) != doserr::OK || !ea.exists) return false;
  // Device and inode together identify a host file, so two drive letters over one folder, or two
  // hard links, count as the same file.
  return ea.st.st_dev == eb.st.st_dev && ea.st.st_ino == eb.st.st_ino;
}

}  // namespace dosinst
