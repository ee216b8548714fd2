/*
 * Reads a FAT12 or FAT16 disk image, from a host file or from memory, without ever writing to it.
 * Loading runs in a fixed order: the volume is located inside the image, its boot sector gives the
 * geometry, the FAT is copied into memory, and then the whole directory tree is checked. Each step
 * relies on fields set by the one before, and the first failure fills the error text and ends the
 * load. Listing and reading afterwards follow cluster chains through the FAT held in memory and
 * fetch the data through one bounds-checked path, from volume offset to image offset to source.
 */
#include "platform/fat_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace dosinst {

namespace {

constexpr uint32_t SECTOR = 512;
constexpr uint32_t ENTRY = 32;
// The long-name mark 0x0F contains the volume bit 0x08, so a test of the volume bit alone also
// matches long-name entries.
constexpr uint8_t ATTR_VOLUME = 0x08, ATTR_LONG_NAME = 0x0F;

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters: the
// bytes 34 12 give 0x1234.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }

// 8 & 7 is 0 and passes, 6 & 5 is 4 and fails; zero needs its own test because it would pass the
// mask.
bool power_of_two(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The partition types of FAT12 and FAT16 volumes.
bool fat_partition_type(uint8_t t) { return t == 0x01 || t == 0x04 || t == 0x06 || t == 0x0E; }

// Only the padding at the end goes; blanks inside the field stay.
std::string trimmed(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// "README  TXT" as DOS shows it: "README.TXT"; a leading 05h stands for E5h.
std::string entry_name(const uint8_t* e) {
  std::string base = trimmed(e, 8), ext = trimmed(e + 8, 3);
  if (!base.empty() && static_cast<uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
  // A name without an extension gets no dot.
  return ext.empty() ? base : base + "." + ext;
}

// The geometry of the first DOS floppies, whose boot sector carries no BPB:
// image size, media byte, sectors per cluster, root entries, FAT sectors.
struct OldFloppy {
  uint32_t bytes;
  uint8_t media, sectors_per_cluster;
  uint16_t root_entries, sectors_per_fat;
};
constexpr OldFloppy OLD_FLOPPIES[] = {
    {163840, 0xFE, 1, 64, 1},   // 160 KB
    {184320, 0xFC, 1, 64, 2},   // 180 KB
    {327680, 0xFF, 2, 112, 1},  // 320 KB
    {368640, 0xFD, 2, 112, 2},  // 360 KB
};

}  // namespace

// Where the bytes come from: a host file read with pread, or memory.
class FatImage::Source {
 public:
  // Takes ownership of the descriptor, which the destructor closes.
  explicit Source(int fd, uint64_t size) : fd_(fd), size_(size) {}
  // bytes_ is declared before size_ and so is initialized first; size_ reads the moved-in string,
  // and swapping the two declarations would break that.
  explicit Source(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
  ~Source() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  uint64_t size() const { return size_; }

  bool read(uint64_t offset, void* buffer, size_t count) const {
    // The offset is tested first so that the subtraction cannot wrap; adding offset and count
    // instead could overflow and let a bad range through.
    if (offset > size_ || count > size_ - offset) return false;
    if (fd_ < 0) {
      std::memcpy(buffer, bytes_.data() + offset, count);
      return true;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
      // pread may deliver less than asked, hence the loop. Zero means the file has become shorter
      // than the size taken at opening, and the read fails.
      const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
      if (got <= 0) return false;
      out += got, offset += static_cast<uint64_t>(got), count -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_ = -1;
  std::string bytes_;
  uint64_t size_ = 0;
};

// Source is complete only from here on, and destroying one needs the complete type, so these two
// are defined after it.
FatImage::FatImage() = default;
FatImage::~FatImage() = default;

std::unique_ptr<FatImage> FatImage::open(const std::string& host_path, std::string& error) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("it cannot be opened (") + std::strerror(errno) + ")";
    return nullptr;
  }
  // The type and size are asked of the open descriptor, not of the path, so they belong to the
  // file that will be read.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "it is no regular file";
    return nullptr;
  }
  std::unique_ptr<FatImage> image(new FatImage());
  // From here on the Source owns the descriptor, so a failed load closes it when the image is
  // destroyed.
  image->source_ = std::make_unique<Source>(fd, static_cast<uint64_t>(st.st_size));
  if (!image->load(error)) return nullptr;
  return image;
}

std::unique_ptr<FatImage> FatImage::from_bytes(std::string bytes, std::string& error) {
  std::unique_ptr<FatImage> image(new FatImage());
  image->source_ = std::make_unique<Source>(std::move(bytes));
  if (!image->load(error)) return nullptr;
  return image;
}

bool FatImage::load(std::string& error) {
  if (!find_volume(error) || !read_boot_sector(error)) return false;
  // Only the first copy of the FAT is loaded, the one right behind the reserved sectors; further
  // copies count only towards where the data begins.
  fat_.resize(static_cast<size_t>(sectors_per_fat_) * bytes_per_sector_);
  if (!read_volume(static_cast<uint64_t>(reserved_sectors_) * bytes_per_sector_, fat_.data(), fat_.size())) {
    error = "its FAT lies past the end of the image";
    return false;
  }
  free_clusters_ = 0;
  // Cluster numbers begin at 2, so the last valid one is clusters_ + 1. A FAT value of 0 marks a
  // free cluster.
  for (uint32_t c = 2; c < clusters_ + 2; ++c) free_clusters_ += next_cluster(c) == 0;
  return check_tree(error);
}

// A hard-disk image begins with a master boot record whose partition table
// names a FAT12/16 partition; anything else is read as a volume of its own.
bool FatImage::find_volume(std::string& error) {
  uint8_t s[SECTOR];
  if (source_->size() < SECTOR || !source_->read(0, s, SECTOR)) {
    error = "it is shorter than one sector";
    return false;
  }
  partition_offset_ = 0;
  volume_bytes_ = source_->size();
  // A volume's own boot sector can end in 55 AA as well, so a jump instruction at its start
  // settles the matter before the signature is looked at.
  const bool boot_jump = s[0] == 0xEB || s[0] == 0xE9;
  if (boot_jump || s[510] != 0x55 || s[511] != 0xAA) return true;
  bool table = false;  // some entry that a partition table would hold
  for (int i = 0; i < 4; ++i) {
    // The four 16-byte entries start at byte 446 and end at 510, right before the signature.
    const uint8_t* p = s + 446 + 16 * i;
    table = table || (p[4] != 0 && (p[0] == 0x00 || p[0] == 0x80));
  }
  if (!table) return true;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* p = s + 446 + 16 * i;
    if (!fat_partition_type(p[4])) continue;
    // Widened to 64 bits before multiplying, since a 32-bit sector number times 512 can exceed 32
    // bits. A start sector of 63 gives byte 32256.
    const uint64_t start = static_cast<uint64_t>(le32(p + 8)) * SECTOR, length = static_cast<uint64_t>(le32(p + 12)) * SECTOR;
    if (start == 0 || length == 0 || start > source_->size() || length > source_->size() - start) {
      error = "its first FAT partition lies outside the image";
      return false;
    }
    // The first FAT partition wins. From now on volume offsets count from its start.
    partition_offset_ = start;
    volume_bytes_ = length;
    return true;
  }
  error = "it holds no FAT12 or FAT16 partition";
  return false;
}

bool FatImage::read_boot_sector(std::string& error) {
  uint8_t b[SECTOR];
  if (!read_volume(0, b, SECTOR)) {
    error = "its boot sector cannot be read";
    return false;
  }
  bytes_per_sector_ = le16(b + 11);
  sectors_per_cluster_ = b[13];
  reserved_sectors_ = le16(b + 14);
  fat_count_ = b[16];
  root_entries_ = le16(b + 17);
  // The 16-bit sector count is 0 when the volume is counted in the 32-bit field.
  total_sectors_ = le16(b + 19) != 0 ? le16(b + 19) : le32(b + 32);
  media_ = b[21];
  sectors_per_fat_ = le16(b + 22);
  const bool bpb = (bytes_per_sector_ == 512 || bytes_per_sector_ == 1024 || bytes_per_sector_ == 2048 ||
                    bytes_per_sector_ == 4096) &&
                   power_of_two(sectors_per_cluster_) && reserved_sectors_ >= 1 && fat_count_ >= 1 &&
                   fat_count_ <= 4 && media_ >= 0xF0;
  if (!bpb) {
    // A first-generation floppy without a BPB: its size and media byte say
    // what it is.
    uint8_t fat_first = 0;
    const OldFloppy* old = nullptr;
    // The FAT's first byte repeats the media byte and lies in sector 1 on these disks. Size and
    // media must both match: 368640 bytes with FD is the 360 KB floppy.
    if (partition_offset_ == 0 && read_volume(SECTOR, &fat_first, 1))
      for (const OldFloppy& f : OLD_FLOPPIES)
        if (f.bytes == volume_bytes_ && f.media == fat_first) old = &f;
    if (old == nullptr) {
      error = "its boot sector is no FAT boot sector";
      return false;
    }
    bytes_per_sector_ = SECTOR, sectors_per_cluster_ = old->sectors_per_cluster, reserved_sectors_ = 1;
    fat_count_ = 2, root_entries_ = old->root_entries, total_sectors_ = old->bytes / SECTOR;
    media_ = old->media, sectors_per_fat_ = old->sectors_per_fat;
  } else if (sectors_per_fat_ == 0 || root_entries_ == 0) {
    error = "it is a FAT32 volume or its boot sector is damaged (only FAT12 and FAT16 are read)";
    return false;
  }
  if (total_sectors_ == 0 || static_cast<uint64_t>(total_sectors_) * bytes_per_sector_ > volume_bytes_) {
    error = "its boot sector gives more sectors than the image holds";
    return false;
  }
  // Rounded up to whole sectors: 224 entries of 32 bytes are 7168 bytes, 14 sectors of 512. With 1
  // reserved sector and two FATs of 9 sectors the data then starts at sector 33.
  const uint64_t root_sectors = (static_cast<uint64_t>(root_entries_) * ENTRY + bytes_per_sector_ - 1) / bytes_per_sector_;
  const uint64_t data_start = reserved_sectors_ + static_cast<uint64_t>(fat_count_) * sectors_per_fat_ + root_sectors;
  // This also keeps the subtraction below from wrapping.
  if (data_start >= total_sectors_) {
    error = "its boot sector leaves no room for data";
    return false;
  }
  // Sectors at the end that fill no whole cluster are dropped. A 2880-sector floppy with data from
  // sector 33 and one sector per cluster has 2847 clusters.
  clusters_ = static_cast<uint32_t>((total_sectors_ - data_start) / sectors_per_cluster_);
  if (clusters_ >= 65525) {
    error = "it is a FAT32 volume (only FAT12 and FAT16 are read)";
    return false;
  }
  // The cluster count alone decides between 12-bit and 16-bit entries; the type text in the boot
  // sector is not consulted.
  fat16_ = clusters_ >= 4085;
  // Two entries precede cluster 2, and a FAT12 entry takes one and a half bytes, rounded up: 2847
  // clusters need 4274 bytes.
  const uint64_t fat_bytes_needed = fat16_ ? (clusters_ + 2) * 2ull : ((clusters_ + 2) * 3ull + 1) / 2;
  if (static_cast<uint64_t>(sectors_per_fat_) * bytes_per_sector_ < fat_bytes_needed) {
    error = "its FAT is too small for its clusters";
    return false;
  }
  // The label field exists only behind the signature 0x29. A label entry in the root directory
  // replaces it later, in check_tree.
  if (bpb && b[38] == 0x29) label_ = trimmed(b + 43, 11);
  if (label_ == "NO NAME") label_.clear();
  return true;
}

bool FatImage::floppy_sized() const {
  constexpr uint64_t MIN_FLOPPY = 160 * 1024, MAX_FLOPPY = 2949120;  // 160 KB .. 2.88 MB
  return !partitioned() && volume_bytes_ >= MIN_FLOPPY && volume_bytes_ <= MAX_FLOPPY;
}

bool FatImage::read_volume(uint64_t offset, void* buffer, size_t count) const {
  // Limited to the volume, not the image, so a wrong offset cannot reach into a neighbouring
  // partition.
  if (offset > volume_bytes_ || count > volume_bytes_ - offset) return false;
  return source_->read(partition_offset_ + offset, buffer, count);
}

uint32_t FatImage::next_cluster(uint32_t cluster) const {
  if (fat16_) {
    const size_t at = static_cast<size_t>(cluster) * 2;
    return at + 1 < fat_.size() ? le16(&fat_[at]) : 0xFFFF;
  }
  // Two FAT12 entries share three bytes. With 03 40 00 at offset 3, cluster 2 reads 0x4003 and
  // keeps the low 12 bits, 0x003; cluster 3 reads 0x0040 at offset 4 and shifts it down to 0x004.
  const size_t at = static_cast<size_t>(cluster) * 3 / 2;
  // Outside the table the answer is an end mark, so a loop following a chain stops.
  if (at + 1 >= fat_.size()) return 0xFFF;
  const uint16_t pair = le16(&fat_[at]);
  return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

// The bad-cluster marks 0xFF7 and 0xFFF7 are no end marks; they exceed the highest possible
// cluster number, so check_chain rejects them as leaving the disk.
bool FatImage::end_of_chain(uint32_t value) const { return value >= (fat16_ ? 0xFFF8u : 0xFF8u); }

// Needs a cluster of at least 2, or the unsigned subtraction wraps; callers test the range first.
// With data from sector 33, cluster 5 lies at sector 36 when a cluster is one sector.
uint64_t FatImage::cluster_offset(uint32_t cluster) const {
  const uint64_t root_sectors = (static_cast<uint64_t>(root_entries_) * ENTRY + bytes_per_sector_ - 1) / bytes_per_sector_;
  const uint64_t data_start = reserved_sectors_ + static_cast<uint64_t>(fat_count_) * sectors_per_fat_ + root_sectors;
  return (data_start + static_cast<uint64_t>(cluster - 2) * sectors_per_cluster_) * bytes_per_sector_;
}

// A chain from `first` must stay on the disk's clusters, end without
// coming back to a cluster it passed, and hold at least `min_bytes`.
bool FatImage::check_chain(uint32_t first, uint64_t min_bytes, const std::string& what, std::string& error) const {
  const uint64_t cluster_bytes = static_cast<uint64_t>(bytes_per_sector_) * sectors_per_cluster_;
  uint64_t held = 0;
  uint32_t steps = 0;
  for (uint32_t c = first;;) {
    if (c < 2 || c >= clusters_ + 2) {
      error = "the cluster chain of " + what + " leaves the disk";
      return false;
    }
    // A chain without repeats cannot be longer than the number of clusters, so counting finds a
    // loop without remembering the clusters passed.
    if (++steps > clusters_) {
      error = "the cluster chain of " + what + " loops";
      return false;
    }
    held += cluster_bytes;
    const uint32_t next = next_cluster(c);
    if (end_of_chain(next)) break;
    c = next;
  }
  // A chain longer than needed is accepted: 1025 bytes in 512-byte clusters need three, and a
  // fourth does no harm.
  if (held < min_bytes) {
    error = "the cluster chain of " + what + " ends before its size";
    return false;
  }
  return true;
}

std::vector<uint8_t> FatImage::directory_bytes(const FatDirEntry* dir) const {
  std::vector<uint8_t> bytes;
  // The root has its own fixed area behind the FATs and no chain. First cluster 0 means the root
  // too, as in the ".." entry of a directory directly below it.
  if (dir == nullptr || dir->first_cluster == 0) {
    const uint64_t start = static_cast<uint64_t>(reserved_sectors_ + fat_count_ * sectors_per_fat_) * bytes_per_sector_;
    bytes.resize(static_cast<size_t>(root_entries_) * ENTRY);
    if (!read_volume(start, bytes.data(), bytes.size())) bytes.clear();
    return bytes;
  }
  const size_t cluster_bytes = static_cast<size_t>(bytes_per_sector_) * sectors_per_cluster_;
  uint32_t steps = 0;
  // The step count bounds the buffer even if the chain loops.
  for (uint32_t c = dir->first_cluster; c >= 2 && c < clusters_ + 2 && steps++ <= clusters_; c = next_cluster(c)) {
    const size_t at = bytes.size();
    bytes.resize(at + cluster_bytes);
    if (!read_volume(cluster_offset(c), bytes.data() + at, cluster_bytes)) {
      // Drops the cluster that failed but keeps those read before it.
      bytes.resize(at);
      break;
    }
  }
  return bytes;
}

std::vector<FatDirEntry> FatImage::parse_directory(const std::vector<uint8_t>& bytes) const {
  std::vector<FatDirEntry> out;
  for (size_t at = 0; at + ENTRY <= bytes.size(); at += ENTRY) {
    const uint8_t* e = &bytes[at];
    if (e[0] == 0x00) break;  // no entries behind this one
    if (e[0] == 0xE5) continue;
    const uint8_t attr = e[11];
    if ((attr & ATTR_LONG_NAME) == ATTR_LONG_NAME) continue;
    if (attr & ATTR_VOLUME) continue;  // the label is no file
    FatDirEntry d;
    d.name = entry_name(e);
    d.attr = attr;
    d.time = le16(e + 22);
    d.date = le16(e + 24);
    d.first_cluster = le16(e + 26);
    // Whatever size a directory's entry holds is ignored; its length follows from its chain.
    d.size = d.is_dir() ? 0 : le32(e + 28);
    out.push_back(d);
  }
  return out;
}

std::vector<FatDirEntry> FatImage::list(const FatDirEntry* dir) const {
  return parse_directory(directory_bytes(dir));
}

// Walks every directory once: each subdirectory is a chain of its own that
// no other directory entry leads to again (so no walk of the tree can come
// back to where it was), each file's chain holds its size. The root's
// label entry becomes the volume label.
bool FatImage::check_tree(std::string& error) {
  const std::vector<uint8_t> root = directory_bytes(nullptr);
  if (root.empty()) {
    error = "its root directory lies past the end of the image";
    return false;
  }
  for (size_t at = 0; at + ENTRY <= root.size() && root[at] != 0; at += ENTRY) {
    const uint8_t* e = &root[at];
    // Long-name entries must be excluded here, or a piece of a long name would be taken for the
    // label.
    if (e[0] != 0xE5 && (e[11] & ATTR_LONG_NAME) != ATTR_LONG_NAME && (e[11] & ATTR_VOLUME)) {
      // The label uses all 11 bytes as one text, with no dot between name and extension.
      label_ = trimmed(e, 11);
      break;
    }
  }
  std::set<uint32_t> seen_dirs;
  struct Pending {
    FatDirEntry dir;
    std::string path;
  };
  // The empty entry stands for the root. An explicit stack instead of recursion keeps deep nesting
  // off the call stack.
  std::vector<Pending> pending{{FatDirEntry{}, ""}};
  bool first = true;
  while (!pending.empty()) {
    // Copied out, because pop_back destroys the element and push_back below may move the storage.
    Pending p = pending.back();
    pending.pop_back();
    const std::vector<FatDirEntry> entries = list(first ? nullptr : &p.dir);
    first = false;
    for (const FatDirEntry& e : entries) {
      // These two lead back to directories already known and would be reported as loops.
      if (e.name == "." || e.name == "..") continue;
      const std::string path = p.path + "\\" + e.name;
      if (e.is_dir()) {
        // Listing such a directory would give the root again, since directory_bytes takes cluster
        // 0 for it.
        if (e.first_cluster == 0) {
          error = "the directory " + path + " has no clusters";
          return false;
        }
        if (!seen_dirs.insert(e.first_cluster).second) {
          error = "the directory " + path + " loops (it leads back to a directory already seen)";
          return false;
        }
        // Checked before it is queued, so the walk lists only directories whose chains end. The
        // minimum is 0 because no size is known.
        if (!check_chain(e.first_cluster, 0, "the directory " + path, error)) return false;
        pending.push_back({e, path});
      } else if (e.size > 0 || e.first_cluster != 0) {
        // An empty file with first cluster 0 has no chain to check. A file with a size but cluster
        // 0 does come here and fails as leaving the disk.
        if (!check_chain(e.first_cluster, e.size, path, error)) return false;
      }
    }
  }
  return true;
}

// Returns the number of bytes delivered, which is less than count at the end of the file or when a
// cluster cannot be read.
uint32_t FatImage::read(const FatDirEntry& file, uint32_t offset, void* buffer, uint32_t count) const {
  if (file.is_dir() || offset >= file.size) return 0;
  count = std::min(count, file.size - offset);
  const uint32_t cluster_bytes = static_cast<uint32_t>(bytes_per_sector_) * sectors_per_cluster_;
  uint32_t c = file.first_cluster;
  // The chain is followed from its start on each call, so reads far into a file take more steps.
  for (uint32_t skip = offset / cluster_bytes; skip > 0; --skip) c = next_cluster(c);
  auto* out = static_cast<uint8_t*>(buffer);
  // With 512-byte clusters, offset 1300 skips two clusters and starts at byte 276 of the third; a
  // count of 500 then takes 236 bytes there and 264 from the next cluster.
  uint32_t done = 0, within = offset % cluster_bytes;
  while (done < count && c >= 2 && c < clusters_ + 2) {
    const uint32_t n = std::min(count - done, cluster_bytes - within);
    if (!read_volume(cluster_offset(c) + within, out + done, n)) break;
    done += n;
    within = 0;
    c = next_cluster(c);
  }
  return done;
}

}  // namespace dosinst
