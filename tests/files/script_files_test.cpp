/*
 * Checks the script commands that open, write, read and close text files by handle number. Each
 * test runs a complete script in a new FilesWorld and compares the files left in the host folder,
 * or the exit code and message of a fatal error. One fileopen serves reading and writing, so the
 * tests also fix what closing does to a file: cut after writing, left alone after reading.
 */
#include <gtest/gtest.h>

#include "files_fixture.h"

namespace dosinst::test {
namespace {

TEST(ScriptFiles, WritesABatchFileWithCrLf) {
  FilesWorld w;
  const ScriptOutcome r = w.run(
      "let dir = \"C:\\GAME\"\nfileopen 1 \"C:\\START.BAT\"\nfilewrite 1 \"@echo off\"\n"
      "filewrite 1 \"cd \" + dir\nfileclose 1\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("START.BAT"), "@echo off\r\ncd C:\\GAME\r\n");
}

TEST(ScriptFiles, RewritingAFileLeavesNoOldTail) {
  // Closed by fileclose, and by the exit step when the script forgets it.
  for (const char* close : {"fileclose 0\n", ""}) {
    FilesWorld w;
    w.c.write("OLD.TXT", "OLDLINE1\r\nOLDLINE2\r\nOLDLINE3\r\n");
    const ScriptOutcome r = w.run(std::string("fileopen 0 \"C:\\OLD.TXT\"\nfilewrite 0 \"NEW\"\n") + close + "quit\n");
    EXPECT_EQ(r.code, 0) << r.error;
    EXPECT_EQ(w.c.read("OLD.TXT"), "NEW\r\n") << close;
  }
}

TEST(ScriptFiles, ReadingLeavesTheFileUnchangedAndMeetsTheEnd) {
  FilesWorld w;
  const std::string text = "one\r\ntwo\r\n" + std::string(200, 'x') + "\r\n";
  w.c.write("IN.TXT", text);
  // The dash after each read marks where one read ends, so that an empty line read can be told
  // from no read. The loop makes five reads and thus writes ten lines.
  const ScriptOutcome r = w.run(R"(fileopen 2 "C:\IN.TXT"
fileopen 3 "C:\OUT.TXT"
repeat
  filewrite 3 fileread(2)
  filewrite 3 "-"
until fileeof(2)
fileclose 2
fileclose 3
quit
)");
  EXPECT_EQ(r.code, 0) << r.error;
  // The handle was only read from, so closing it must not cut or rewrite the file.
  EXPECT_EQ(w.c.read("IN.TXT"), text);
  // The 200 characters come as 127 and 73; the read after the last line
  // gives the extra empty line that sets the end flag.
  EXPECT_EQ(w.c.read("OUT.TXT"), "one\r\n-\r\ntwo\r\n-\r\n" + std::string(127, 'x') + "\r\n-\r\n" +
                                      std::string(73, 'x') + "\r\n-\r\n\r\n-\r\n");
}

TEST(ScriptFiles, LastLineWithoutLineEndSetsTheEndFlag) {
  FilesWorld w;
  w.c.write("IN.TXT", "a\r\nb");
  // Here the second read runs into the end of the file while it collects "b" and sets the flag at
  // once, so the loop stops after two reads and no extra empty line appears. OUT.TXT is left to
  // the exit step to close.
  const ScriptOutcome r = w.run(R"(fileopen 1 "C:\IN.TXT"
fileopen 2 "C:\OUT.TXT"
repeat
  filewrite 2 fileread(1)
until fileeof(1)
quit
)");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("OUT.TXT"), "a\r\nb\r\n");
}

// The line shown is that of the token after the command's arguments: the
// quit on the next line.
TEST(ScriptFiles, HandleErrors) {
  struct Case { const char* script; const char* message; };
  // Handles 5 and -1 are refused, even by fileopen, with the "not open" message. Handle numbers
  // are cut to 16 bits: 65536 becomes 0, and the message names File 0. The first row has two
  // commands, which moves its reported line from 2 to 3.
  const Case cases[] = {
      {"fileopen 1 \"C:\\A.TXT\"\nfileopen 1 \"C:\\B.TXT\"", "Zeile 3: ERROR: File 1 already open"},
      {"filewrite 2 \"x\"", "Zeile 2: ERROR: File 2 not open"},
      {"fileclose 0", "Zeile 2: ERROR: File 0 not open"},
      {"let x = fileread(4)", "Zeile 2: ERROR: File 4 not open"},
      {"let x& = fileeof(3)", "Zeile 2: ERROR: File 3 not open"},
      {"fileopen 5 \"C:\\A.TXT\"", "Zeile 2: ERROR: File 5 not open"},
      {"fileopen -1 \"C:\\A.TXT\"", "Zeile 2: ERROR: File -1 not open"},
      {"filewrite 65536 \"x\"", "Zeile 2: ERROR: File 0 not open"},
      {"fileopen 1 \"C:\\NODIR\\X.TXT\"", "Zeile 2: ERROR: File C:\\NODIR\\X.TXT not opened"},
  };
  for (const Case& c : cases) {
    FilesWorld w;
    const ScriptOutcome r = w.run(std::string(c.script) + "\nquit\n");
    EXPECT_EQ(r.code, 20) << c.script;
    EXPECT_TRUE(Contains(r.error, c.message)) << c.script;
  }
}

TEST(ScriptFiles, OpenFailureGoesToErrFileOpen) {
  FilesWorld w;
  // The label is called like a subroutine with the path in _p1, and its return goes on behind the
  // failed fileopen. So "after" is the second line of the log and the script ends with code 0.
  // Handle 1 stays usable while the error is handled.
  const ScriptOutcome r = w.run(
      "fileopen 1 \"C:\\LOG.TXT\"\nfileopen 2 \"C:\\NODIR\\X.TXT\"\nfilewrite 1 \"after\"\nquit\n"
      ":ErrFileOpen\nfilewrite 1 \"ErrFileOpen \" + _p1\nreturn\n");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("LOG.TXT"), "ErrFileOpen C:\\NODIR\\X.TXT\r\nafter\r\n");
}

TEST(ScriptFiles, HandleCanBeReopenedAfterClose) {
  FilesWorld w;
  // The second fileopen of handle 0 works only because fileclose freed it; otherwise it would end
  // with "File 0 already open".
  const ScriptOutcome r = w.run(
      "fileopen 0 \"C:\\A.TXT\"\nfilewrite 0 \"a\"\nfileclose 0\nfileopen 0 \"C:\\B.TXT\"\nfilewrite 0 \"b\"\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("A.TXT"), "a\r\n");
  EXPECT_EQ(w.c.read("B.TXT"), "b\r\n");
}

}  // namespace
}  // namespace dosinst::test
