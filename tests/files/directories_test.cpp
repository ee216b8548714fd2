/*
 * Runs md, cd, rd, chdrive, pushd, popd and deltree scripts in a FilesWorld and checks the result
 * from two sides: the host folders behind the drives, and the current drive and directories that
 * the emulated DOS reports. Log and error labels write their argument to C:\LOG.TXT, which shows
 * the order of the calls. A failure with no error label ends the run with code 20.
 */
#include <gtest/gtest.h>

#include "files_fixture.h"

namespace dosinst::test {
namespace {

// Logs every label's _p1 into C:\LOG.TXT through handle 4.
const char* const LOG_LABELS = R"(
:LogMkDir
filewrite 4 "LogMkDir " + _p1
return
:LogChDir
filewrite 4 "LogChDir " + _p1
return
:LogRmDir
filewrite 4 "LogRmDir " + _p1
return
:LogChdrive
filewrite 4 "LogChdrive " + _p1
return
)";

std::string with_log(const std::string& body, const std::string& labels = LOG_LABELS) {
  return "fileopen 4 \"C:\\LOG.TXT\"\n" + body + "\nquit\n" + labels;
}

TEST(Directories, MakeEnterAndRemoveWithLogLabels) {
  FilesWorld w;
  // The label gets the argument as written, so the log shows C and not C:\A\B\C. The final rd with
  // the full path succeeds only if the relative md was resolved against C:\A\B.
  const ScriptOutcome r = w.run(with_log(R"(md "C:\A"
md "C:\A\B"
cd "C:\A\B"
md "C"
cd "\"
rd "C:\A\B\C")"));
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("LOG.TXT"),
            "LogMkDir C:\\A\r\nLogMkDir C:\\A\\B\r\nLogChDir C:\\A\\B\r\nLogMkDir C\r\nLogChDir \\\r\n"
            "LogRmDir C:\\A\\B\\C\r\n");
  EXPECT_TRUE(w.c.exists("A/B"));
  EXPECT_FALSE(w.c.exists("A/B/C"));
}

TEST(Directories, FailuresWithoutErrorLabelEndTheProgram) {
  struct Case { const char* script; const char* message; bool near_line; };
  // Each command fails for its own reason: a missing parent or directory, an argument that is no
  // drive letter, an empty stack, or an eleventh pushd after ten on one line.
  const Case cases[] = {
      {"md \"C:\\X\\Y\"", "RUNTIME: mkdir(C:\\X\\Y) failed", true},
      {"cd \"C:\\NOPE\"", "RUNTIME: chdir(C:\\NOPE) failed", false},
      {"rd \"C:\\NOPE\"", "RUNTIME: rmdir(C:\\NOPE) failed", true},
      {"chdrive \"\"", "RUNTIME: chdrive() failed", true},
      {"chdrive \"1\"", "RUNTIME: chdrive(1) failed", true},
      {"popd", "RUNTIME: pushd-stack underflow in popd", true},
      {"pushd pushd pushd pushd pushd pushd pushd pushd pushd pushd\npushd", "RUNTIME: too many pushd", true},
  };
  for (const Case& c : cases) {
    FilesWorld w;
    const ScriptOutcome r = w.run(std::string(c.script) + "\nquit\n");
    EXPECT_EQ(r.code, 20) << c.script;
    EXPECT_TRUE(Contains(r.error, c.message)) << c.script;
    // The cd failure names its line directly, while the others only say that it is near.
    EXPECT_TRUE(Contains(r.error, c.near_line ? "N\xC3\xA4he Zeile" : "dosinst: Zeile")) << c.script;
  }
}

TEST(Directories, ErrorLabelSeesArgumentAndReturnsAfterTheCommand) {
  FilesWorld w;
  const ScriptOutcome r = w.run(with_log("md \"C:\\X\\Y\"\nfilewrite 4 \"after\"",
                                         ":ErrMkDir\nfilewrite 4 \"ErrMkDir \" + _p1\nreturn\n"));
  EXPECT_EQ(r.code, 0) << r.error;
  // The return goes back to the command after md, so "after" is the second line of the log.
  EXPECT_EQ(w.c.read("LOG.TXT"), "ErrMkDir C:\\X\\Y\r\nafter\r\n");
}

TEST(Directories, ChdriveTakesTheFirstCharacterOnly) {
  FilesWorld w;
  // Only the first character picks the drive, though the label sees the whole argument. Q is not
  // mapped in FilesWorld and still counts as a success.
  const ScriptOutcome r = w.run(with_log("chdrive \"d:\\games\"\nchdrive \"Q\"\nchdrive \"c:\""));
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("LOG.TXT"), "LogChdrive d:\\games\r\nLogChdrive Q\r\nLogChdrive c:\r\n");
  // current_drive counts from A = 0, so C is 2. current_dir in the tests below counts from A = 1,
  // so C is 3 and D is 4.
  EXPECT_EQ(w.dos().current_drive(), 2);
}

TEST(Directories, CdOnAnotherDriveKeepsTheCurrentDrive) {
  FilesWorld w;
  // X exists on both drives, so a cd that wrongly acted on C would succeed there and show up in
  // the last check.
  w.d.mkdir("X");
  w.c.mkdir("X");
  const ScriptOutcome r = w.run("cd \"D:\\X\"\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  std::string dir;
  EXPECT_EQ(w.dos().current_drive(), 2);
  w.dos().current_dir(4, dir);
  EXPECT_EQ(dir, "X");
  w.dos().current_dir(3, dir);
  EXPECT_EQ(dir, "");
}

TEST(Directories, PopdRestoresDriveAndDirectory) {
  FilesWorld w;
  w.c.mkdir("P/Q");
  w.d.mkdir("Z");
  // pushd saves C with P\Q. The script then moves D to \Z and C to its root, and popd brings back
  // only the saved drive and its directory, so D stays in Z.
  const ScriptOutcome r = w.run("cd \"C:\\P\\Q\"\npushd\nchdrive \"D\"\ncd \"\\Z\"\ncd \"C:\\\"\npopd\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  std::string dir;
  EXPECT_EQ(w.dos().current_drive(), 2);
  w.dos().current_dir(3, dir);
  EXPECT_EQ(dir, "P\\Q");
  w.dos().current_dir(4, dir);
  EXPECT_EQ(dir, "Z");
}

TEST(Directories, TenPushdSucceed) {
  FilesWorld w;
  // Ten is the last depth that works; the table above covers the eleventh.
  const ScriptOutcome r = w.run("pushd pushd pushd pushd pushd pushd pushd pushd pushd pushd\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
}

TEST(Deltree, RemovesReadOnlyHiddenAndSystemFiles) {
  FilesWorld w;
  w.c.write("T/A.TXT", "a");
  w.c.write("T/SUB/RO.TXT", "r");
  w.c.write("T/SUB/HID.TXT", "h");
  w.c.write("T/SUB/DEEP/SYS.TXT", "s");
  w.c.write("KEEP.TXT", "k");
  ASSERT_EQ(w.dos().set_attr("C:\\T\\SUB\\RO.TXT", dosattr::READ_ONLY), 0);
  ASSERT_EQ(w.dos().set_attr("C:\\T\\SUB\\HID.TXT", dosattr::HIDDEN), 0);
  ASSERT_EQ(w.dos().set_attr("C:\\T\\SUB\\DEEP\\SYS.TXT", dosattr::SYSTEM), 0);
  // A path that does not exist is no error for deltree, so the run still ends with 0.
  const ScriptOutcome r = w.run("deltree \"C:\\T\"\ndeltree \"C:\\NOTHERE\"\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_FALSE(w.c.exists("T"));
  EXPECT_EQ(w.c.read("KEEP.TXT"), "k");
}

TEST(Deltree, HiddenSubdirectoryKeepsItselfAndItsParents) {
  FilesWorld w;
  w.c.write("T/PLAIN.TXT", "p");
  w.c.write("T/MID/HID/IN.TXT", "i");
  w.c.write("T/MID/F.TXT", "f");
  ASSERT_EQ(w.dos().set_attr("C:\\T\\MID\\HID", dosattr::DIRECTORY | dosattr::HIDDEN), 0);
  // HID is not entered, so MID and T are not empty and have to stay, while the plain files beside
  // it go. The run ends with 0 all the same.
  const ScriptOutcome r = w.run("deltree \"C:\\T\"\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("T/MID/HID/IN.TXT"), "i");
  EXPECT_FALSE(w.c.exists("T/MID/F.TXT"));
  EXPECT_FALSE(w.c.exists("T/PLAIN.TXT"));
}

TEST(Deltree, NeverEmptiesARootOrTheCurrentDirectory) {
  // Each path names a root, the current directory or a parent of it. From C:\WORK\HERE, for
  // example, WORK\.. leads back to HERE itself. TOP.TXT would reveal an emptied root, and F.TXT an
  // emptied current directory.
  const char* const paths[] = {"", "C:\\", "\\", "C:", "C:.", "C:\\WORK\\HERE", "C:\\WORK", "WORK\\..", "."};
  for (const char* path : paths) {
    FilesWorld w;
    w.c.write("WORK/HERE/F.TXT", "f");
    w.c.write("TOP.TXT", "t");
    const ScriptOutcome r = w.run(std::string("cd \"C:\\WORK\\HERE\"\ndeltree \"") + path + "\"\nquit\n");
    EXPECT_EQ(r.code, 0) << path << r.error;
    EXPECT_EQ(w.c.read("WORK/HERE/F.TXT"), "f") << path;
    EXPECT_EQ(w.c.read("TOP.TXT"), "t") << path;
  }
}

}  // namespace
}  // namespace dosinst::test
