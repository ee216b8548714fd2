// Disk images and disk sets on the command line: a --drive path that is a
// file is mounted as an image (its type from its size unless one is named),
// a file that is no image is refused saying so, a damaged image with its
// reason; a letter given again forms a set of floppy or CD-ROM disks and
// stays refused for hard disks; --program takes a DOS path on any drive.
#include <gtest/gtest.h>

#include "app/host_main.h"
#include "app/host_setup.h"
#include "support/disk_images.h"
#include "support/headless_run.h"

namespace dosinst {
namespace {

struct Images : ::testing::Test {
  test::TempDir dir;
  std::string floppy = dir.path() + "/DISK1.IMG";
  std::string floppy2 = dir.path() + "/DISK2.IMG";
  std::string hd = dir.path() + "/HD.IMG";
  std::string notes = dir.write("NOTES.TXT", std::string(2048, 'n'));
  std::string cut = dir.path() + "/CUT.IMG";

  void SetUp() override {
    test::make_fat_image(floppy, 1440, "DISK1", {{"INSTALL.SCR", "quit\r\n", "", 0}});
    test::make_fat_image(floppy2, 1440, "DISK2", {});
    const std::string volume = dir.path() + "/V.IMG";
    test::make_fat_image(volume, 16000, "", {}, "-F 16");
    test::write_bytes(hd, test::with_mbr(test::read_bytes(volume)));
    test::write_bytes(cut, test::read_bytes(floppy).substr(0, 100000));
  }

  bool set_up(const std::vector<std::string>& argv, HostSetup& s, std::string& error) {
    HostOptions o;
    if (!parse_host_options(argv, o, error)) return false;
    return set_up_host(o, dir.path(), {}, s, error);
  }
};

TEST_F(Images, TheTypeOfAnImageComesFromItsSizeUnlessNamed) {
  HostSetup s;
  std::string error;
  ASSERT_TRUE(set_up({"--drive", "A=" + floppy, "--drive", "D=" + hd, "--drive", "E=" + floppy2 + ",hd"}, s, error))
      << error;
  ASSERT_EQ(s.config.dos.drives.size(), 3u);
  EXPECT_EQ(s.config.dos.drives[0].type, DriveType::floppy);
  EXPECT_EQ(s.config.dos.drives[1].type, DriveType::hard_disk);
  EXPECT_EQ(s.config.dos.drives[2].type, DriveType::hard_disk);
}

TEST_F(Images, FilesThatAreNoImagesAndSetsThatAreNoSetsAreRefused) {
  struct Case {
    std::vector<std::string> argv;
    const char* says;
  };
  const Case cases[] = {
      {{"--drive", "A=" + notes}, "is a file, so it is mounted as a disk image, but it is no FAT12 or FAT16 image that can be read: its boot sector is no FAT boot sector"},
      {{"--drive", "A=" + cut}, "its boot sector gives more sectors than the image holds"},
      {{"--drive", "C=" + hd, "--drive", "C=" + hd}, "is no floppy or CD-ROM disk (only floppy and CD-ROM drives take a set of disks)"},
      {{"--drive", "A=" + floppy, "--drive", "A=" + dir.path() + ",hd"}, "is given twice (only floppy and CD-ROM drives"},
      {{"--drive", "A=" + floppy, "--drive", "A=" + dir.path()}, "is given twice (only floppy and CD-ROM drives"},
      {{"--drive", "A=" + floppy, "--drive", "A=" + floppy2 + ",cdrom"}, "is no floppy or CD-ROM disk"},
      {{"--drive", "A=" + floppy, "--program", "B:\\INSTALL.EXE"}, "drive B: of 'B:\\INSTALL.EXE' is not mapped"},
      {{"--drive", "A=" + floppy, "--program", "A:\\LONGNAME.EXEC"}, "names no DOS file (8.3)"},
  };
  for (const Case& c : cases) {
    HostSetup s;
    std::string error;
    SCOPED_TRACE(testing::PrintToString(c.argv));
    EXPECT_FALSE(set_up(c.argv, s, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(Images, FloppiesAndFoldersFormASetInOrder) {
  HostSetup s;
  std::string error;
  ASSERT_TRUE(set_up({"--drive", "A=" + floppy, "--drive", "A=" + floppy2, "--drive", "A=" + dir.path() + ",floppy"}, s,
                     error))
      << error;
  Machine m(s.config);
  EXPECT_EQ(m.dos.disk_count(0), 3);
  EXPECT_EQ(m.dos.mapping(0)->label, "DISK1");
}

TEST_F(Images, TheProgramMayBeADosPathOnAnImage) {
  HostSetup s;
  std::string error;
  ASSERT_TRUE(set_up({"--drive", "A=" + floppy, "--drive", "C=" + dir.path(), "--program", "a:\\install.exe"}, s, error))
      << error;
  EXPECT_EQ(s.config.dos.program_path, "A:\\INSTALL.EXE");
  EXPECT_EQ(s.current_drive, 0);
  EXPECT_EQ(s.current_dir, "");

  // Its default script A:\INSTALL.SCR is read from the image.
  const test::RunResult r = test::run_dosinst({"--drive", "A=" + floppy, "--drive", "C=" + dir.path(), "--program", "A:\\INSTALL.EXE"});
  EXPECT_EQ(r.exit_code, 2);  // INSTALL.EXE is not on the disk
  EXPECT_NE(r.err.find("--program: A:\\INSTALL.EXE is no file on drive A:"), std::string::npos) << r.err;
  const test::RunResult ok = test::run_dosinst({"--drive", "A=" + floppy, "--drive", "C=" + dir.path(), "--program", "A:\\INSTALL.SCR", "-fA:\\INSTALL.SCR"});
  EXPECT_EQ(ok.exit_code, 0) << ok.err;
}

}  // namespace
}  // namespace dosinst
