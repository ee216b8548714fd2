// Image drives of the emulated DOS: a FAT image behind a drive letter shows
// its names, attributes, dates, label and space, reads its files, and is
// write-protected: every change fails through the critical-error path and
// nothing changes on the host. Disk sets: a change shows the other disk,
// and a handle open on the old disk fails with "invalid disk change".
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "dos_fixture.h"
#include "support/disk_images.h"

namespace dosinst {
namespace {

using test::ImageFile;
using test::mapped;

// Each test gets two FAT images in a fresh folder but no DOS: fx stays empty until the test calls
// mount, so names and everything reached through fx need mount first. The order of the members
// matters. The image paths are built from images, and fx, declared last, is destroyed first, so
// the DOS goes before the folder that holds its images.
struct ImageDrive : ::testing::Test {
  test::TempDir images;
  std::string disk1 = images.path() + "/DISK1.IMG";
  std::string disk2 = images.path() + "/DISK2.IMG";
  std::unique_ptr<test::DosFixture> fx;

  void SetUp() override {
    // A trailing slash makes a directory. The time 720000000 is 1992-10-25 08:00 UTC, and the date
    // test relies on it. A.DAT's 3000 bytes fill six 512-byte clusters, which the free-space test
    // counts.
    test::make_fat_image(disk1, 1440, "DISK1",
                         {{"INSTALL.EXE", "MZ1", "", 720000000},
                          {"README.TXT", "Lies mich\r\n", "+r", 0},
                          {"HIDDEN.SYS", "h", "+h +s", 0},
                          {"Long Name.txt", "long", "", 0},
                          {"SUB/", "", "", 0},
                          {"SUB/A.DAT", std::string(3000, 'a'), "", 0}});
    test::make_fat_image(disk2, 720, "DISK2", {{"DATA2.AR", "zweite", "", 0}});
  }

  void mount(std::vector<DriveMapping> drives) { fx = std::make_unique<test::DosFixture>(std::move(drives)); }

  // Any result other than OK ends the loop, so a failed search and one without matches both give
  // an empty list. The default 0x16 asks for hidden, system and directory entries as well, but not
  // for the volume label (08h).
  std::vector<std::string> names(const std::string& pattern, uint8_t attr = 0x16) {
    std::vector<std::string> out;
    FindData f;
    for (int rc = fx->dos->find_first(pattern, attr, f); rc == doserr::OK; rc = fx->dos->find_next(f)) out.push_back(f.name);
    return out;
  }
};

TEST_F(ImageDrive, ShowsTheImagesFilesLabelAndSpace) {
  mount({mapped('A', disk1, DriveType::floppy)});
  Dos& dos = *fx->dos;
  // The names come back sorted, not in the order SetUp wrote them. "Long Name.txt" has lost its
  // blank and is cut to six letters plus "~1".
  EXPECT_EQ(names("A:\\*.*"), (std::vector<std::string>{"HIDDEN.SYS", "INSTALL.EXE", "LONGNA~1.TXT", "README.TXT", "SUB"}));
  // Attribute 0 drops HIDDEN.SYS and SUB, but the read-only README.TXT is still listed.
  EXPECT_EQ(names("A:\\*.*", 0), (std::vector<std::string>{"INSTALL.EXE", "LONGNA~1.TXT", "README.TXT"}));
  EXPECT_EQ(names("A:\\*.*", dosattr::VOLUME), std::vector<std::string>{"DISK1"});
  EXPECT_EQ(names("A:\\SUB\\*.*"), (std::vector<std::string>{".", "..", "A.DAT"}));
  uint16_t attr = 0;
  ASSERT_EQ(dos.get_attr("A:\\README.TXT", attr), doserr::OK);
  EXPECT_EQ(attr, dosattr::READ_ONLY | dosattr::ARCHIVE);
  ASSERT_EQ(dos.get_attr("A:\\HIDDEN.SYS", attr), doserr::OK);
  EXPECT_EQ(attr, dosattr::HIDDEN | dosattr::SYSTEM | dosattr::ARCHIVE);
  FindData f;
  ASSERT_EQ(dos.find_first("A:\\INSTALL.EXE", 0, f), doserr::OK);
  EXPECT_EQ(f.size, 3u);
  // A DOS date holds the years since 1980 from bit 9 up, the month from bit 5 and the day below:
  // 12, 10 and 25 give 6144 + 320 + 25 = 6489.
  EXPECT_EQ(f.date, (12 << 9) | (10 << 5) | 25);  // 1992-10-25, as mcopy -m kept it
  EXPECT_EQ(fx->get("A:\\SUB\\A.DAT"), std::string(3000, 'a'));
  EXPECT_EQ(fx->get("a:\\readme.txt"), "Lies mich\r\n");
  ASSERT_EQ(dos.chdir("A:\\SUB"), doserr::OK);
  // Without a backslash after the colon the name is looked up in A:'s current directory, which the
  // chdir above has set to \SUB.
  EXPECT_EQ(fx->get("A:A.DAT").size(), 3000u);

  uint8_t device = 0;
  // Two ways of numbering drives meet in these tests: here, in free_space and in current_dir A: is
  // 1, while mapping, disk_number, change_disk and the sector calls count A: as 0.
  ASSERT_EQ(dos.ioctl_device_type(1, device), doserr::OK);
  EXPECT_EQ(device, 7);  // 1.44 MB 3.5"
  const DiskFree space = dos.free_space(1);
  EXPECT_EQ(space.bytes_per_sector, 512);
  EXPECT_EQ(space.sectors_per_cluster, 1);
  // Of 2880 sectors, 1 is the boot sector, 18 hold the two FATs and 14 the root directory, which
  // leaves 2847.
  EXPECT_EQ(space.total_clusters, 2847);
  // The five ones are the four small files in the root and the directory SUB itself; the 6 is
  // A.DAT, since 3000 / 512 rounds up to 6.
  EXPECT_EQ(space.free_clusters, 2847 - 1 - 1 - 1 - 1 - 1 - 6);
  EXPECT_EQ(fx->critical_errors, 0);
}

TEST_F(ImageDrive, AGivenLabelWins) {
  mount({mapped('A', disk1, DriveType::floppy, "EIGENES")});
  EXPECT_EQ(names("A:\\*.*", dosattr::VOLUME), std::vector<std::string>{"EIGENES"});
}

// Every change fails as on a write-protected floppy: the critical-error
// handler runs (no prompt) and the call fails; the image's folder and the
// image itself stay as they were.
TEST_F(ImageDrive, EveryChangeFailsAsOnAWriteProtectedDisk) {
  mount({mapped('A', disk1, DriveType::floppy)});
  Dos& dos = *fx->dos;
  const std::string before = test::read_bytes(disk1);
  // A copy of the path, because it is still needed after fx.reset has destroyed the DOS it came
  // from.
  const std::string view = dos.mapping(0)->host_dir;
  ASSERT_NE(view, disk1);
  uint16_t h = 0;
  struct Change {
    const char* what;
    std::function<int()> call;
  };
  const Change changes[] = {
      {"create", [&] { return dos.create("A:\\NEW.TXT", 0, h); }},
      {"create over", [&] { return dos.create("A:\\INSTALL.EXE", 0, h); }},
      {"open to write", [&] { return dos.open("A:\\INSTALL.EXE", 1, h); }},
      {"open to read and write", [&] { return dos.open("A:\\SUB\\A.DAT", 2, h); }},
      {"delete", [&] { return dos.unlink("A:\\INSTALL.EXE"); }},
      {"rename", [&] { return dos.rename("A:\\INSTALL.EXE", "A:\\SETUP.EXE"); }},
      {"make a directory", [&] { return dos.mkdir("A:\\NEU"); }},
      {"remove a directory", [&] { return dos.rmdir("A:\\SUB"); }},
      {"set attributes", [&] { return dos.set_attr("A:\\INSTALL.EXE", 0); }},
  };
  // The counter is read afresh for each row, so one wrong row does not spoil the next. Exactly one
  // more critical error is wanted: a call that fails for some other reason, without the handler,
  // does not pass.
  for (const Change& c : changes) {
    const int before_errors = fx->critical_errors;
    EXPECT_NE(c.call(), doserr::OK) << c.what;
    EXPECT_EQ(fx->critical_errors, before_errors + 1) << c.what;
  }
  std::array<uint8_t, 512> sector{};
  EXPECT_EQ(dos.read_sector(0, 1, sector.data()), doserr::OK);
  EXPECT_EQ(dos.write_sector(0, 1, sector.data()), doserr::WRITE_PROTECTED);  // fddtest gives 1
  EXPECT_EQ(names("A:\\*.*"), (std::vector<std::string>{"HIDDEN.SYS", "INSTALL.EXE", "LONGNA~1.TXT", "README.TXT", "SUB"}));
  EXPECT_EQ(fx->get("A:\\INSTALL.EXE"), "MZ1");
  EXPECT_EQ(test::read_bytes(disk1), before);
  // From here on the reference dos must not be used, as it points into the DOS destroyed here.
  fx.reset();
  EXPECT_FALSE(std::filesystem::exists(view));  // the laid-out files go with the DOS
}

TEST_F(ImageDrive, ADiskSetChangesDisksAndOldHandlesFail) {
  test::TempDir folder_disk;
  folder_disk.write("DISK3.TXT", "drei");
  // Several mappings of one letter form a set, in the order given, and the first is in the drive
  // at the start. Images and folders may be mixed.
  mount({mapped('A', disk1, DriveType::floppy), mapped('A', disk2, DriveType::floppy),
         mapped('A', folder_disk.path(), DriveType::floppy, "DISK3")});
  Dos& dos = *fx->dos;
  std::vector<DosChange> changes;
  dos.set_change_observer([&changes](const DosChange& c) { changes.push_back(c); });
  EXPECT_EQ(dos.disk_count(0), 3);
  EXPECT_EQ(dos.disk_number(0), 1);
  EXPECT_EQ(dos.disk_count(2), 1);
  ASSERT_EQ(dos.chdir("A:\\SUB"), doserr::OK);
  uint16_t h = 0;
  ASSERT_EQ(dos.open("A:\\SUB\\A.DAT", 0, h), doserr::OK);
  char buf[10];
  uint16_t got = 0;
  // This read must succeed while disk 1 is still in, so that the failure further down can only
  // come from the change of disk.
  ASSERT_EQ(dos.read(h, buf, 10, got), doserr::OK);

  ASSERT_EQ(dos.change_disk(0, 2), doserr::OK);
  EXPECT_EQ(dos.disk_number(0), 2);
  EXPECT_EQ(names("A:\\*.*"), std::vector<std::string>{"DATA2.AR"});
  EXPECT_EQ(names("A:\\*.*", dosattr::VOLUME), std::vector<std::string>{"DISK2"});
  // Of 1440 sectors, 1 + 6 + 7 go to the boot sector, the FATs and the root directory; the other
  // 1426, at two sectors a cluster, make 713.
  EXPECT_EQ(dos.free_space(1).total_clusters, 713);  // a 720 KB floppy
  uint8_t device = 0;
  ASSERT_EQ(dos.ioctl_device_type(1, device), doserr::OK);
  EXPECT_EQ(device, 2);  // 720 KB 3.5"
  std::string dir;
  dos.current_dir(1, dir);
  EXPECT_EQ(dir, "");  // the new disk is read from its root
  EXPECT_EQ(dos.read(h, buf, 10, got), doserr::INVALID_DISK_CHANGE);
  // Only the read on the old handle raised a critical error; the change itself and the calls on
  // the new disk raised none. The handle stays taken until it is closed, and closing it works
  // although its disk is gone.
  EXPECT_EQ(fx->critical_errors, 1);
  EXPECT_EQ(dos.close(h), doserr::OK);

  dos.next_disks();
  EXPECT_EQ(dos.disk_number(0), 3);
  EXPECT_EQ(fx->get("A:\\DISK3.TXT"), "drei");
  EXPECT_EQ(names("A:\\*.*", dosattr::VOLUME), std::vector<std::string>{"DISK3"});
  EXPECT_EQ(fx->put("A:\\NEU.TXT", "x"), doserr::OK);  // a folder disk of the set is writable
  dos.next_disks();
  EXPECT_EQ(dos.disk_number(0), 1);  // after the last disk the first again
  EXPECT_EQ(fx->get("A:\\INSTALL.EXE"), "MZ1");

  // Disks are numbered from 1, so 4 lies just past this set of three.
  EXPECT_EQ(dos.change_disk(0, 4), doserr::INVALID_FUNCTION);
  EXPECT_EQ(dos.change_disk(5, 1), doserr::INVALID_DRIVE);
  // A lower bound, as the observer may hear of other changes too, such as the file written above.
  // Being an ASSERT, it also guards the access to changes[0].
  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(changes[0].kind, DosChange::Kind::disk_changed);
  EXPECT_EQ(changes[0].dos_path, "A:");
  // The observer is given the image's own path, not the folder its files are laid out in.
  EXPECT_EQ(changes[0].host_path, disk2);
  EXPECT_EQ(changes[0].disk, 2);
}

}  // namespace
}  // namespace dosinst
