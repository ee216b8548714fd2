/*
 * Follows DOS paths to host files and back. A path is first made canonical against the current
 * directory of its drive, and then each part is looked up in the host folder without regard to
 * case. The tests set up files on the host and look at them through the DOS, or the other way
 * round, so both views have to agree. Links and ".." must not lead out of a drive's folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "dos_fixture.h"

namespace dosinst::test {
namespace {

struct CanonCase {
  const char* path;
  int rc;
  const char* canonical;
};

TEST(DosPaths, CanonicalNamesStayInsideTheDrive) {
  // D: has an empty host path, a floppy drive with no disk in it.
  DosFixture f({mapped('D', "", DriveType::floppy)});
  f.c.mkdir("GAMES/X");
  ASSERT_EQ(f.dos->chdir("C:\\GAMES\\X"), 0);
  // The relative rows count from \GAMES\X, set above. Four ".." go up two levels and then stay at
  // the root, so "etc\passwd" ends up as C:\ETC\PASSWD inside the drive. An empty part, as between
  // two backslashes, is an error.
  const CanonCase cases[] = {
      {"C:\\..\\..", 0, "C:\\"},
      {"..\\..\\..\\..\\etc\\passwd", 0, "C:\\ETC\\PASSWD"},
      {"file.txt", 0, "C:\\GAMES\\X\\FILE.TXT"},
      {"C:file.txt", 0, "C:\\GAMES\\X\\FILE.TXT"},
      {"..\\y", 0, "C:\\GAMES\\Y"},
      {".", 0, "C:\\GAMES\\X"},
      {"/a/b.c", 0, "C:\\A\\B.C"},
      {"c:/Mixed\\Case.Text", 0, "C:\\MIXED\\CASE.TEX"},
      {"C:\\dir\\", 0, "C:\\DIR"},
      {"D:\\x", 0, "D:\\X"},  // canonical form needs no disk
      {"Q:\\x", doserr::INVALID_DRIVE, nullptr},
      {"1:\\x", doserr::INVALID_DRIVE, nullptr},
      {"C:\\a\\\\b", doserr::PATH_NOT_FOUND, nullptr},
      {"C:\\a b\\c", doserr::PATH_NOT_FOUND, nullptr},
      {"C:\\*.*", 0, "C:\\*.*"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(f.dos->canonical(c.path, out), c.rc) << c.path;
    if (c.canonical) {
      EXPECT_EQ(out, c.canonical) << c.path;
    }
  }
}

TEST(DosPaths, LookupIgnoresCaseAndPrefersTheFirstNameInByteOrder) {
  DosFixture f;
  f.c.write("Sub/readme.txt", "lower");
  f.c.write("Sub/ReadMe.TXT", "mixed");
  f.c.write("Other/Data.Bin", "data");
  // Both names fit; "R" (52h) sorts before "r" (72h), so ReadMe.TXT wins. README.TXT, added below,
  // goes before it because "E" (45h) sorts before "e" (65h).
  EXPECT_EQ(f.get("C:\\SUB\\README.TXT"), "mixed");  // "ReadMe.TXT" < "readme.txt"
  EXPECT_EQ(f.get("c:\\other\\data.bin"), "data");
  f.c.write("Sub/README.TXT", "upper");
  EXPECT_EQ(f.get("C:\\sub\\readme.txt"), "upper");
  std::string host;
  ASSERT_EQ(f.dos->host_path("C:\\OTHER\\DATA.BIN", host), 0);
  EXPECT_EQ(host, f.c.path() + "/Other/Data.Bin");
}

TEST(DosPaths, NewEntriesGetUpperCaseHostNames) {
  DosFixture f;
  ASSERT_EQ(f.dos->mkdir("C:\\newdir"), 0);
  ASSERT_EQ(f.put("C:\\newdir\\LongFileName.text", "x"), 0);
  EXPECT_TRUE(f.c.exists("NEWDIR/LONGFILE.TEX"));
}

TEST(DosPaths, HostNamesThatAreNoDosNamesAreInvisible) {
  DosFixture f;
  f.c.write("CMakeLists.txt", "x");
  f.c.write("notes.markdown", "x");
  f.c.write("ok.txt", "x");
  EXPECT_EQ(f.find_all("C:\\*.*", 0x37), std::vector<std::string>{"OK.TXT"});
  uint16_t h = 0;
  // A host name that is too long is not reachable in its cut form either.
  EXPECT_EQ(f.dos->open("C:\\CMAKELIS.TXT", 0, h), doserr::FILE_NOT_FOUND);
}

TEST(DosPaths, SymlinksOutOfTheDriveAreNotFollowed) {
  TempDir outside;
  outside.write("secret.txt", "secret");
  DosFixture f;
  f.c.mkdir("in");
  f.c.write("in/real.txt", "inside");
  ASSERT_EQ(symlink(outside.path().c_str(), (f.c.path() + "/OUT").c_str()), 0);
  ASSERT_EQ(symlink((outside.path() + "/secret.txt").c_str(), (f.c.path() + "/SECRET.TXT").c_str()), 0);
  ASSERT_EQ(symlink((f.c.path() + "/in").c_str(), (f.c.path() + "/INLINK").c_str()), 0);

  EXPECT_EQ(f.get("C:\\SECRET.TXT"), "");
  EXPECT_EQ(f.get("C:\\OUT\\SECRET.TXT"), "");
  EXPECT_EQ(f.dos->chdir("C:\\OUT"), doserr::PATH_NOT_FOUND);
  EXPECT_EQ(f.get("C:\\INLINK\\REAL.TXT"), "inside");  // a link within the drive works
  // Creating over the outward link must not write through it.
  uint16_t h = 0;
  // The link is hidden, but its name is taken on the host: create must fail here and not open the
  // target outside for writing.
  EXPECT_NE(f.dos->create("C:\\SECRET.TXT", 0, h), 0);
  EXPECT_EQ(outside.read("secret.txt"), "secret");
  std::vector<std::string> names = f.find_all("C:\\*.*", 0x37);
  EXPECT_EQ(names, (std::vector<std::string>{"IN", "INLINK"}));
}

TEST(DosPaths, DosPathOfHostUsesTheDeepestMapping) {
  TempDir root;
  std::string sub = root.mkdir("sub");
  root.write("sub/deep/file.txt", "x");
  root.write("Top.txt", "x");
  DosConfig config;
  config.drives = {mapped('C', root.path()), mapped('E', sub)};
  Dos dos(config);
  // The file lies under both drives. E:'s folder is the deeper one, so the answer is not
  // C:\SUB\DEEP\FILE.TXT.
  EXPECT_EQ(dos.dos_path_of_host(root.path() + "/sub/deep/file.txt"), std::optional<std::string>("E:\\DEEP\\FILE.TXT"));
  EXPECT_EQ(dos.dos_path_of_host(root.path() + "/Top.txt"), std::optional<std::string>("C:\\TOP.TXT"));
  EXPECT_EQ(dos.dos_path_of_host(root.path()), std::optional<std::string>("C:\\"));
  // The file need not exist, but its name has to fit 8.3, as the next check shows.
  EXPECT_EQ(dos.dos_path_of_host(root.path() + "/missing.dat"), std::optional<std::string>("C:\\MISSING.DAT"));
  EXPECT_FALSE(dos.dos_path_of_host(root.path() + "/LongHostName.txt").has_value());
  EXPECT_FALSE(dos.dos_path_of_host("/").has_value());
}

TEST(DosPaths, CurrentDirectoryIsKeptPerDrive) {
  TempDir d_root;
  d_root.mkdir("TOOLS");
  DosFixture f({mapped('D', d_root.path())});
  f.c.mkdir("GAMES/X");
  // Drives count from 0 here, so 2 is C:. current_dir below counts from 1 and keeps 0 for the
  // current drive, so its 4 is D: and its 5 the unmapped E:.
  EXPECT_EQ(f.dos->current_drive(), 2);
  ASSERT_EQ(f.dos->chdir("games\\x"), 0);
  ASSERT_EQ(f.dos->chdir("D:\\tools"), 0);
  EXPECT_EQ(f.dos->current_drive(), 2);  // chdir does not change the drive
  std::string dir;
  ASSERT_EQ(f.dos->current_dir(0, dir), 0);
  // The directory comes without drive letter and leading backslash, so a root gives an empty
  // string.
  EXPECT_EQ(dir, "GAMES\\X");
  ASSERT_EQ(f.dos->current_dir(4, dir), 0);
  EXPECT_EQ(dir, "TOOLS");
  EXPECT_EQ(f.dos->current_dir(5, dir), doserr::INVALID_DRIVE);
  EXPECT_EQ(f.dos->chdir("C:\\NOPE"), doserr::PATH_NOT_FOUND);
  EXPECT_EQ(f.dos->set_current_drive(3), 0);
  EXPECT_EQ(f.dos->set_current_drive(7), doserr::INVALID_DRIVE);
  EXPECT_EQ(f.dos->current_drive(), 3);
  EXPECT_EQ(f.dos->last_drive(), 3);
}

TEST(DosPaths, CurrentDriveIsCOrElseTheFirstMapped) {
  TempDir a, e;
  DosConfig config;
  config.drives = {mapped('E', e.path()), mapped('A', a.path(), DriveType::floppy)};
  Dos dos(config);
  // A: is chosen although E: comes first in the configuration: without a C: the lowest letter
  // counts.
  EXPECT_EQ(dos.current_drive(), 0);
}

}  // namespace
}  // namespace dosinst::test
