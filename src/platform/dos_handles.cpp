// The table of open handles and the coherence of their caches: what one
// handle wrote is on the disk before another handle or a path call looks.
#include "platform/dos.h"
#include "platform/dos_impl.h"

namespace dosinst {

OpenFile* Dos::Impl::file(uint16_t handle) {
  auto it = files.find(handle);
  return it == files.end() ? nullptr : &it->second;
}

int Dos::Impl::free_handle(uint16_t& handle) const {
  for (uint16_t h = FIRST_HANDLE; h < HANDLE_LIMIT; ++h)
    if (!files.count(h)) {
      handle = h;
      return doserr::OK;
    }
  return doserr::TOO_MANY_OPEN;
}

void Dos::Impl::add_file(uint16_t handle, int fd, int mode, const DosPath& p, const struct stat& st) {
  std::string path = p.text();
  FileCache::DiskCheck check = [this, path] { return fault(DosOp::disk_write, path); };
  auto [at, added] = files.try_emplace(handle, fd, mode, std::move(path), p.drive, st, std::move(check));
  if (added) at->second.disk = disk_changes[static_cast<size_t>(p.drive)];
}

void Dos::Impl::sync_peers(uint16_t handle, bool changes) {
  if (files.size() < 2) return;
  const OpenFile& self = files.at(handle);
  for (auto& [h, other] : files) {
    if (h == handle || !other.same_file(self)) continue;
    other.cache.flush();  // a failure stays with that handle
    if (changes) other.cache.drop_read_ahead();
  }
}

void Dos::host_files_changed() {
  impl_->settle();
  impl_->indexes.forget_all();  // the program may have made, removed or renamed any file
}

void Dos::Impl::settle() {
  for (auto& [h, f] : files) {
    f.cache.flush();
    f.cache.drop_read_ahead();
  }
}

}  // namespace dosinst
