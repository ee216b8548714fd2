/*
 * Checks the script commands that edit startup files such as AUTOEXEC.BAT and CONFIG.SYS. A script
 * opens a file with modopen, reads or changes lines, and modclose writes the result back if
 * something changed. The tests put the old text into the host folder, run such a script and
 * compare the bytes afterwards, including the cases where the file must not be written.
 */
#include <gtest/gtest.h>

#include "files_fixture.h"

namespace dosinst::test {
namespace {

TEST(StartupFiles, PutsTheDirectoryOnThePath) {
  struct Case { const char* before; const char* after; };
  // With a PATH line present, a new line behind it extends %PATH%; without one, a plain SET PATH
  // becomes the first line. The last row shows what a rewrite does to the end of a file: the
  // Ctrl-Z characters go and the missing line end is added.
  const Case cases[] = {
      {"@ECHO OFF\r\nPATH C:\\DOS\r\nPROMPT $P$G\r\n", "@ECHO OFF\r\nPATH C:\\DOS\r\nSET PATH=%PATH%;C:\\GAME\r\nPROMPT $P$G\r\n"},
      {"@ECHO OFF\r\n", "SET PATH=C:\\GAME\r\n@ECHO OFF\r\n"},
      {"@ECHO OFF\r\nPATH C:\\DOS\x1A\x1A", "@ECHO OFF\r\nPATH C:\\DOS\r\nSET PATH=%PATH%;C:\\GAME\r\n"},
  };
  for (const Case& c : cases) {
    FilesWorld w;
    w.c.write("AUTOEXEC.BAT", c.before);
    const ScriptOutcome r = w.run("modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\GAME\"\nmodclose\nquit\n");
    EXPECT_EQ(r.code, 0) << r.error;
    EXPECT_EQ(w.c.read("AUTOEXEC.BAT"), c.after);
    // AUTOEXEC.BAT must be the only entry, so no backup or temporary file stays.
    EXPECT_EQ(w.c.entries(), 1);
  }
}

TEST(StartupFiles, MissingFileIsCreatedWithThePathLine) {
  FilesWorld w;
  const ScriptOutcome r = w.run("modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\GAME\"\nmodclose\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("AUTOEXEC.BAT"), "SET PATH=C:\\GAME\r\n");
}

TEST(StartupFiles, UnchangedFileIsNotWritten) {
  // None of these edits may cause a write: the directory is on the path already, only in other
  // case; a value is merely read; a pending change is dropped by a second modopen; or nothing
  // happens at all.
  for (const char* edits : {"modpath \"c:\\game\"\n", "modgetval \"FILES\" \"v\"\n", "modsetval \"X\" \"1\"\nmodopen \"C:\\AUTOEXEC.BAT\"\n",
                            ""}) {
    FilesWorld w;
    // The Ctrl-Z at the end is the tell-tale: a rewrite would drop it, so finding it again shows
    // that the file was not written.
    w.c.write("AUTOEXEC.BAT", "PATH C:\\GAME\r\n\x1A");
    const ScriptOutcome r = w.run(std::string("modopen \"C:\\AUTOEXEC.BAT\"\n") + edits + "modclose\nquit\n");
    EXPECT_EQ(r.code, 0) << r.error;
    EXPECT_EQ(w.c.read("AUTOEXEC.BAT"), "PATH C:\\GAME\r\n\x1A") << edits;
  }
}

TEST(StartupFiles, ValuesAndProgramsThroughVariables) {
  FilesWorld w;
  w.c.write("CONFIG.SYS", "  set temp = C:\\TMP  \r\nfiles=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n");
  w.c.write("AUTOEXEC.BAT", "LH /L:1 C:\\DOS\\MOUSE.COM /Y\r\nC:\\DOS\\SMARTDRV.EXE\r\n");
  // Two files are edited one after the other while the log stays open on handle 4. The second
  // modclose at the end has no open file and must not be an error.
  const ScriptOutcome r = w.run(R"(fileopen 4 "C:\LOG.TXT"
modopen "C:\CONFIG.SYS"
modgetval "SET TEMP" "t"
modgetval "BUFFERS" "b"
filewrite 4 t + "|" + b + "|"
modsetval "FILES" "40"
modsetval top "BUFFERS" "20"
modclose
modopen "C:\AUTOEXEC.BAT"
modgetprog "MOUSE" "p1" "p2"
filewrite 4 p1 + "|" + p2
modsetprog "MOUSE" p1 p2 + " /S"
modgetprog "SMARTDRV" "p1" "p2"
filewrite 4 p1 + "|" + p2 + "|"
modsetprog bottom "SET BLASTER" "SET BLASTER" "A220 I5"
modclose
modclose
quit
)");
  EXPECT_EQ(r.code, 0) << r.error;
  // "set temp" is found in any case and loses the blanks around its value; the missing BUFFERS
  // gives an empty string. modgetprog puts the command up to the program name, LH and its switch
  // included, into p1 and the arguments into p2.
  EXPECT_EQ(w.c.read("LOG.TXT"), "C:\\TMP||\r\nLH /L:1 C:\\DOS\\MOUSE.COM|/Y\r\nC:\\DOS\\SMARTDRV.EXE||\r\n");
  // An existing key is replaced in its place, in the command's spelling; "top" puts a new one on
  // the first line. Untouched lines keep their blanks.
  EXPECT_EQ(w.c.read("CONFIG.SYS"), "BUFFERS=20\r\n  set temp = C:\\TMP  \r\nFILES=40\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n");
  EXPECT_EQ(w.c.read("AUTOEXEC.BAT"), "LH /L:1 C:\\DOS\\MOUSE.COM /Y /S\r\nC:\\DOS\\SMARTDRV.EXE\r\nSET BLASTER=A220 I5\r\n");
}

TEST(StartupFiles, LargeFilesAreKeptWhole) {
  FilesWorld w;
  std::string big;
  // Whole lines are added until the text has at least 40000 bytes, more than a signed 16-bit count
  // can hold.
  for (int i = 0; big.size() < 40000; ++i) big += "REM line " + std::to_string(i) + "\r\n";
  w.c.write("AUTOEXEC.BAT", big);
  const ScriptOutcome r = w.run("modopen \"C:\\AUTOEXEC.BAT\"\nmodsetval \"FILES\" \"40\"\nmodclose\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  // A new value without a position word goes to the end.
  EXPECT_EQ(w.c.read("AUTOEXEC.BAT"), big + "FILES=40\r\n");
}

TEST(StartupFiles, ReadOnlyFileIsNotWritten) {
  FilesWorld w;
  w.c.write("AUTOEXEC.BAT", "ECHO\r\n");
  // Set through the emulated DOS, and only after the file exists. If this fails, the rest of the
  // test would prove nothing.
  ASSERT_EQ(w.dos().set_attr("C:\\AUTOEXEC.BAT", dosattr::READ_ONLY), 0);
  const ScriptOutcome r = w.run("modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\GAME\"\nmodclose\nquit\n");
  // The refused write passes silently: the script still ends with code 0.
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("AUTOEXEC.BAT"), "ECHO\r\n");
  EXPECT_EQ(w.c.entries(), 1);
}

}  // namespace
}  // namespace dosinst::test
