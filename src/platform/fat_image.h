// A FAT12/FAT16 disk image read as DOS reads the disk: a raw floppy image
// (160 KB to 2.88 MB, or any image whose first sector is a FAT boot sector)
// or a hard-disk image with a master boot record, whose first FAT
// partition is used. Read-only.
//
// The whole image is checked when it is opened: the boot sector, every
// directory (a directory that contains itself or an ancestor is refused)
// and every file's cluster chain (one that loops, leaves the FAT or ends
// before the file's size is refused). After that no call can meet a damaged
// structure, and no read ever reaches past the image or its partition.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dosinst {

// One directory entry as DOS lists it.
struct FatDirEntry {
  std::string name;        // the 8.3 name as DOS shows it ("README.TXT", "."), code page 437
  uint8_t attr = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  uint32_t first_cluster = 0;  // 0: no data (an empty file, the root)
  bool is_dir() const { return (attr & 0x10) != 0; }
};

class FatImage {
 public:
  ~FatImage();
  FatImage(const FatImage&) = delete;
  FatImage& operator=(const FatImage&) = delete;

  // Opens and checks the image at `host_path`; null with `error` (a
  // sentence without the path, such as "its boot sector is no FAT boot
  // sector") when it cannot be read or is damaged.
  static std::unique_ptr<FatImage> open(const std::string& host_path, std::string& error);
  // The same over bytes in memory (the fuzz target and tests).
  static std::unique_ptr<FatImage> from_bytes(std::string bytes, std::string& error);

  // The volume label: the root directory's label entry, else the boot
  // sector's; "" for none.
  const std::string& label() const { return label_; }
  bool is_fat16() const { return fat16_; }
  bool partitioned() const { return partition_offset_ != 0; }
  // A raw image of a floppy's size (160 KB to 2.88 MB): a floppy drive by
  // default; anything else a hard disk.
  bool floppy_sized() const;
  uint8_t media() const { return media_; }
  uint16_t bytes_per_sector() const { return bytes_per_sector_; }
  uint16_t sectors_per_cluster() const { return sectors_per_cluster_; }
  uint32_t total_clusters() const { return clusters_; }
  uint32_t free_clusters() const { return free_clusters_; }
  uint64_t volume_bytes() const { return volume_bytes_; }

  // The entries of a directory in their on-disk order, long-name, deleted
  // and (in the root) label entries left out. `dir` is null for the root.
  std::vector<FatDirEntry> list(const FatDirEntry* dir) const;

  // Up to `count` bytes of `file` from `offset`; the number read (0 at or
  // past its end).
  uint32_t read(const FatDirEntry& file, uint32_t offset, void* buffer, uint32_t count) const;

 private:
  class Source;
  FatImage();
  bool load(std::string& error);
  bool read_boot_sector(std::string& error);
  bool find_volume(std::string& error);
  bool check_tree(std::string& error);
  bool check_chain(uint32_t first, uint64_t min_bytes, const std::string& what, std::string& error) const;
  uint32_t next_cluster(uint32_t cluster) const;
  bool end_of_chain(uint32_t value) const;
  std::vector<uint8_t> directory_bytes(const FatDirEntry* dir) const;
  std::vector<FatDirEntry> parse_directory(const std::vector<uint8_t>& bytes) const;
  bool read_volume(uint64_t offset, void* buffer, size_t count) const;
  uint64_t cluster_offset(uint32_t cluster) const;

  std::unique_ptr<Source> source_;
  uint64_t partition_offset_ = 0;  // bytes before the volume (hard-disk images)
  uint64_t volume_bytes_ = 0;
  uint16_t bytes_per_sector_ = 512;
  uint16_t sectors_per_cluster_ = 1;
  uint32_t reserved_sectors_ = 1;
  uint32_t fat_count_ = 2;
  uint32_t root_entries_ = 0;
  uint32_t sectors_per_fat_ = 0;
  uint32_t total_sectors_ = 0;
  uint32_t clusters_ = 0;
  uint32_t free_clusters_ = 0;
  uint8_t media_ = 0;
  bool fat16_ = false;
  std::vector<uint8_t> fat_;  // the first FAT
  std::string label_;
};

}  // namespace dosinst
