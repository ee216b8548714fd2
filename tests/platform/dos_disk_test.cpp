/*
 * Checks what the emulated DOS answers about drives, raw sectors, the chain of memory blocks and
 * its version and environment. The disk tests map temporary host folders to drive letters through
 * DosFixture and compare the answers with the host's own figures or with case tables. The memory
 * tests attach a Memory to a Dos and walk the block chain in it, starting from the list of lists.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>

#include "dos_fixture.h"

namespace dosinst::test {
namespace {

TEST(DosDisk, FreeSpaceUsesBigClustersAndStopsAt65535) {
  DosFixture f;
  DiskFree d = f.dos->free_space(3);
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(f.c.path().c_str(), &vfs), 0);
  uint64_t unit = vfs.f_frsize;
  // f_blocks counts units of f_frsize bytes, and a cluster is 64 * 512 = 32768 bytes. A host file
  // system of 1 GiB gives 32768 clusters; 4 GiB would give 131072, which is cut to 65535.
  uint64_t total_clusters = std::min<uint64_t>(uint64_t{vfs.f_blocks} * unit / 32768, 65535);
  EXPECT_EQ(d.sectors_per_cluster, 64);
  EXPECT_EQ(d.bytes_per_sector, 512);
  EXPECT_EQ(d.total_clusters, total_clusters);
  EXPECT_LE(d.free_clusters, d.total_clusters);
  uint64_t bytes = uint64_t{d.total_clusters} * d.sectors_per_cluster * d.bytes_per_sector;
  EXPECT_LE(bytes, 65535ull * 32768);
  // Drive 0 is the current drive, which is C: here.
  EXPECT_EQ(f.dos->free_space(0).total_clusters, d.total_clusters);
}

TEST(DosDisk, FreeSpaceOfBadAndEmptyDrives) {
  TempDir cd;
  DosFixture f({mapped('A', "", DriveType::floppy), mapped('R', cd.path(), DriveType::cdrom)});
  EXPECT_EQ(f.dos->free_space(5).sectors_per_cluster, 0xFFFF);  // E: unmapped
  EXPECT_EQ(f.critical_errors, 0);
  EXPECT_EQ(f.dos->free_space(1).sectors_per_cluster, 0xFFFF);  // A: no disk
  EXPECT_EQ(f.critical_errors, 1);
  DiskFree r = f.dos->free_space(18);
  EXPECT_EQ(r.sectors_per_cluster, 64);
  EXPECT_EQ(r.free_clusters, 0);  // nothing can be written to a CD
}

struct IoctlCase {
  DriveType type;
  uint16_t attribute;
  bool map_ok;
  bool device_ok;
  uint8_t device;
};

TEST(DosDisk, IoctlAnswersFollowTheDriveType) {
  const IoctlCase cases[] = {
      {DriveType::hard_disk, 0x0000, true, true, 5},
      {DriveType::floppy, 0x0000, true, true, 7},
      {DriveType::network, 0x1000, false, false, 0},
      {DriveType::cdrom, 0x1200, false, false, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    DosFixture f({mapped('D', dir.path(), c.type)});
    // Starts at a value that no row expects, so an attribute of 0 must have been written by the
    // call.
    uint16_t dx = 0xFFFF;
    ASSERT_EQ(f.dos->ioctl_remote(4, dx), 0);
    EXPECT_EQ(dx, c.attribute);
    uint8_t al = 0xFF, type = 0;
    EXPECT_EQ(f.dos->ioctl_logical_map(4, al) == 0, c.map_ok);
    if (c.map_ok) {
      EXPECT_EQ(al, 0);
    }
    EXPECT_EQ(f.dos->ioctl_device_type(4, type) == 0, c.device_ok);
    if (c.device_ok) {
      EXPECT_EQ(type, c.device);
    }
  }
  DosFixture f;
  uint16_t dx = 0;
  uint8_t b = 0;
  EXPECT_EQ(f.dos->ioctl_remote(4, dx), doserr::INVALID_DRIVE);
  EXPECT_EQ(f.dos->ioctl_logical_map(4, b), doserr::INVALID_DRIVE);
  EXPECT_EQ(f.dos->ioctl_device_type(4, b), doserr::INVALID_DRIVE);
  EXPECT_EQ(f.dos->ioctl_remote(0, dx), 0);  // 0 is the current drive
}

struct SectorCase {
  const char* name;
  bool has_disk;
  bool read_only;
  bool host_writable;
  int read_rc;
  int write_rc;
};

TEST(DosDisk, SectorAccessAnswersFromReadinessAndWritePermission) {
  const SectorCase cases[] = {
      {"writable floppy", true, false, true, 0, 0},
      {"write-protected floppy", true, true, true, 0, doserr::WRITE_PROTECTED},
      {"folder without write bits", true, false, false, 0, doserr::WRITE_PROTECTED},
      {"empty drive", false, false, true, doserr::NOT_READY, doserr::NOT_READY},
  };
  for (const auto& c : cases) {
    TempDir a;
    a.write("KEEP.TXT", "x");
    if (!c.host_writable) chmod(a.path().c_str(), 0555);
    DosFixture f({mapped('A', c.has_disk ? a.path() : "", DriveType::floppy, "", c.read_only)});
    uint8_t sector[512];
    // Sector calls count drives from 0, so 0 is A: here, not the current drive as in free_space.
    EXPECT_EQ(f.dos->read_sector(0, 1, sector), c.read_rc) << c.name;
    EXPECT_EQ(f.dos->write_sector(0, 1, sector), c.write_rc) << c.name;
    // A process that is not root cannot delete entries of a folder without write permission, so
    // the bits go back before cleanup.
    chmod(a.path().c_str(), 0755);
    // Even the write that reports success leaves the folder's files alone.
    EXPECT_EQ(a.read("KEEP.TXT"), "x") << c.name;
  }
}

// Joins neighbouring blocks that are free or owned by this program and returns the longest run in
// bytes. A broken chain, or one of more than 1000 blocks, gives 0xFFFFFFFF.
uint32_t largest_own_or_free_run(const Memory& mem, const Dos& dos) {
  uint16_t es = 0, bx = 0;
  dos.list_of_lists(es, bx);
  // The word just before the list of lists holds the segment of the first block header.
  uint16_t seg = mem.read16(es, static_cast<uint16_t>(bx - 2));
  uint32_t run = 0, best = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    char type = static_cast<char>(mem.read8(seg, 0));
    uint16_t owner = mem.read16(seg, 1);
    uint16_t size = mem.read16(seg, 3);
    if (type != 'M' && type != 'Z') return 0xFFFFFFFF;
    // Sizes are in 16-byte paragraphs, and the headers between joined blocks are not counted. A
    // foreign block sets the run back to 0.
    run = (owner == 0 || owner == dos.psp_segment()) ? run + size * 16u : 0;
    best = std::max(best, run);
    if (type == 'Z') return best;
    // The extra 1 skips the header's own paragraph: a block at 0x1000 with size 0x40 is followed
    // by one at 0x1041.
    seg = static_cast<uint16_t>(seg + size + 1);
  }
  return 0xFFFFFFFF;
}

TEST(DosMemory, DefaultChainIsA640KMachine) {
  Memory mem;
  Dos dos;
  dos.attach_memory(&mem);
  EXPECT_EQ(largest_own_or_free_run(mem, dos), 573440u);
  // The chain ends at the 640 KB line.
  uint16_t es = 0, bx = 0;
  dos.list_of_lists(es, bx);
  uint16_t seg = mem.read16(es, static_cast<uint16_t>(bx - 2));
  while (mem.read8(seg, 0) == 'M') seg = static_cast<uint16_t>(seg + mem.read16(seg, 3) + 1);
  EXPECT_EQ(seg + mem.read16(seg, 3) + 1, 0xA000);
}

TEST(DosMemory, TestsCanSetTheirOwnChain) {
  Memory mem;
  Dos dos;
  dos.attach_memory(&mem);
  uint16_t me = dos.psp_segment();
  // A free block of 1024 bytes, a foreign block, then 512 own and 768 free bytes.
  dos.set_mcb_chain({{'M', 0, 0x40}, {'M', 0x1234, 0x10}, {'M', me, 0x20}, {'M', 0, 0x30}, {'Z', 0x1234, 0x5}});
  // The foreign block cuts off the first 1024 bytes, and 0x20 + 0x30 = 0x50 paragraphs make 1280
  // bytes.
  EXPECT_EQ(largest_own_or_free_run(mem, dos), 1280u);
  // The type 'X' is neither 'M' nor 'Z', so the walk gives up although it has already counted 4096
  // bytes.
  dos.set_mcb_chain({{'M', 0, 0x100}, {'X', 0, 0x10}});
  EXPECT_EQ(largest_own_or_free_run(mem, dos), 0xFFFFFFFFu);
}

TEST(DosEnvironment, VersionAndVariables) {
  DosConfig config;
  config.version_major = 3;
  config.version_minor = 30;
  config.environment = {{"PATH", "C:\\DOS"}, {"lower", "x"}};
  Dos dos(config);
  EXPECT_EQ(dos.version_major(), 3);
  EXPECT_EQ(dos.version_minor(), 30);
  EXPECT_EQ(dos.getenv("PATH"), std::optional<std::string>("C:\\DOS"));
  EXPECT_FALSE(dos.getenv("LOWER").has_value());
  dos.setenv("PATH", "C:\\NEW");
  dos.setenv("TEMP", "C:\\TMP");
  EXPECT_EQ(dos.getenv("PATH"), std::optional<std::string>("C:\\NEW"));
  EXPECT_EQ(dos.getenv("TEMP"), std::optional<std::string>("C:\\TMP"));
  EXPECT_EQ(dos.environment().size(), 3u);
  Dos plain;
  EXPECT_EQ(plain.version_major(), 6);
  EXPECT_EQ(plain.version_minor(), 22);
}

}  // namespace
}  // namespace dosinst::test
