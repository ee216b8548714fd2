/*
 * Drives the emulated DOS file calls on temporary host folders and checks the error codes, the
 * bytes left on the host and the count of critical errors. Files are set up from the host side,
 * through f.c, or through f.dos, and are often inspected from the other side, so that both views
 * must agree. Handles come from open or create and stay taken until close. Some tests inject
 * faults into chosen calls, and the last ones read and write text lines through a TextStream over
 * an open handle.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "dos_fixture.h"

namespace dosinst::test {
namespace {

// Not every host file system takes user attributes, so this tries one on a throwaway file. Failure
// to create the file counts as no support.
bool xattrs_supported(const std::string& dir) {
  std::string probe = dir + "/xattr.probe";
  FILE* f = fopen(probe.c_str(), "w");
  if (!f) return false;
  fclose(f);
  unsigned char v = 1;
  bool ok = setxattr(probe.c_str(), "user.dosinst.probe", &v, 1, 0) == 0;
  unlink(probe.c_str());
  return ok;
}

TEST(DosFiles, HandlesReadWriteSeekAndTruncate) {
  DosFixture f;
  uint16_t h = 0;
  ASSERT_EQ(f.dos->create("C:\\DATA.BIN", 0, h), 0);
  EXPECT_GE(h, 5);
  uint16_t n = 0;
  ASSERT_EQ(f.dos->write(h, "hello world", 11, n), 0);
  EXPECT_EQ(n, 11);
  uint32_t pos = 0;
  // The third argument picks the origin: 0 the start, 1 the current position, 2 the end.
  ASSERT_EQ(f.dos->seek(h, 5, 0, pos), 0);
  EXPECT_EQ(pos, 5u);
  ASSERT_EQ(f.dos->write(h, "", 0, n), 0);  // cuts the file here
  uint32_t len = 0;
  ASSERT_EQ(f.dos->length(h, len), 0);
  EXPECT_EQ(len, 5u);
  // Two back from the end of 5 bytes is 3; the read then asks for 10 bytes and gets the 2 that
  // remain, without an error.
  ASSERT_EQ(f.dos->seek(h, -2, 2, pos), 0);
  EXPECT_EQ(pos, 3u);
  char buf[10] = {};
  ASSERT_EQ(f.dos->read(h, buf, 10, n), 0);
  EXPECT_EQ(std::string(buf, n), "lo");
  ASSERT_EQ(f.dos->close(h), 0);
  EXPECT_EQ(f.dos->close(h), doserr::INVALID_HANDLE);
  EXPECT_EQ(f.c.read("DATA.BIN"), "hello");
}

// Access mode 0 reads, 1 writes and 2 does both; 3 is refused as invalid.
TEST(DosFiles, OpenModesAreEnforced) {
  DosFixture f;
  f.c.write("A.TXT", "abc");
  uint16_t r = 0, w = 0, n = 0;
  char buf[4];
  ASSERT_EQ(f.dos->open("C:\\A.TXT", 0, r), 0);
  EXPECT_EQ(f.dos->write(r, "x", 1, n), doserr::ACCESS_DENIED);
  ASSERT_EQ(f.dos->open("C:\\A.TXT", 1, w), 0);
  EXPECT_NE(r, w);
  EXPECT_EQ(f.dos->read(w, buf, 1, n), doserr::ACCESS_DENIED);
  EXPECT_EQ(f.dos->open("C:\\A.TXT", 3, w), doserr::INVALID_ACCESS);
  EXPECT_EQ(f.dos->open("C:\\MISSING.TXT", 0, w), doserr::FILE_NOT_FOUND);
  EXPECT_EQ(f.dos->open("C:\\NODIR\\A.TXT", 0, w), doserr::PATH_NOT_FOUND);
  f.c.mkdir("SUB");
  EXPECT_EQ(f.dos->open("C:\\SUB", 0, w), doserr::ACCESS_DENIED);
}

TEST(DosFiles, HandlesRunOut) {
  DosFixture f;
  f.c.write("A.TXT", "abc");
  std::vector<uint16_t> open;
  uint16_t h = 0;
  while (f.dos->open("C:\\A.TXT", 0, h) == 0) {
    open.push_back(h);
    ASSERT_LT(open.size(), 100u);
  }
  EXPECT_EQ(f.dos->open("C:\\A.TXT", 0, h), doserr::TOO_MANY_OPEN);
  EXPECT_EQ(open.size(), 15u);  // handles 5 to 19; 0-4 are the standard devices
  ASSERT_EQ(f.dos->close(open[3]), 0);
  // The table is full but for the handle just closed, so the new open must get that one.
  ASSERT_EQ(f.dos->open("C:\\A.TXT", 0, h), 0);
  EXPECT_EQ(h, open[3]);
}

TEST(DosFiles, ReadOnlyIsTheAbsenceOfEveryWriteBit) {
  DosFixture f;
  std::string host = f.c.write("RO.TXT", "keep");
  ASSERT_EQ(chmod(host.c_str(), 0444), 0);
  uint16_t h = 0;
  uint16_t attr = 0;
  ASSERT_EQ(f.dos->get_attr("C:\\RO.TXT", attr), 0);
  EXPECT_EQ(attr & dosattr::READ_ONLY, dosattr::READ_ONLY);
  // Refused by DOS itself, even when the process could write (root).
  EXPECT_EQ(f.dos->open("C:\\RO.TXT", 1, h), doserr::ACCESS_DENIED);
  EXPECT_EQ(f.dos->open("C:\\RO.TXT", 2, h), doserr::ACCESS_DENIED);
  EXPECT_EQ(f.dos->create("C:\\RO.TXT", 0, h), doserr::ACCESS_DENIED);
  EXPECT_EQ(f.dos->unlink("C:\\RO.TXT"), doserr::ACCESS_DENIED);
  EXPECT_EQ(f.get("C:\\RO.TXT"), "keep");
  // Any one write bit makes it writable.
  ASSERT_EQ(chmod(host.c_str(), 0464), 0);
  // 0464 lets only the group write, yet that one bit clears READ_ONLY.
  ASSERT_EQ(f.dos->get_attr("C:\\RO.TXT", attr), 0);
  EXPECT_EQ(attr & dosattr::READ_ONLY, 0);

  ASSERT_EQ(f.dos->set_attr("C:\\RO.TXT", dosattr::READ_ONLY), 0);
  // Setting READ_ONLY takes away all three write bits; clearing it gives back only the owner's, so
  // the group's bit from 0464 stays lost.
  EXPECT_EQ(host_mode(host) & 0222, 0u);
  ASSERT_EQ(f.dos->set_attr("C:\\RO.TXT", 0), 0);
  EXPECT_EQ(host_mode(host) & 0222, 0200u);
  EXPECT_EQ(f.dos->unlink("C:\\RO.TXT"), 0);
}

TEST(DosFiles, CreateReadOnlyKeepsTheHandleWritable) {
  DosFixture f;
  uint16_t h = 0, n = 0;
  ASSERT_EQ(f.dos->create("C:\\NEW.TXT", dosattr::READ_ONLY, h), 0);
  ASSERT_EQ(f.dos->write(h, "abc", 3, n), 0);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(f.dos->close(h), 0);
  EXPECT_EQ(host_mode(f.c.path() + "/NEW.TXT") & 0222, 0u);
  EXPECT_EQ(f.c.read("NEW.TXT"), "abc");
}

// create_new makes a file only where nothing has the name: a file (even
// hidden, as another run's temporary file is), a folder, a link, a FIFO
// the drive folder holds are all left as they are.
TEST(DosFiles, CreateNewNeverTakesANameInUse) {
  DosFixture f;
  f.c.write("OLD.TXT", "keep");
  f.c.write("$CPABCDE.TMP", "other run");
  ASSERT_EQ(f.dos->set_attr("C:\\$CPABCDE.TMP", dosattr::HIDDEN), 0);
  f.c.mkdir("SUB");
  ASSERT_EQ(symlink("OLD.TXT", (f.c.path() + "/LINK.TXT").c_str()), 0);
  // A check that follows links would find nothing at BROKEN.TXT and take the name for free.
  ASSERT_EQ(symlink("NOWHERE", (f.c.path() + "/BROKEN.TXT").c_str()), 0);
  // Opening a FIFO for writing normally waits for a reader, so create_new has to refuse the name
  // without such an open.
  ASSERT_EQ(mkfifo((f.c.path() + "/PIPE.TXT").c_str(), 0644), 0);
  uint16_t h = 0;
  for (const char* name : {"C:\\OLD.TXT", "C:\\old.txt", "C:\\$CPABCDE.TMP", "C:\\SUB", "C:\\LINK.TXT",
                           "C:\\BROKEN.TXT", "C:\\PIPE.TXT"})
    EXPECT_EQ(f.dos->create_new(name, 0, h), doserr::FILE_EXISTS) << name;
  EXPECT_EQ(f.c.read("OLD.TXT"), "keep");
  EXPECT_EQ(f.c.read("$CPABCDE.TMP"), "other run");
  EXPECT_EQ(f.dos->create_new("C:\\NODIR\\NEW.TXT", 0, h), doserr::PATH_NOT_FOUND);
  ASSERT_EQ(f.dos->create_new("C:\\NEW.TXT", 0, h), 0);
  uint16_t n = 0;
  ASSERT_EQ(f.dos->write(h, "new", 3, n), 0);
  ASSERT_EQ(f.dos->close(h), 0);
  EXPECT_EQ(f.c.read("NEW.TXT"), "new");
  EXPECT_EQ(f.dos->create_new("C:\\NEW.TXT", 0, h), doserr::FILE_EXISTS);
}

TEST(DosFiles, HiddenSystemArchiveLiveInTheExtendedAttribute) {
  DosFixture f;
  f.c.write("H.TXT", "x");
  ASSERT_EQ(f.dos->set_attr("C:\\H.TXT", dosattr::HIDDEN | dosattr::SYSTEM | dosattr::ARCHIVE), 0);
  uint16_t attr = 0;
  ASSERT_EQ(f.dos->get_attr("C:\\H.TXT", attr), 0);
  // set_attr has succeeded even where the host cannot store the bits, so only reading them back
  // shows the difference.
  if (!xattrs_supported(f.c.path())) {
    EXPECT_EQ(attr, 0) << "without extended attributes the bits read as clear";
    return;
  }
  EXPECT_EQ(attr, dosattr::HIDDEN | dosattr::SYSTEM | dosattr::ARCHIVE);
  unsigned char v = 0;
  ASSERT_EQ(getxattr((f.c.path() + "/H.TXT").c_str(), "user.dosinst.attr", &v, 1), 1);
  EXPECT_EQ(v, dosattr::HIDDEN | dosattr::SYSTEM | dosattr::ARCHIVE);
  ASSERT_EQ(f.dos->set_attr("C:\\H.TXT", 0), 0);
  ASSERT_EQ(f.dos->get_attr("C:\\H.TXT", attr), 0);
  EXPECT_EQ(attr, 0);
  EXPECT_EQ(f.dos->set_attr("C:\\H.TXT", dosattr::VOLUME), doserr::ACCESS_DENIED);
  EXPECT_EQ(f.dos->set_attr("C:\\H.TXT", dosattr::DIRECTORY), doserr::ACCESS_DENIED);
}

TEST(DosFiles, RenameStaysOnTheDriveAndNeverReplaces) {
  // Declared before the fixture so that the folder outlives the Dos that maps it.
  TempDir d_root;
  DosFixture f({mapped('D', d_root.path())});
  f.c.write("A.TXT", "a");
  f.c.write("B.TXT", "b");
  f.c.mkdir("SUB");
  EXPECT_EQ(f.dos->rename("C:\\A.TXT", "C:\\B.TXT"), doserr::ACCESS_DENIED);
  EXPECT_EQ(f.dos->rename("C:\\A.TXT", "D:\\A.TXT"), doserr::NOT_SAME_DEVICE);
  EXPECT_EQ(f.dos->rename("C:\\NONE.TXT", "C:\\C.TXT"), doserr::FILE_NOT_FOUND);
  EXPECT_EQ(f.dos->rename("C:\\A.TXT", "C:\\NODIR\\C.TXT"), doserr::PATH_NOT_FOUND);
  // Both paths are matched without regard to case, and the new name is stored in upper case.
  ASSERT_EQ(f.dos->rename("C:\\a.txt", "c:\\sub\\moved.txt"), 0);
  EXPECT_EQ(f.c.read("SUB/MOVED.TXT"), "a");
  EXPECT_FALSE(f.c.exists("A.TXT"));
}

TEST(DosFiles, ReplaceSwapsInAWholeFile) {
  DosFixture f;
  f.c.write("CONFIG.SYS", "old");
  f.c.write("$$INI$$.TMP", "new");
  // Unlike rename, replace accepts an existing target and takes its place in one call.
  ASSERT_EQ(f.dos->replace("C:\\$$INI$$.TMP", "C:\\CONFIG.SYS"), 0);
  EXPECT_EQ(f.c.read("CONFIG.SYS"), "new");
  EXPECT_FALSE(f.c.exists("$$INI$$.TMP"));
  EXPECT_EQ(f.dos->replace("C:\\GONE.TMP", "C:\\CONFIG.SYS"), doserr::FILE_NOT_FOUND);
  EXPECT_EQ(f.c.read("CONFIG.SYS"), "new");
}

TEST(DosFiles, SameFileSeesThroughSpellings) {
  DosFixture f;
  f.c.write("Dir/File.txt", "x");
  // The contents are equal, so a comparison by bytes would wrongly call the two files the same.
  f.c.write("Dir/Other.txt", "x");
  ASSERT_EQ(f.dos->chdir("C:\\DIR"), 0);
  EXPECT_TRUE(f.dos->same_file("C:\\DIR\\FILE.TXT", "file.txt"));
  EXPECT_TRUE(f.dos->same_file("C:\\DIR\\..\\DIR\\FILE.TXT", "C:\\dir\\file.txt"));
  EXPECT_FALSE(f.dos->same_file("C:\\DIR\\FILE.TXT", "C:\\DIR\\OTHER.TXT"));
  // NEW.TXT does not exist, which counts as a different file and not as an error.
  EXPECT_FALSE(f.dos->same_file("C:\\DIR\\FILE.TXT", "C:\\DIR\\NEW.TXT"));
}

TEST(DosFiles, DirectoriesAreMadeAndRemovedOneLevelAtATime) {
  DosFixture f;
  EXPECT_EQ(f.dos->mkdir("C:\\A\\B"), doserr::PATH_NOT_FOUND);
  ASSERT_EQ(f.dos->mkdir("C:\\A"), 0);
  EXPECT_EQ(f.dos->mkdir("C:\\a"), doserr::ACCESS_DENIED);
  EXPECT_EQ(f.dos->mkdir("C:\\"), doserr::ACCESS_DENIED);
  ASSERT_EQ(f.dos->mkdir("C:\\A\\B"), 0);
  EXPECT_EQ(f.dos->rmdir("C:\\A"), doserr::ACCESS_DENIED);  // not empty
  ASSERT_EQ(f.dos->chdir("C:\\A\\B"), 0);
  EXPECT_EQ(f.dos->rmdir("C:\\A\\B"), doserr::CURRENT_DIRECTORY);
  ASSERT_EQ(f.dos->chdir("\\"), 0);
  EXPECT_EQ(f.dos->rmdir("C:\\A\\B"), 0);
  f.c.write("A/.invisible", "");
  EXPECT_EQ(f.dos->rmdir("C:\\A"), doserr::ACCESS_DENIED);  // entries DOS cannot see still count
  EXPECT_EQ(f.dos->rmdir("C:\\NOPE"), doserr::PATH_NOT_FOUND);
}

// One fault tried against two writes to the same file. After the error code, a DosFault gives the
// number of matching calls to let through and then the number to fail, with -1 for no end. With 1,
// 1 the first write passes and the second fails; with 0, 1 it is the other way round.
struct FaultCase {
  const char* name;
  DosFault fault;
  int expected_first;   // the error of the first matching call
  int expected_second;  // and of the second
};

TEST(DosFiles, InjectedFaultsFailTheChosenCalls) {
  const FaultCase cases[] = {
      {"full disk on every write", {DosOp::write, "", doserr::DISK_FULL, 0, -1}, doserr::DISK_FULL, doserr::DISK_FULL},
      {"one failed write after a good one", {DosOp::write, "", doserr::WRITE_FAULT, 1, 1}, 0, doserr::WRITE_FAULT},
      {"path filter that does not match", {DosOp::write, "OTHER", doserr::DISK_FULL, 0, -1}, 0, 0},
      {"path filter ignores case", {DosOp::write, "target", doserr::DISK_FULL, 0, 1}, doserr::DISK_FULL, 0},
  };
  for (const auto& c : cases) {
    DosFixture f;
    // The fault is set before create, which does not use it up because the fault matches only
    // DosOp::write.
    f.dos->inject_fault(c.fault);
    uint16_t h = 0, n = 0;
    ASSERT_EQ(f.dos->create("C:\\TARGET.TXT", 0, h), 0) << c.name;
    EXPECT_EQ(f.dos->write(h, "ab", 2, n), c.expected_first) << c.name;
    EXPECT_EQ(f.dos->write(h, "cd", 2, n), c.expected_second) << c.name;
    f.dos->close(h);
  }
}

// A file ends at 2 GiB - 1 bytes (a sparse host file stands in for a big
// one): a write across the limit writes what fits, as on a full disk, and
// a write at the limit or beyond it fails as a full disk.
TEST(DosFiles, AFileCannotGrowPastTwoGibibytesLessOne) {
  DosFixture f;
  const std::string host = f.c.write("BIG.DAT", "");
  ASSERT_EQ(truncate(host.c_str(), MAX_FILE_SIZE - 4), 0);
  uint16_t h = 0, n = 0;
  uint32_t pos = 0;
  ASSERT_EQ(f.dos->open("C:\\BIG.DAT", 2, h), 0);
  ASSERT_EQ(f.dos->seek(h, 0, 2, pos), 0);
  // The position is 4 bytes short of the limit, so 4 of the 8 bytes are written and the call still
  // returns 0. A caller has to compare n with what it asked for to notice.
  EXPECT_EQ(f.dos->write(h, "abcdefgh", 8, n), 0);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(f.dos->write(h, "x", 1, n), doserr::DISK_FULL);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(f.dos->seek(h, 16, 0, pos), 0);
  EXPECT_EQ(f.dos->write(h, "inside", 6, n), 0);  // below the limit all is well
  EXPECT_EQ(n, 6);
  ASSERT_EQ(f.dos->seek(h, 0x7FFFFFFF, 0, pos), 0);
  // Ten bytes beyond the limit, at 2147483657, is still a valid position; the error comes with the
  // write.
  ASSERT_EQ(f.dos->seek(h, 10, 1, pos), 0);
  EXPECT_EQ(f.dos->write(h, "x", 1, n), doserr::DISK_FULL);
  // A write of no bytes sets the file's length to the position, which here lies past the limit.
  EXPECT_EQ(f.dos->write(h, "", 0, n), doserr::DISK_FULL);  // no length past the end either
  EXPECT_EQ(f.dos->close(h), 0);
  struct stat st {};
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, MAX_FILE_SIZE);
}

TEST(DosFiles, InjectedFaultsCoverOpenCloseAndDirectoryCalls) {
  DosFixture f;
  f.c.write("A.TXT", "a");
  f.dos->inject_fault({DosOp::open, "A.TXT", doserr::ACCESS_DENIED, 0, -1});
  f.dos->inject_fault({DosOp::close, "", doserr::WRITE_FAULT, 0, 1});
  f.dos->inject_fault({DosOp::mkdir, "", doserr::ACCESS_DENIED, 0, -1});
  uint16_t h = 0;
  EXPECT_EQ(f.dos->open("C:\\A.TXT", 0, h), doserr::ACCESS_DENIED);
  ASSERT_EQ(f.dos->create("C:\\B.TXT", 0, h), 0);
  EXPECT_EQ(f.dos->close(h), doserr::WRITE_FAULT);
  EXPECT_EQ(f.dos->close(h), doserr::INVALID_HANDLE);  // released anyway
  EXPECT_EQ(f.dos->mkdir("C:\\D"), doserr::ACCESS_DENIED);
  // The injected error comes in place of the work, so no folder was made on the host.
  EXPECT_FALSE(f.c.exists("D"));
  // The open fault has no end of its own, so it would go on failing A.TXT without this.
  f.dos->clear_faults();
  EXPECT_EQ(f.dos->open("C:\\A.TXT", 0, h), 0);
}

TEST(DosFiles, NotReadyAndWriteProtectedDrivesCallTheCriticalHandler) {
  TempDir b_root;
  b_root.write("FILE.TXT", "x");
  DosFixture f({mapped('A', "", DriveType::floppy), mapped('B', b_root.path(), DriveType::floppy, "", true)});
  uint16_t h = 0;
  // The empty drive shows only through the handler's count; open itself reports FILE_NOT_FOUND.
  EXPECT_EQ(f.dos->open("A:\\FILE.TXT", 0, h), doserr::FILE_NOT_FOUND);
  EXPECT_EQ(f.critical_errors, 1);
  EXPECT_EQ(f.dos->open("B:\\FILE.TXT", 0, h), 0);  // reading a protected disk is fine
  f.dos->close(h);
  EXPECT_EQ(f.critical_errors, 1);
  EXPECT_NE(f.dos->create("B:\\NEW.TXT", 0, h), 0);
  EXPECT_NE(f.dos->unlink("B:\\FILE.TXT"), 0);
  EXPECT_NE(f.dos->mkdir("B:\\DIR"), 0);
  // One call from the empty drive plus one for each of the three refused changes.
  EXPECT_EQ(f.critical_errors, 4);
  EXPECT_TRUE(b_root.exists("FILE.TXT"));
  EXPECT_FALSE(b_root.exists("NEW.TXT"));
  EXPECT_EQ(f.dos->open("Q:\\FILE.TXT", 0, h), doserr::INVALID_DRIVE);
  EXPECT_EQ(f.critical_errors, 4);
}

// max is the most characters one read_line returns; a longer line comes back in pieces. With max
// 3, abcdefg gives abc, def and g, while abc followed by a line end gives abc and then an empty
// line, because the line end is left for the next call.
struct TextCase {
  const char* name;
  std::string bytes;
  size_t max;
  std::vector<std::string> lines;
};

TEST(TextStream, ReadsLinesInTextMode) {
  // The Ctrl-Z literal is split because \x1A directly followed by c would be read as one longer
  // hex escape. The last line of a file counts even without a line end.
  const TextCase cases[] = {
      {"CR LF and LF", "one\r\ntwo\nthree", 100, {"one", "two", "three"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1A" "c\r\n", 100, {"a", "b"}},
      {"empty lines", "\r\n\r\nx\r\n", 100, {"", "", "x"}},
      {"long line in pieces", "abcdefg\r\n", 3, {"abc", "def", "g"}},
      {"line end right after a piece", "abc\r\nd", 3, {"abc", "", "d"}},
      {"lone CR is a character", "a\rb\r\n", 100, {"a\rb"}},
      {"empty file", "", 100, {}},
  };
  for (const auto& c : cases) {
    DosFixture f;
    f.c.write("T.TXT", c.bytes);
    uint16_t h = 0;
    ASSERT_EQ(f.dos->open("C:\\T.TXT", 0, h), 0);
    TextStream s(*f.dos, h);
    std::vector<std::string> got;
    std::string line;
    while (s.read_line(line, c.max)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.name;
    EXPECT_TRUE(s.at_eof()) << c.name;
    f.dos->close(h);
  }
}

TEST(TextStream, LongFilesCrossReadBlocks) {
  DosFixture f;
  std::string bytes;
  std::vector<std::string> lines;
  // The 300 lines make 2890 bytes, and the limit of 298 characters used below is far above the
  // longest line, so no line may come back cut.
  for (int i = 0; i < 300; ++i) {
    lines.push_back("line " + std::to_string(i));
    bytes += lines.back() + "\r\n";
  }
  f.c.write("T.TXT", bytes);
  uint16_t h = 0;
  ASSERT_EQ(f.dos->open("C:\\T.TXT", 0, h), 0);
  TextStream s(*f.dos, h);
  std::vector<std::string> got;
  std::string line;
  while (s.read_line(line, 298)) got.push_back(line);
  EXPECT_EQ(got, lines);
  f.dos->close(h);
}

TEST(TextStream, WritesCrLf) {
  DosFixture f;
  uint16_t h = 0;
  ASSERT_EQ(f.dos->create("C:\\OUT.TXT", 0, h), 0);
  TextStream s(*f.dos, h);
  // Each \n goes out as \r\n, and the result is an error code, not a count of bytes.
  EXPECT_EQ(s.write("a\nb\n"), 0);
  f.dos->close(h);
  EXPECT_EQ(f.c.read("OUT.TXT"), "a\r\nb\r\n");
}

}  // namespace
}  // namespace dosinst::test
