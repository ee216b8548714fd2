// Disk queries: free space, the IOCTL answers the drive probe reads, and
// absolute sector access. Sizes are given as DOS's FAT file systems would:
// 512-byte sectors, 64 sectors a cluster, at most 65535 clusters.
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos.h"
#include "platform/dos_impl.h"

namespace dosinst {

namespace {

constexpr uint16_t BYTES_PER_SECTOR = 512;
constexpr uint16_t SECTORS_PER_CLUSTER = 64;
constexpr uint64_t CLUSTER_BYTES = uint64_t{BYTES_PER_SECTOR} * SECTORS_PER_CLUSTER;
constexpr uint64_t MAX_CLUSTERS = 65535;

uint16_t clusters_of(uint64_t bytes) { return static_cast<uint16_t>(std::min(bytes / CLUSTER_BYTES, MAX_CLUSTERS)); }

// Device attribute words of IOCTL 4409h: bit 12 marks a remote drive, bit 9
// a drive that does not allow direct access.
constexpr uint16_t ATTR_LOCAL = 0x0000;
constexpr uint16_t ATTR_NETWORK = 0x1000;
constexpr uint16_t ATTR_CDROM = 0x1200;

// Device types of IOCTL 440Dh/60h.
constexpr uint8_t DEVICE_FIXED_DISK = 5;
constexpr uint8_t DEVICE_FLOPPY_144 = 7;

}  // namespace

DiskFree Dos::free_space(int drive_or_default) {
  Impl& d = *impl_;
  d.settle();  // cached writes take their room first
  int drive = d.drive_of(drive_or_default);
  DiskFree invalid;
  if (drive < 0) return invalid;
  if (d.check_drive(drive, false, 0) != doserr::OK) return invalid;  // not ready: the handler ran
  if (std::optional<DiskFree> image = d.image_disk_space(drive)) return *image;
  struct statvfs vfs {};
  if (statvfs(d.root[drive].c_str(), &vfs) != 0) return invalid;
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  DiskFree f;
  f.sectors_per_cluster = SECTORS_PER_CLUSTER;
  f.bytes_per_sector = BYTES_PER_SECTOR;
  f.total_clusters = clusters_of(uint64_t{vfs.f_blocks} * unit);
  bool writable = d.drive(drive)->type != DriveType::cdrom;
  f.free_clusters = writable ? clusters_of(uint64_t{vfs.f_bavail} * unit) : 0;
  return f;
}

int Dos::ioctl_remote(int drive_or_default, uint16_t& dx) {
  int drive = impl_->drive_of(drive_or_default);
  if (drive < 0) return doserr::INVALID_DRIVE;
  switch (impl_->drive(drive)->type) {
    case DriveType::network: dx = ATTR_NETWORK; break;
    case DriveType::cdrom: dx = ATTR_CDROM; break;
    default: dx = ATTR_LOCAL; break;
  }
  return doserr::OK;
}

int Dos::ioctl_logical_map(int drive_or_default, uint8_t& al) {
  int drive = impl_->drive_of(drive_or_default);
  if (drive < 0) return doserr::INVALID_DRIVE;
  DriveType t = impl_->drive(drive)->type;
  if (t == DriveType::network || t == DriveType::cdrom) return doserr::INVALID_FUNCTION;
  al = 0;  // every drive letter has its own device
  return doserr::OK;
}

int Dos::ioctl_device_type(int drive_or_default, uint8_t& device_type) {
  int drive = impl_->drive_of(drive_or_default);
  if (drive < 0) return doserr::INVALID_DRIVE;
  switch (impl_->drive(drive)->type) {
    case DriveType::hard_disk: device_type = DEVICE_FIXED_DISK; return doserr::OK;
    case DriveType::floppy: device_type = impl_->image_device_type(drive).value_or(DEVICE_FLOPPY_144); return doserr::OK;
    default: return doserr::INVALID_FUNCTION;  // remote drives have no block device here
  }
}

int Dos::read_sector(int drive, uint32_t /*sector*/, uint8_t* buffer512) {
  const DriveMapping* m = impl_->drive(drive);
  if (!m) return doserr::INVALID_DRIVE;
  if (m->type == DriveType::network || m->type == DriveType::cdrom) return doserr::INVALID_FUNCTION;
  if (m->host_dir.empty()) return doserr::NOT_READY;
  std::fill(buffer512, buffer512 + 512, uint8_t{0xF6});  // a freshly formatted sector
  return doserr::OK;
}

int Dos::write_sector(int drive, uint32_t /*sector*/, const uint8_t* /*buffer512*/) {
  const DriveMapping* m = impl_->drive(drive);
  if (!m) return doserr::INVALID_DRIVE;
  if (m->type == DriveType::network || m->type == DriveType::cdrom) return doserr::INVALID_FUNCTION;
  if (m->host_dir.empty()) return doserr::NOT_READY;
  // Writable when the drive is not write-protected and its folder may be
  // written; nothing is ever written to the host.
  if (m->read_only || access(impl_->root[drive].c_str(), W_OK) != 0) return doserr::WRITE_PROTECTED;
  struct stat st {};
  if (stat(impl_->root[drive].c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return doserr::WRITE_PROTECTED;
  return doserr::OK;
}

}  // namespace dosinst
