/*
 * Runs short copy, ren and del scripts in a FilesWorld, whose drives C and D are temporary host
 * folders, and then checks the exit code, the error text and the files left behind. Most scripts
 * go through script(), which opens C:\LOG.TXT on handle 4 and appends labels that the commands
 * call for the files they handle. The log therefore shows which files were handled and in which
 * order. Files and attributes have to be in place before run(), which executes the whole script in
 * one call.
 */
#include <gtest/gtest.h>

#include <random>

#include "files_fixture.h"

namespace dosinst::test {
namespace {

// The same seed gives the same bytes on each run, so a failure can be repeated. Keeping the low 8
// bits lets zero bytes, CR and LF occur, which a text-mode copy would alter.
std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// There is no Err label here, so a failing file ends the run with code 10. With these labels a
// result of 0 also shows that no file failed.
const char* const LABELS = R"(
:LogCopy
filewrite 4 "LogCopy " + _p1 + " " + _p2
return
:LogRen
filewrite 4 "LogRen " + _p1 + " " + _p2
return
:LogDel
filewrite 4 "LogDel " + _p1
return
)";

// The quit keeps control from running on into the label bodies. Passing other labels replaces the
// defaults, so successes are then no longer logged.
std::string script(const std::string& body, const std::string& labels = LABELS) {
  return "fileopen 4 \"C:\\LOG.TXT\"\n" + body + "\nquit\n" + labels;
}

TEST(Copy, CopiesATreeByteForByteWithLogLabels) {
  FilesWorld w;
  // 10000 is 8192 + 1808, so one file ends inside a second block of 8192 bytes and the other
  // exactly on the boundary, where a loop could lose data or read once too often.
  const std::string big = random_bytes(10000, 1), block = random_bytes(8192, 2);
  w.c.write("SRC/BIG.TXT", big);
  w.c.write("SRC/BLOCK.TXT", block);
  w.c.write("SRC/EMPTY.TXT", "");
  w.c.write("SRC/OTHER.DAT", "dat");
  // The last name is the target and the ones before it are patterns. The trailing backslash makes
  // the target a directory.
  const ScriptOutcome r = w.run(script("md \"C:\\DEST\"\ncopy \"C:\\SRC\\*.TXT\" \"C:\\SRC\\*.DAT\" \"C:\\DEST\\\""));
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("DEST/BIG.TXT"), big);
  EXPECT_EQ(w.c.read("DEST/BLOCK.TXT"), block);
  EXPECT_EQ(w.c.read("DEST/EMPTY.TXT"), "");
  EXPECT_EQ(w.c.read("DEST/OTHER.DAT"), "dat");
  const std::string log = w.c.read("LOG.TXT");
  EXPECT_TRUE(Contains(log, "LogCopy C:\\SRC\\BIG.TXT C:\\DEST\\BIG.TXT\r\n"));
  EXPECT_TRUE(Contains(log, "LogCopy C:\\SRC\\EMPTY.TXT C:\\DEST\\EMPTY.TXT\r\n"));
  // The *.DAT pattern comes after every *.TXT file.
  EXPECT_EQ(log.rfind("LogCopy"), log.find("LogCopy C:\\SRC\\OTHER.DAT C:\\DEST\\OTHER.DAT"));
}

TEST(Copy, SwitchZeroAndTargetWithoutBackslash) {
  FilesWorld w;
  w.c.write("SRC/README.TXT", "readme");
  w.c.write("SRC/A.TXT", "a");
  w.c.mkdir("DEST");
  const ScriptOutcome r = w.run(script("copy 0 \"C:\\SRC\\*.TXT\" \"C:\\DEST\""));
  EXPECT_EQ(r.code, 0) << r.error;
  // Without the backslash DEST is a name for the new file, even though a directory of that name
  // exists. README is longer than DEST, so all four letters stay, while A has one letter and
  // leaves only D. Both take the extension TXT from the source.
  EXPECT_EQ(w.c.read("DEST.TXT"), "readme");
  EXPECT_EQ(w.c.read("D.TXT"), "a");
  EXPECT_EQ(w.c.entries("DEST"), 0);
}

TEST(Copy, NothingMatchedAndNoNamesReportNothing) {
  FilesWorld w;
  const ScriptOutcome r = w.run(script("copy \"C:\\NONE\\*.*\" \"C:\\\"\ndel\nren \"C:\\X*.*\" \"Y*.*\""));
  EXPECT_EQ(r.code, 0) << r.error;
  // read() returns "<missing>" for an absent file, so the empty string shows that the log was
  // created and no label wrote to it.
  EXPECT_EQ(w.c.read("LOG.TXT"), "");
}

TEST(Copy, TooFewNames) {
  struct Case { const char* script; const char* message; };
  // The number in "copy 1" is a switch and does not count as a name.
  const Case cases[] = {{"copy \"A\"", "Minimum names for copy is 2"},
                        {"copy 1", "Minimum names for copy is 2"},
                        {"ren \"A\"", "Minimum names for rename is 2"}};
  for (const Case& c : cases) {
    FilesWorld w;
    const ScriptOutcome r = w.run(std::string(c.script) + "\nquit\n");
    EXPECT_EQ(r.code, 10) << c.script;
    EXPECT_TRUE(Contains(r.error, std::string("dosinst: Zeile 2: ") + c.message)) << c.script;
  }
}

TEST(Copy, OntoItsOwnSourceFailsAndKeepsTheSource) {
  FilesWorld w;
  w.c.write("SRC/A.TXT", "keep me");
  const ScriptOutcome r =
      w.run(script("copy \"C:\\SRC\\*.*\" \"C:\\SRC\\\"", ":ErrCopy\nfilewrite 4 \"ErrCopy \" + _p1 + \" \" + _p2\nreturn\n"));
  // The label returns, so the failed file counts as handled and the run still ends with 0.
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("SRC/A.TXT"), "keep me");
  EXPECT_EQ(w.c.read("LOG.TXT"), "ErrCopy C:\\SRC\\A.TXT C:\\SRC\\A.TXT\r\n");
}

TEST(Copy, FailureWithoutErrorLabelEndsTheProgram) {
  FilesWorld w;
  w.c.write("SRC/A.TXT", "a");
  const ScriptOutcome r = w.run("copy \"C:\\SRC\\A.TXT\" \"C:\\NODIR\\\"\nquit\n");
  EXPECT_EQ(r.code, 10);
  // The two escaped bytes are the UTF-8 form of a-umlaut. The h after them is no hex digit, so the
  // escape ends there.
  EXPECT_TRUE(Contains(r.error, "N\xC3\xA4he Zeile 2: Can't copy C:\\SRC\\A.TXT to C:\\NODIR\\A.TXT"));
}

TEST(Copy, HiddenAndSystemFilesAreSkippedReadOnlyOnesCopied) {
  FilesWorld w;
  w.c.write("SRC/HID.TXT", "h");
  w.c.write("SRC/SYS.TXT", "s");
  w.c.write("SRC/RO.TXT", "r");
  ASSERT_EQ(w.dos().set_attr("C:\\SRC\\HID.TXT", dosattr::HIDDEN), 0);
  ASSERT_EQ(w.dos().set_attr("C:\\SRC\\SYS.TXT", dosattr::SYSTEM), 0);
  ASSERT_EQ(w.dos().set_attr("C:\\SRC\\RO.TXT", dosattr::READ_ONLY), 0);
  w.c.mkdir("DEST");
  const ScriptOutcome r = w.run(script("copy \"C:\\SRC\\*.*\" \"C:\\DEST\\\""));
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("DEST/RO.TXT"), "r");
  EXPECT_FALSE(w.c.exists("DEST/HID.TXT"));
  EXPECT_FALSE(w.c.exists("DEST/SYS.TXT"));
  // All low bits start set, so the check below fails if get_attr leaves the variable alone.
  uint16_t attr = 0xFF;
  ASSERT_EQ(w.dos().get_attr("C:\\DEST\\RO.TXT", attr), 0);
  EXPECT_EQ(attr & dosattr::READ_ONLY, 0);  // the copy gets normal attributes
}

TEST(Copy, QuitInLogLabelStopsOnlyTheCurrentPattern) {
  FilesWorld w;
  w.c.write("SRC/A1.TXT", "1");
  w.c.write("SRC/A2.TXT", "2");
  w.c.write("SRC/B1.DAT", "3");
  w.c.mkdir("DEST");
  const ScriptOutcome r = w.run(
      "fileopen 4 \"C:\\LOG.TXT\"\ncopy \"C:\\SRC\\A*.*\" \"C:\\SRC\\B*.*\" \"C:\\DEST\\\"\nfilewrite 4 \"not reached\"\n"
      "quit\n:LogCopy\nfilewrite 4 _p1\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  // The label's quit ends the A* pattern after its first file, then B* still runs. That makes two
  // files, one of A1 and A2 plus B1.DAT, before the program itself ends.
  EXPECT_EQ(w.c.entries("DEST"), 2);
  EXPECT_TRUE(w.c.exists("DEST/B1.DAT"));
  const std::string log = w.c.read("LOG.TXT");
  EXPECT_FALSE(Contains(log, "not reached"));
  EXPECT_TRUE(Contains(log, "C:\\SRC\\B1.DAT\r\n"));
}

TEST(Rename, WithinTheSourceDirectory) {
  FilesWorld w;
  w.c.write("SRC/A.TXT", "a");
  w.c.write("SRC/RO.TXT", "r");
  ASSERT_EQ(w.dos().set_attr("C:\\SRC\\RO.TXT", dosattr::READ_ONLY), 0);
  // A new name without a directory stays in the source's directory. The star takes the base name
  // over, so RO.TXT becomes RO.OLD, and the read-only attribute does not prevent it.
  const ScriptOutcome r = w.run(script("ren \"C:\\SRC\\A.TXT\" \"B.TXT\"\nren \"C:\\SRC\\RO.TXT\" \"*.OLD\""));
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("SRC/B.TXT"), "a");
  EXPECT_EQ(w.c.read("SRC/RO.OLD"), "r");
  EXPECT_EQ(w.c.read("LOG.TXT"), "LogRen C:\\SRC\\A.TXT C:\\SRC\\B.TXT\r\nLogRen C:\\SRC\\RO.TXT C:\\SRC\\RO.OLD\r\n");
}

TEST(Rename, ExistingTargetFails) {
  struct Case { const char* labels; int code; const char* log; const char* error; };
  // The same failure runs once with an error label, which lets the script go on, and once without,
  // which ends it with 10. The log is empty in the second case because fileopen had already
  // created it.
  const Case cases[] = {
      {":ErrRen\nfilewrite 4 \"ErrRen \" + _p2\nreturn\n", 0, "ErrRen C:\\SRC\\B.TXT\r\n", ""},
      {"", 10, "", "Can't rename C:\\SRC\\A.TXT to C:\\SRC\\B.TXT"},
  };
  for (const Case& c : cases) {
    FilesWorld w;
    w.c.write("SRC/A.TXT", "a");
    w.c.write("SRC/B.TXT", "b");
    const ScriptOutcome r = w.run(script("ren \"C:\\SRC\\A.TXT\" \"B.TXT\"", c.labels));
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(w.c.read("LOG.TXT"), c.log);
    EXPECT_TRUE(Contains(r.error, c.error));
    EXPECT_EQ(w.c.read("SRC/A.TXT"), "a");
    EXPECT_EQ(w.c.read("SRC/B.TXT"), "b");
  }
}

TEST(Delete, ReadOnlyFilesFail) {
  FilesWorld w;
  w.c.write("SRC/A.TXT", "a");
  w.c.write("SRC/RO.TXT", "r");
  w.c.write("SRC/HID.TXT", "h");
  ASSERT_EQ(w.dos().set_attr("C:\\SRC\\RO.TXT", dosattr::READ_ONLY), 0);
  ASSERT_EQ(w.dos().set_attr("C:\\SRC\\HID.TXT", dosattr::HIDDEN), 0);
  // The error label is added to the defaults, so both outcomes are logged. HID.TXT appears in
  // neither line because the pattern skips hidden files.
  const ScriptOutcome r = w.run(script("del \"C:\\SRC\\*.*\"", std::string(LABELS) + ":ErrDel\nfilewrite 4 \"ErrDel \" + _p1\nreturn\n"));
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_FALSE(w.c.exists("SRC/A.TXT"));
  EXPECT_EQ(w.c.read("SRC/RO.TXT"), "r");
  EXPECT_EQ(w.c.read("SRC/HID.TXT"), "h");
  EXPECT_EQ(w.c.read("LOG.TXT"), "LogDel C:\\SRC\\A.TXT\r\nErrDel C:\\SRC\\RO.TXT\r\n");

  FilesWorld fatal;
  fatal.c.write("RO.TXT", "r");
  ASSERT_EQ(fatal.dos().set_attr("C:\\RO.TXT", dosattr::READ_ONLY), 0);
  const ScriptOutcome f = fatal.run("del \"C:\\RO.TXT\"\nquit\n");
  EXPECT_EQ(f.code, 10);
  EXPECT_TRUE(Contains(f.error, "Can't delete C:\\RO.TXT"));
}

}  // namespace
}  // namespace dosinst::test
