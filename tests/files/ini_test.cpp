/*
 * Runs short scripts with iniread, iniwrite and inichange on the emulated PC and compares the
 * outcome byte for byte. Tests that look at values let the script write them to a log through
 * run_logged; tests that look at rewriting read the INI file back from the host folder. A new
 * FilesWorld is built for each table row, so no file or open handle carries over from one row to
 * the next. The INI file has to be in the host folder before the script starts, except where a
 * missing file is the point of the test.
 */
#include <gtest/gtest.h>

#include "files_fixture.h"

namespace dosinst::test {
namespace {

// Runs `body` with a log on handle 4 and returns the log.
std::string run_logged(FilesWorld& w, const std::string& body) {
  // The log is opened before the body runs, so a body can write to handle 4 at once but must not
  // open it again. Nothing closes the handle here: the log is complete only because the exit step
  // closes open files, and it is read after run() has returned.
  const ScriptOutcome r = w.run("fileopen 4 \"C:\\LOG.TXT\"\n" + body + "\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  return w.c.read("LOG.TXT");
}

TEST(IniRead, MatchingRules) {
  struct Case { const char* file; const char* call; const char* value; };
  // Section and key match in any case, and a path without extension finds SETUP.INI. The value
  // ends before the blanks in front of '#' or the line end but keeps its leading blanks, so "Port=
  // 220  " gives "  220". An index of 2 asks for "port(2)" and does not fall back to "Port". A
  // blank before the key or before '=' prevents the match.
  const Case cases[] = {
      {"[sound]\r\nport=220\r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\")", "220"},
      {"[Sound]\r\nPort=220   # default\r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\")", "220"},
      {"[Sound]\r\nPort=  220  \r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\")", "  220"},
      {"[Sound]\r\nPort=220\r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\", 2)", ""},
      {"[Sound]\r\nport(2)=330\r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\", 2)", "330"},
      {"[Sound]\r\n Port=220\r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\")", ""},
      {"[Sound]\r\nPort = 220\r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\")", ""},
      {"[Other]\r\nPort=1\r\n[Sound]\r\nIrq=5\r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\")", ""},
      {"[Sound]\nPort=220\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\")", "220"},
      // A key before the first header is found by the wrap-around, with the
      // in-section state of the last section carried over.
      {"Port=7\r\n[Other]\r\nA=1\r\n[Sound]\r\nX=1\r\n", "iniread(\"C:\\SETUP\", \"Sound\", \"Port\")", "7"},
  };
  for (const Case& c : cases) {
    FilesWorld w;
    w.c.write("SETUP.INI", c.file);
    // filewrite ends its line with CR LF, so an empty value shows as a bare "\r\n", which differs
    // from a log that was never written to.
    EXPECT_EQ(run_logged(w, std::string("filewrite 4 ") + c.call), std::string(c.value) + "\r\n") << c.file;
    // Reading must not normalise the file: the row with bare LF line ends has to keep them,
    // although a rewrite would turn them into CR LF.
    EXPECT_EQ(w.c.read("SETUP.INI"), c.file);
  }
}

TEST(IniRead, ValuesAreCutTo127Characters) {
  FilesWorld w;
  // The limit counts the value alone: "K=" is not part of the 127 characters.
  w.c.write("SETUP.INI", "[S]\r\nK=" + std::string(200, 'v') + "\r\n");
  EXPECT_EQ(run_logged(w, "filewrite 4 iniread(\"C:\\SETUP\", \"S\", \"K\")"), std::string(127, 'v') + "\r\n");
}

TEST(IniRead, ForwardAndReverseOrder) {
  FilesWorld w;
  w.c.write("SETUP.INI", "[A]\r\nK1=a1\r\nK2=a2\r\n[B]\r\nK1=b1\r\nK2=b2\r\nK3=b3\r\n");
  // The reads share one script, so each starts from the state the one before left. Line one goes
  // down section B, line two goes up, line three hops A, B, A. K1 and K2 exist in both sections
  // with different values, so a hit in the wrong section shows as a wrong letter: "a2b2a1" proves
  // each hop.
  const std::string log = run_logged(w, R"(filewrite 4 iniread("C:\SETUP", "B", "K1") + iniread("C:\SETUP", "B", "K2") + iniread("C:\SETUP", "B", "K3")
filewrite 4 iniread("C:\SETUP", "B", "K3") + iniread("C:\SETUP", "B", "K2") + iniread("C:\SETUP", "B", "K1")
filewrite 4 iniread("C:\SETUP", "A", "K2") + iniread("C:\SETUP", "B", "K2") + iniread("C:\SETUP", "A", "K1")
filewrite 4 iniread("C:\SETUP", "B", "K9") + "|")");
  EXPECT_EQ(log, "b1b2b3\r\nb3b2b1\r\na2b2a1\r\n|\r\n");
}

TEST(IniRead, MissingFileIsCreatedEmpty) {
  FilesWorld w;
  // The bar behind the value makes the empty result visible, and the exit code checked in
  // run_logged shows that a missing file is no error.
  EXPECT_EQ(run_logged(w, "filewrite 4 iniread(\"C:\\NEW\", \"S\", \"K\") + \"|\""), "|\r\n");
  EXPECT_EQ(w.c.read("NEW.INI"), "");
}

TEST(IniWrite, Rewrites) {
  struct Case { std::string before; std::string command; std::string after; };
  // A new value replaces the old one together with the blanks behind it, so "220   # default"
  // becomes "330# default". The key takes the command's spelling while the header keeps its own. A
  // new section gets CR LF in front: an empty line after "X=1\r\n", but only the missing line end
  // after a bare "X=1". The LF-only inichange row stays LF-only because nothing is written.
  const Case cases[] = {
      {"[Sound]\r\nPort=220   # default\r\n", "iniwrite \"C:\\SETUP\" \"Sound\" \"Port\" \"330\"",
       "[Sound]\r\nPort=330# default\r\n"},
      {"[sound]\r\nport=220\r\nIrq=5\r\n", "iniwrite \"C:\\SETUP\" \"Sound\" \"Port\" \"330\"",
       "[sound]\r\nPort=330\r\nIrq=5\r\n"},
      // A missing key goes before the next header, after the empty lines.
      {"[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n", "iniwrite \"C:\\SETUP\" \"A\" \"Z\" \"9\"",
       "[A]\r\nX=1\r\n\r\nZ=9\r\n[B]\r\nY=2\r\n"},
      {"[A]\r\nX=1\r\n", "iniwrite \"C:\\SETUP\" \"A\" \"Z\" \"9\"", "[A]\r\nX=1\r\nZ=9\r\n"},
      {"[A]\r\nX=1", "iniwrite \"C:\\SETUP\" \"A\" \"Z\" \"9\"", "[A]\r\nX=1\r\nZ=9\r\n"},
      {"[A]\r\nX=1\r\n", "iniwrite \"C:\\SETUP\" \"New\" \"Disk\" 2 \"D\"", "[A]\r\nX=1\r\n\r\n[New]\r\nDisk(2)=D\r\n"},
      {"[A]\nX=1", "iniwrite \"C:\\SETUP\" \"New\" \"K\" \"V\"", "[A]\r\nX=1\r\n[New]\r\nK=V\r\n"},
      {"", "iniwrite \"C:\\SETUP\" \"S\" \"K\" \"V\"", "\r\n[S]\r\nK=V\r\n"},
      // Text behind a Ctrl-Z is kept behind the new content.
      {"[A]\r\nX=1\r\n\x1A" "tail", "iniwrite \"C:\\SETUP\" \"A\" \"X\" \"2\"", "[A]\r\nX=2\r\n\x1A" "tail"},
      // Long lines are copied whole.
      {"[A]\r\nL=" + std::string(400, 'l') + "\r\nX=1\r\n", "iniwrite \"C:\\SETUP\" \"A\" \"X\" \"2\"",
       "[A]\r\nL=" + std::string(400, 'l') + "\r\nX=2\r\n"},
      // inichange writes only a missing or empty value.
      {"[A]\r\nX=1\r\n", "inichange \"C:\\SETUP\" \"A\" \"X\" \"2\"", "[A]\r\nX=1\r\n"},
      {"[A]\nX=1\n", "inichange \"C:\\SETUP\" \"A\" \"X\" \"2\"", "[A]\nX=1\n"},
      {"[A]\r\nX=\r\n", "inichange \"C:\\SETUP\" \"A\" \"X\" \"2\"", "[A]\r\nX=2\r\n"},
      {"[A]\r\nX=  # c\r\n", "inichange \"C:\\SETUP\" \"A\" \"X\" \"2\"", "[A]\r\nX=2# c\r\n"},
      {"[A]\r\n", "inichange \"C:\\SETUP\" \"A\" \"X\" \"2\"", "[A]\r\nX=2\r\n"},
  };
  for (const Case& c : cases) {
    FilesWorld w;
    w.c.write("SETUP.INI", c.before);
    const ScriptOutcome r = w.run(c.command + "\nquit\n");
    EXPECT_EQ(r.code, 0) << r.error;
    EXPECT_EQ(w.c.read("SETUP.INI"), c.after) << c.command << " on " << c.before;
    // Holds for the rows that change nothing as well: neither a temporary file nor a lock file may
    // stay behind.
    EXPECT_FALSE(w.c.has_leftovers());
  }
}

TEST(IniWrite, TemporaryFileLiesBesideTheIniFile) {
  FilesWorld w;
  w.d.write("CFG/APP.INI", "[A]\r\nX=1\r\n");
  // C: is current and holds the open log while the INI file lies on D:. The last command reads X
  // from the file it is about to rewrite: it gets the new "2", adds "3" and stores Y=23.
  const std::string log = run_logged(w, R"(iniwrite "D:\CFG\APP" "A" "X" "2"
filewrite 4 iniread("D:\CFG\APP", "A", "X")
iniwrite "D:\CFG\APP" "A" "Y" iniread("D:\CFG\APP", "A", "X") + "3")");
  EXPECT_EQ(log, "2\r\n");
  EXPECT_EQ(w.d.read("CFG/APP.INI"), "[A]\r\nX=2\r\nY=23\r\n");
  // One entry means that APP.INI is alone in its folder again after two rewrites.
  EXPECT_EQ(w.d.entries("CFG"), 1);
  EXPECT_FALSE(w.c.has_leftovers());
}

TEST(IniWrite, ValueIsCutTo127Characters) {
  FilesWorld w;
  const std::string v(100, 'v');
  // v + v hands 200 characters to iniwrite, of which 127 are stored. SETUP.INI does not exist
  // beforehand, so the result starts with an empty line, just as for an empty file.
  const ScriptOutcome r =
      w.run("let v = \"" + v + "\"\niniwrite \"C:\\SETUP\" \"A\" \"K\" v + v\nquit\n");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_EQ(w.c.read("SETUP.INI"), "\r\n[A]\r\nK=" + std::string(127, 'v') + "\r\n");
}

}  // namespace
}  // namespace dosinst::test
