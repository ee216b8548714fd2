// What is left on the disk when a write, a create, a close or a rename
// fails half-way: nothing may be lost or cut, not even a failed copy's
// former target, and no temporary file is left behind.
#include <gtest/gtest.h>

#include "files_fixture.h"

namespace dosinst::test {
namespace {

// Only failures are logged, so a file that copies well leaves no line.
const char* const ERR_COPY = ":ErrCopy\nfilewrite 4 \"ErrCopy \" + _p1\nreturn\n";

// The fourth value in the tables below is the number of matching calls that still succeed: 0 fails
// the first block and 1 the second.
struct CopyFault {
  const char* what;
  DosFault fault;
};

TEST(CopyFaults, FailedCopyLeavesNoPartialTargetAndKeepsTheSource) {
  // The source has to be longer than one block, or the faults on a second read or write would
  // never be reached.
  const std::string source(10000, 's');
  const CopyFault cases[] = {
      {"disk full on the second block", {DosOp::write, "DEST", doserr::DISK_FULL, 1, -1}},
      {"disk full on the first block", {DosOp::write, "DEST", doserr::DISK_FULL, 0, -1}},
      {"close cannot write the cache", {DosOp::close, "DEST", doserr::DISK_FULL, 0, -1}},
      {"short read of the source", {DosOp::read, "SRC", doserr::READ_FAULT, 1, -1}},
      {"source gone between search and open", {DosOp::open, "SRC\\A.TXT", doserr::FILE_NOT_FOUND, 0, -1}},
      {"target cannot be created", {DosOp::create, "DEST", doserr::ACCESS_DENIED, 0, -1}},
      {"the new file cannot take the target's place", {DosOp::replace, "DEST", doserr::ACCESS_DENIED, 0, -1}},
  };
  for (const CopyFault& c : cases) {
    // Each fault runs without and with a former target, because cleaning up after the failure must
    // remove the new data in one case and keep the old file in the other.
    for (bool old_target : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (old_target ? " (old target)" : ""));
      FilesWorld w;
      w.c.write("SRC/A.TXT", source);
      w.c.write("SRC/B.TXT", "b");
      w.c.mkdir("DEST");
      if (old_target) w.c.write("DEST/A.TXT", "old");
      DosFault f = c.fault;
      // One failure is enough for A.TXT, and B.TXT then has to copy normally through the same
      // operations.
      f.times = 1;
      // The files above were written straight to the host folder, so only the script's own DOS
      // calls meet the fault.
      w.dos().inject_fault(f);
      const ScriptOutcome r =
          w.run("fileopen 4 \"C:\\LOG.TXT\"\ncopy \"C:\\SRC\\*.*\" \"C:\\DEST\\\"\nquit\n" + std::string(ERR_COPY));
      EXPECT_EQ(r.code, 0) << r.error;
      EXPECT_EQ(w.c.read("SRC/A.TXT"), source);
      // The exact text shows that one file failed, and only once.
      EXPECT_EQ(w.c.read("LOG.TXT"), "ErrCopy C:\\SRC\\A.TXT\r\n");
      EXPECT_EQ(w.c.read("DEST/B.TXT"), "b");  // the next file still copies
      // A former target stays as it was; no partial file, no temporary one.
      if (old_target)
        EXPECT_EQ(w.c.read("DEST/A.TXT"), "old");
      else
        EXPECT_FALSE(w.c.exists("DEST/A.TXT"));
      // B.TXT is there in both cases and the old A.TXT in one. Counting entries also catches a
      // leftover file whose name the test does not know.
      EXPECT_EQ(w.c.entries("DEST"), old_target ? 2 : 1);
    }
  }
}

TEST(CopyFaults, ReadOnlyTargetIsNotTouched) {
  FilesWorld w;
  w.c.write("SRC/A.TXT", "new");
  w.c.write("DEST/A.TXT", "old");
  ASSERT_EQ(w.dos().set_attr("C:\\DEST\\A.TXT", dosattr::READ_ONLY), 0);
  // No fault is injected here; the attribute alone has to make the copy fail and reach the error
  // label.
  const ScriptOutcome r =
      w.run("fileopen 4 \"C:\\LOG.TXT\"\ncopy \"C:\\SRC\\A.TXT\" \"C:\\DEST\\\"\nquit\n" + std::string(ERR_COPY));
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("DEST/A.TXT"), "old");
  EXPECT_EQ(w.c.read("LOG.TXT"), "ErrCopy C:\\SRC\\A.TXT\r\n");
}

struct RewriteFault {
  const char* what;
  DosFault fault;
};

TEST(IniFaults, FailedRewriteLeavesTheIniFileWhole) {
  // The 20000 semicolons form one long comment line that pushes section B beyond the first block.
  // A rewrite that stopped half-way in the original file would lose that section.
  const std::string ini = "[A]\r\nX=1\r\n" + std::string(20000, ';') + "\r\n[B]\r\nY=2\r\n";
  const RewriteFault cases[] = {
      {"disk full", {DosOp::write, "$IN", doserr::DISK_FULL, 0, -1}},
      {"disk full later", {DosOp::write, "$IN", doserr::DISK_FULL, 1, -1}},
      {"close fails", {DosOp::close, "$IN", doserr::DISK_FULL, 0, -1}},
      {"no temporary file", {DosOp::create, "$IN", doserr::ACCESS_DENIED, 0, -1}},
      {"replace fails", {DosOp::replace, "", doserr::ACCESS_DENIED, 0, -1}},
      {"INI cannot be opened", {DosOp::open, "SETUP.INI", doserr::ACCESS_DENIED, 0, -1}},
      {"INI read fails", {DosOp::read, "SETUP.INI", doserr::READ_FAULT, 1, -1}},
  };
  for (const RewriteFault& c : cases) {
    FilesWorld w;
    w.c.write("SETUP.INI", ini);
    w.dos().inject_fault(c.fault);
    // The name is given without an extension and leads to SETUP.INI.
    const ScriptOutcome r = w.run("iniwrite \"C:\\SETUP\" \"B\" \"Y\" \"3\"\nquit\n");
    // A failed iniwrite does not end the script, although there is no error label.
    EXPECT_EQ(r.code, 0) << c.what << r.error;
    EXPECT_EQ(w.c.read("SETUP.INI"), ini) << c.what;
    // One entry means the INI file alone, with no temporary or lock file beside it.
    EXPECT_EQ(w.c.entries(), 1) << c.what;
  }
}

TEST(StartupFaults, FailedModcloseLeavesTheFileWhole) {
  // The long line makes the file bigger than 65535 bytes, so its length does not fit in 16 bits,
  // and writing it takes more than one call.
  const std::string autoexec = "@ECHO OFF\r\nPATH C:\\DOS\r\n" + std::string(70000, 'R') + "\r\n";
  const RewriteFault cases[] = {
      {"disk full", {DosOp::write, "", doserr::DISK_FULL, 0, -1}},
      {"disk full later", {DosOp::write, "", doserr::DISK_FULL, 1, -1}},
      {"close fails", {DosOp::close, "$MD", doserr::DISK_FULL, 0, -1}},
      {"no new file", {DosOp::create, "", doserr::ACCESS_DENIED, 0, -1}},
      {"replace fails", {DosOp::replace, "", doserr::ACCESS_DENIED, 0, -1}},
      {"modopen cannot read it", {DosOp::open, "AUTOEXEC", doserr::ACCESS_DENIED, 0, -1}},
      {"modopen read fails", {DosOp::read, "AUTOEXEC", doserr::READ_FAULT, 0, -1}},
  };
  for (const RewriteFault& c : cases) {
    FilesWorld w;
    w.c.write("AUTOEXEC.BAT", autoexec);
    w.dos().inject_fault(c.fault);
    // modpath changes only the text that modopen loaded, and modclose writes it back. When modopen
    // itself fails, the two later commands still run and must neither touch the file nor end the
    // script.
    const ScriptOutcome r = w.run("modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\GAME\"\nmodclose\nquit\n");
    EXPECT_EQ(r.code, 0) << c.what << r.error;
    EXPECT_EQ(w.c.read("AUTOEXEC.BAT"), autoexec) << c.what;
    EXPECT_EQ(w.c.entries(), 1) << c.what;
  }
}

TEST(ScriptFileFaults, OpenFailureOfAnExistingFileDoesNotEmptyIt) {
  FilesWorld w;
  w.c.write("DATA.TXT", "precious\r\n");
  // fileopen creates a file that does not exist, as the log files in these tests show. Access
  // denied must not be taken for "not found", or the create would empty the existing file.
  w.dos().inject_fault({DosOp::open, "DATA.TXT", doserr::ACCESS_DENIED, 0, -1});
  const ScriptOutcome r = w.run("fileopen 1 \"C:\\DATA.TXT\"\nquit\n:ErrFileOpen\nreturn\n");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("DATA.TXT"), "precious\r\n");
}

}  // namespace
}  // namespace dosinst::test
