// Image drives and disk sets. An image is laid out in a private read-only
// folder when the DOS starts, so every other unit sees an image drive as a
// write-protected drive folder; its space and label are the image's. A
// floppy or CD-ROM letter mapped more than once holds one disk of its set
// at a time; a change puts another mapping behind the letter.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/host_files.h"

namespace dosinst {

void Dos::Impl::mount_images() {
  image_path.resize(config.drives.size());
  image_folders.resize(config.drives.size());
  image_space.resize(config.drives.size());
  image_bytes.resize(config.drives.size());
  for (size_t i = 0; i < config.drives.size(); ++i) {
    DriveMapping& m = config.drives[i];
    struct stat st {};
    if (m.host_dir.empty() || ::stat(m.host_dir.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    image_path[i] = m.host_dir;
    // The host set-up has checked the image; one that has become unreadable
    // since is a drive without a disk.
    m.host_dir.clear();
    m.read_only = true;
    std::string error;
    std::unique_ptr<FatImage> image = FatImage::open(image_path[i], error);
    if (!image) continue;
    std::unique_ptr<ImageFolder> folder = ImageFolder::make(*image, error);
    if (!folder) continue;
    m.host_dir = folder->path();
    if (m.label.empty()) m.label = image->label();
    DiskFree space;
    space.bytes_per_sector = image->bytes_per_sector();
    space.sectors_per_cluster = image->sectors_per_cluster();
    space.total_clusters = static_cast<uint16_t>(image->total_clusters());
    space.free_clusters = static_cast<uint16_t>(image->free_clusters());
    image_space[i] = space;
    image_bytes[i] = image->volume_bytes();
    image_folders[i] = std::move(folder);
  }
}

std::optional<DiskFree> Dos::Impl::image_disk_space(int d) const {
  if (d < 0 || d >= 26 || mapping_index[d] < 0) return std::nullopt;
  return image_space[static_cast<size_t>(mapping_index[d])];
}

std::optional<uint8_t> Dos::Impl::image_device_type(int d) const {
  if (d < 0 || d >= 26 || mapping_index[d] < 0) return std::nullopt;
  const uint64_t bytes = image_bytes[static_cast<size_t>(mapping_index[d])];
  if (bytes == 0) return std::nullopt;
  // IOCTL 440Dh/60h: 0 360 KB, 1 1.2 MB, 2 720 KB, 7 1.44 MB, 9 2.88 MB.
  if (bytes <= 368640) return 0;
  if (bytes <= 737280) return 2;
  if (bytes <= 1228800) return 1;
  if (bytes <= 1474560) return 7;
  return 9;
}

int Dos::disk_count(int drive) const {
  if (!impl_->drive(drive)) return 0;
  return static_cast<int>(impl_->disk_set[static_cast<size_t>(drive)].size());
}

int Dos::disk_number(int drive) const {
  if (!impl_->drive(drive)) return 0;
  const std::vector<int>& set = impl_->disk_set[static_cast<size_t>(drive)];
  for (size_t k = 0; k < set.size(); ++k)
    if (set[k] == impl_->mapping_index[drive]) return static_cast<int>(k) + 1;
  return 1;
}

int Dos::change_disk(int drive, int number) {
  Impl& d = *impl_;
  if (!d.drive(drive)) return doserr::INVALID_DRIVE;
  const std::vector<int>& set = d.disk_set[static_cast<size_t>(drive)];
  if (number < 1 || number > static_cast<int>(set.size())) return doserr::INVALID_FUNCTION;
  d.settle();  // what was written to the old disk is on it before it goes
  const int index = set[static_cast<size_t>(number - 1)];
  d.mapping_index[drive] = index;
  const DriveMapping& m = d.config.drives[static_cast<size_t>(index)];
  d.root[drive] = m.host_dir.empty() ? "" : hostfs::real_path(m.host_dir).value_or(m.host_dir);
  d.root_fd[drive] = SharedFd(d.ready(drive) ? Fd(::open(d.root[drive].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) : Fd());
  struct stat st {};
  if (m.read_only && d.root_fd[drive].ok() && fstat(d.root_fd[drive].get(), &st) == 0)
    d.read_only_folders.emplace_back(st.st_dev, st.st_ino);
  if (m.read_only && !d.root[drive].empty()) d.read_only_paths.push_back(d.root[drive]);
  d.cwd[drive].clear();  // the new disk is read from its root
  ++d.disk_changes[drive];
  DosChange change;
  change.kind = DosChange::Kind::disk_changed;
  change.dos_path = std::string(1, static_cast<char>('A' + drive)) + ":";
  const std::string& image = d.image_path[static_cast<size_t>(index)];
  change.host_path = image.empty() ? m.host_dir : image;
  change.disk = number;
  d.notify(change);
  return doserr::OK;
}

void Dos::next_disks() {
  for (int drive = 0; drive < 26; ++drive) {
    const int count = disk_count(drive);
    if (count > 1) change_disk(drive, disk_number(drive) % count + 1);
  }
}

}  // namespace dosinst
