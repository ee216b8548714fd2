// The FAT image reader over images made by mkfs.fat and mcopy: names,
// attributes, dates, label, space and contents as DOS sees them, floppy
// sizes from 160 KB to 2.88 MB, FAT16 behind a master boot record, and a
// table of damaged images, each refused with its own reason.
#include "platform/fat_image.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/disk_images.h"
#include "support/headless_run.h"

namespace dosinst {
namespace {

using test::ImageFile;

// A linear congruential generator fills the string, so the same n and seed give the same bytes
// again and a test can rebuild the expected contents instead of keeping them.
std::string pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 16);
  }
  return s;
}

// The result points into entries, so it is valid while that vector lives unchanged; a missing name
// gives nullptr.
const FatDirEntry* named(const std::vector<FatDirEntry>& entries, const std::string& name) {
  for (const FatDirEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

std::vector<std::string> names(const std::vector<FatDirEntry>& entries) {
  std::vector<std::string> out;
  for (const FatDirEntry& e : entries) out.push_back(e.name);
  return out;
}

// A short read is recorded as a failure, but the string still comes back at its full length.
std::string whole(const FatImage& img, const FatDirEntry& e) {
  std::string data(e.size, '\0');
  EXPECT_EQ(img.read(e, 0, data.data(), e.size), e.size);
  return data;
}

// The DOS date and time words of a host time (local time, 2-second steps).
void dos_stamp(long t, uint16_t& date, uint16_t& time) {
  const std::time_t tt = t;
  std::tm tm{};
  localtime_r(&tt, &tm);
  // tm_year counts from 1900 and the DOS year from 1980, hence the 80; tm_mon starts at 0, DOS
  // months at 1. For 1992-10-25 this is 12 << 9 | 10 << 5 | 25 = 0x1959.
  date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

struct Floppy : ::testing::Test {
  // Members are initialised in the order they are declared, so dir must stand before path, which
  // is built from it.
  test::TempDir dir;
  std::string path = dir.path() + "/DISK1.IMG";
  const std::string big = pattern(70000, 1);
  const long stamp = 720000000;  // 1992-10-25
  std::unique_ptr<FatImage> image;

  void SetUp() override {
    test::make_fat_image(path, 1440, "DISK1",
                         {{"INSTALL.EXE", "MZ-program", "", stamp},
                          {"BIG.DAT", big, "", 0},
                          {"EMPTY.TXT", "", "", 0},
                          {"Long File Name.txt", "long", "", 0},
                          {"RO.TXT", "r", "+r", 0},
                          {"HID.SYS", "hs", "+h +s", 0},
                          {"NOARCH.TXT", "a", "-a", 0},
                          {"SUB/", "", "", 0},
                          {"SUB/README.TXT", "Lies mich\r\n", "", 0},
                          {"SUB/DEEPER/", "", "", 0},
                          {"SUB/DEEPER/X.BIN", pattern(5000, 2), "", 0}});
    std::string error;
    image = FatImage::open(path, error);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use image
    // without a null check.
    ASSERT_NE(image, nullptr) << error;
  }
};

TEST_F(Floppy, ShowsWhatDosWouldSee) {
  EXPECT_EQ(image->label(), "DISK1");
  EXPECT_FALSE(image->is_fat16());
  EXPECT_TRUE(image->floppy_sized());
  EXPECT_EQ(image->bytes_per_sector(), 512);
  // 2880 sectors less 1 boot sector, 2 FATs of 9 and 14 for 224 root entries of 32 bytes leave
  // 2847 clusters of one sector.
  EXPECT_EQ(image->total_clusters(), 2847u);  // a 1.44 MB floppy as DOS formats it
  const std::vector<FatDirEntry> root = image->list(nullptr);
  // The long name is left out; its 8.3 alias stays. No label entry.
  EXPECT_EQ(names(root), (std::vector<std::string>{"INSTALL.EXE", "BIG.DAT", "EMPTY.TXT", "LONGFI~1.TXT", "RO.TXT",
                                                   "HID.SYS", "NOARCH.TXT", "SUB"}));
  struct Attr {
    const char* name;
    uint8_t attr;
  };
  // The bits are 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 directory and 0x20 archive. The
  // files carry the archive bit unless "-a" took it away, so "+r" gives 0x21 and "+h +s" gives
  // 0x26.
  for (const Attr a : {Attr{"INSTALL.EXE", 0x20}, Attr{"RO.TXT", 0x21}, Attr{"HID.SYS", 0x26}, Attr{"NOARCH.TXT", 0x00},
                       Attr{"SUB", 0x10}})
    EXPECT_EQ(named(root, a.name)->attr, a.attr) << a.name;
  const FatDirEntry* exe = named(root, "INSTALL.EXE");
  uint16_t date = 0, time = 0;
  dos_stamp(stamp, date, time);
  EXPECT_EQ(exe->date, date);
  EXPECT_EQ(exe->time, time);
  EXPECT_EQ(whole(*image, *exe), "MZ-program");
  EXPECT_EQ(whole(*image, *named(root, "BIG.DAT")), big);
  EXPECT_EQ(named(root, "EMPTY.TXT")->size, 0u);
  EXPECT_EQ(whole(*image, *named(root, "LONGFI~1.TXT")), "long");

  // list takes nullptr for the root and a directory's entry for that directory. In a subdirectory
  // "." and ".." are reported too, so a caller that walks the tree has to skip them.
  const std::vector<FatDirEntry> sub = image->list(named(root, "SUB"));
  EXPECT_EQ(names(sub), (std::vector<std::string>{".", "..", "README.TXT", "DEEPER"}));
  EXPECT_EQ(whole(*image, *named(sub, "README.TXT")), "Lies mich\r\n");
  const std::vector<FatDirEntry> deeper = image->list(named(sub, "DEEPER"));
  EXPECT_EQ(whole(*image, *named(deeper, "X.BIN")), pattern(5000, 2));
}

TEST_F(Floppy, FreeSpaceCountsTheUsedClusters) {
  // 70000 and 5000 bytes, six small files, two folders: 137 + 10 + 6 + 2 clusters.
  EXPECT_EQ(image->free_clusters(), 2847u - 137 - 10 - 6 - 2);
}

TEST_F(Floppy, ReadsAnyPieceAndNothingPastTheEnd) {
  const std::vector<FatDirEntry> root = image->list(nullptr);
  const FatDirEntry* b = named(root, "BIG.DAT");
  for (uint32_t offset : {0u, 1u, 511u, 512u, 513u, 69999u}) {
    std::string piece(1000, '\0');
    const uint32_t got = image->read(*b, offset, piece.data(), 1000);
    EXPECT_EQ(got, std::min<uint32_t>(1000, 70000 - offset)) << offset;
    EXPECT_EQ(piece.substr(0, got), big.substr(offset, got)) << offset;
  }
  char c = 0;
  EXPECT_EQ(image->read(*b, 70000, &c, 1), 0u);
  // Adding the length to this offset would wrap to 0 in 32 bits, so the end check has to hold
  // without that sum.
  EXPECT_EQ(image->read(*b, 0xFFFFFFFF, &c, 1), 0u);
}

TEST(FatImage, EveryFloppySizeOpens) {
  test::TempDir dir;
  for (uint32_t kb : {160u, 180u, 320u, 360u, 720u, 1200u, 1440u, 2880u}) {
    const std::string path = dir.path() + "/F" + std::to_string(kb) + ".IMG";
    test::make_fat_image(path, kb, "", {{"A.TXT", "a", "", 0}});
    std::string error;
    auto img = FatImage::open(path, error);
    ASSERT_NE(img, nullptr) << kb << ": " << error;
    EXPECT_TRUE(img->floppy_sized()) << kb;
    EXPECT_FALSE(img->is_fat16()) << kb;
    EXPECT_EQ(img->label(), "") << kb;
    EXPECT_EQ(names(img->list(nullptr)), std::vector<std::string>{"A.TXT"}) << kb;
    EXPECT_LT(img->free_clusters(), img->total_clusters()) << kb;
  }
}

// The first DOS floppies carry no BPB: size and media byte tell the
// geometry (here a 360 KB disk with its boot sector blanked).
TEST(FatImage, AFloppyWithoutBpbIsKnownByItsSizeAndMediaByte) {
  test::TempDir dir;
  const std::string path = dir.path() + "/OLD.IMG";
  test::make_fat_image(path, 360, "", {{"A.TXT", "old", "", 0}});
  std::string img = test::read_bytes(path);
  // 62 bytes cover the jump, the OEM name and the whole BPB with its extension, including the
  // media byte at offset 21. The first byte of the FAT still holds the media byte.
  img.replace(0, 62, std::string(62, '\0'));
  std::string error;
  auto old = FatImage::from_bytes(img, error);
  ASSERT_NE(old, nullptr) << error;
  EXPECT_EQ(old->media(), 0xFD);
  const std::vector<FatDirEntry> root = old->list(nullptr);
  ASSERT_EQ(names(root), std::vector<std::string>{"A.TXT"});
  EXPECT_EQ(whole(*old, root[0]), "old");
  img.resize(img.size() - 512);  // another size: no known floppy
  EXPECT_EQ(FatImage::from_bytes(img, error), nullptr);
}

TEST(FatImage, HardDiskImageUsesItsFirstFatPartition) {
  test::TempDir dir;
  const std::string volume = dir.path() + "/VOL.IMG";
  test::make_fat_image(volume, 20000, "HARDDISK", {{"DOS/", "", "", 0}, {"DOS/COMMAND.COM", pattern(30000, 5), "", 0}},
                       "-F 16");
  const std::string hd = dir.path() + "/HD.IMG";
  test::write_bytes(hd, test::with_mbr(test::read_bytes(volume)));
  std::string error;
  auto img = FatImage::open(hd, error);
  ASSERT_NE(img, nullptr) << error;
  EXPECT_TRUE(img->partitioned());
  EXPECT_FALSE(img->floppy_sized());
  EXPECT_TRUE(img->is_fat16());
  EXPECT_EQ(img->label(), "HARDDISK");
  const std::vector<FatDirEntry> root = img->list(nullptr);
  const FatDirEntry* dos = named(root, "DOS");
  ASSERT_NE(dos, nullptr);
  // The temporary list lives until the end of the full expression, so the pointer from named is
  // still valid while whole reads the file.
  EXPECT_EQ(whole(*img, *named(img->list(dos), "COMMAND.COM")), pattern(30000, 5));
}

// Byte positions of a mkfs.fat image's structures, from its boot sector.
struct Layout {
  // The first three are byte offsets from the start of the image, cluster is a size. On a 1.44 MB
  // floppy fat is 512, root 512 + 2 * 9 * 512 = 9728, data 9728 + 224 * 32 = 16896 and cluster
  // 512.
  size_t fat = 0, root = 0, data = 0, cluster = 0;
  explicit Layout(const std::string& img) {
    // Joins two bytes, low byte first. The casts to uint8_t are needed because char may be signed,
    // and a byte such as 0xF9 would otherwise fill the upper bits with ones.
    auto u16 = [&img](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(img[at]) | static_cast<uint8_t>(img[at + 1]) << 8); };
    const size_t bps = u16(11), reserved = u16(14), fats = static_cast<uint8_t>(img[16]), roots = u16(17), per_fat = u16(22);
    fat = reserved * bps;
    root = fat + fats * per_fat * bps;
    data = root + roots * 32;
    cluster = bps * static_cast<uint8_t>(img[13]);
  }
  // The directory entry named `name11` ("SUB        ") in the bytes from `at`.
  static size_t entry(const std::string& img, size_t at, const std::string& name11) {
    // at must lie on the start of an entry. The scan goes on to the end of the image rather than
    // of the directory, and the first match wins.
    for (size_t e = at; e + 32 <= img.size(); e += 32)
      if (img.compare(e, 11, name11) == 0) return e;
    return std::string::npos;
  }
  // Data clusters are numbered from 2, so cluster 2 lies at data itself and cluster 5 three
  // clusters further on.
  size_t cluster_at(uint16_t c) const { return data + (c - 2) * cluster; }
};

// Changes the entry in the first FAT and leaves the copy behind it as it was. value must fit in 12
// bits.
void set_fat12(std::string& img, const Layout& l, uint16_t cluster, uint16_t value) {
  // Two 12-bit entries share three bytes. Cluster 2 starts at byte 3 and uses the low 12 bits of
  // the pair; cluster 3 starts at byte 4 and uses the high 12 bits. The remaining four bits belong
  // to the neighbour and are kept.
  const size_t at = l.fat + cluster * 3 / 2;
  uint16_t pair = static_cast<uint16_t>(static_cast<uint8_t>(img[at]) | static_cast<uint8_t>(img[at + 1]) << 8);
  pair = (cluster & 1) ? static_cast<uint16_t>((pair & 0x000F) | value << 4) : static_cast<uint16_t>((pair & 0xF000) | value);
  img[at] = static_cast<char>(pair);
  img[at + 1] = static_cast<char>(pair >> 8);
}

uint16_t first_cluster(const std::string& img, size_t entry) {
  return static_cast<uint16_t>(static_cast<uint8_t>(img[entry + 26]) | static_cast<uint8_t>(img[entry + 27]) << 8);
}

TEST(FatImage, TheRootLabelWinsOverTheBootSectorsAndStandsInForIt) {
  test::TempDir dir;
  const std::string path = dir.path() + "/L.IMG";
  test::make_fat_image(path, 720, "ROOTLABEL", {});
  std::string img = test::read_bytes(path);
  const Layout l(img);
  img.replace(43, 11, "BOOTLABEL  ");
  std::string error;
  auto a = FatImage::from_bytes(img, error);
  ASSERT_NE(a, nullptr) << error;
  EXPECT_EQ(a->label(), "ROOTLABEL");
  const size_t label = Layout::entry(img, l.root, "ROOTLABEL  ");
  ASSERT_NE(label, std::string::npos);
  img[label] = static_cast<char>(0xE5);  // the label entry deleted
  auto b = FatImage::from_bytes(img, error);
  ASSERT_NE(b, nullptr) << error;
  EXPECT_EQ(b->label(), "BOOTLABEL");
}

TEST(FatImage, DamagedImagesAreRefusedWithTheirReason) {
  test::TempDir dir;
  const std::string path = dir.path() + "/D.IMG";
  test::make_fat_image(path, 1440, "", {{"A.TXT", pattern(2000, 3), "", 0},
                                        {"SUB/", "", "", 0},
                                        {"SUB/INNER/", "", "", 0},
                                        {"SUB/INNER/B.TXT", "b", "", 0}});
  const std::string good = test::read_bytes(path);
  // The offsets are measured once on the undamaged image. The patches overwrite bytes in place, so
  // the offsets hold in the copies too.
  const Layout l(good);
  const size_t a = Layout::entry(good, l.root, "A       TXT");
  const size_t sub = Layout::entry(good, l.root, "SUB        ");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(sub, std::string::npos);
  const uint16_t a_first = first_cluster(good, a), sub_first = first_cluster(good, sub);
  const size_t inner = Layout::entry(good, l.cluster_at(sub_first), "INNER      ");
  ASSERT_NE(inner, std::string::npos);

  struct Case {
    const char* name;
    std::string image;
    const char* reason;
  };
  // Changes a copy, so no case sees the damage of another and good stays whole for the last check.
  auto patched = [&good](auto change) {
    std::string img = good;
    change(img);
    return img;
  };
  // A.TXT has 2000 bytes, so four 512-byte clusters, in a row on a fresh image. Pointing the third
  // back at the first makes a loop. 0xF00 = 3840 lies above the last cluster, 2848, yet below the
  // reserved values. Setting byte 29 to 0x40 raises the size from 0x07D0 to 0x40D0 = 16592 bytes,
  // which need 33 clusters. A zero FAT size at offset 22 is how a FAT32 volume looks. Type 0x83 is
  // a Linux partition.
  const std::vector<Case> cases = {
      {"shorter than a sector", good.substr(0, 300), "shorter than one sector"},
      {"no boot sector", patched([](std::string& i) { i.replace(11, 2, std::string("\x07\x00", 2)); }),
       "no FAT boot sector"},
      {"sectors per cluster not a power of two", patched([](std::string& i) { i[13] = 3; }), "no FAT boot sector"},
      {"cut short", good.substr(0, good.size() / 2), "more sectors than the image holds"},
      {"no FAT sectors", patched([](std::string& i) { i[22] = 0, i[23] = 0; }), "FAT32"},
      {"a chain that loops", patched([&](std::string& i) { set_fat12(i, l, a_first + 2, a_first); }), "A.TXT loops"},
      {"a chain that leaves the disk",
       patched([&](std::string& i) { set_fat12(i, l, a_first + 1, 0xF00); }), "A.TXT leaves the disk"},
      {"a chain shorter than the size",
       patched([&](std::string& i) { i[a + 29] = 0x40; }), "A.TXT ends before its size"},
      {"a directory that contains its parent",
       patched([&](std::string& i) {
         // INNER now starts at SUB's own cluster, so its contents are SUB's entries, with INNER
         // among them again; walking down would never end.
         i[inner + 26] = static_cast<char>(sub_first), i[inner + 27] = static_cast<char>(sub_first >> 8);
       }),
       "\\SUB\\INNER loops"},
      {"a directory with no cluster", patched([&](std::string& i) { i[sub + 26] = 0, i[sub + 27] = 0; }),
       "\\SUB has no clusters"},
      {"a partition outside the image", test::with_mbr(good).substr(0, 63 * 512 + 1024), "outside the image"},
      {"a partition table without FAT", test::with_mbr(good, 63, 0x83), "no FAT12 or FAT16 partition"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(FatImage::from_bytes(c.image, error), nullptr) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  EXPECT_NE(FatImage::from_bytes(good, error), nullptr) << error;  // the untouched image is fine
}

TEST(FatImage, Fat32IsRefused) {
  test::TempDir dir;
  const std::string path = dir.path() + "/F32.IMG";
  test::make_fat_image(path, 40000, "", {}, "-F 32");
  std::string error;
  EXPECT_EQ(FatImage::open(path, error), nullptr);
  EXPECT_NE(error.find("FAT32"), std::string::npos) << error;
}

TEST(FatImage, AFileThatIsNoImage) {
  test::TempDir dir;
  std::string error;
  // Bytes 11 and 12 are "xx", so the bytes per sector read as 0x7878, which is not a power of two.
  EXPECT_EQ(FatImage::open(dir.write("NOTES.TXT", std::string(4096, 'x')), error), nullptr);
  EXPECT_NE(error.find("no FAT boot sector"), std::string::npos) << error;
  EXPECT_EQ(FatImage::open(dir.path() + "/MISSING.IMG", error), nullptr);
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
  EXPECT_EQ(FatImage::open(dir.path(), error), nullptr);
  EXPECT_NE(error.find("no regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace dosinst
