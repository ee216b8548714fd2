// --log FILE: one line per change a run makes on the emulated drives and
// per program it runs, exactly those and in their order.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/change_log.h"
#include "demo_fixture.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::TempDir;

// Runs scripts against a prepared C: drive with `--log` and compares the written log, line by line
// and in order, with lines put together by line() and host(). LogDrive supplies the drive and the
// common arguments, and each test keeps its log in a second temporary directory, away from the
// drive being changed. One test does the same with the demo installer. The last two need no run:
// they format single DosChange values or feed them to a ChangeLog that writes into a string.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Only the directory itself is made canonical, which resolves symbolic links on the way to it. The
// relative part is simply appended, because many of the logged files are deleted or renamed by the
// time the expectation is built, and fs::canonical fails on a path that does not exist.
std::string host(const TempDir& dir, const std::string& relative) {
  return (fs::canonical(dir.path()) / relative).string();
}

// Fields are separated by tabs, and an empty `more` leaves out its tab as well. `more` may hold
// several fields with tabs of its own, as in "exit code 7\t-x eins".
std::string line(const std::string& kind, const std::string& dos, const std::string& host_path,
                 const std::string& more = "") {
  return kind + "\t" + dos + "\t" + host_path + (more.empty() ? "" : "\t" + more);
}

// A C: drive with files to change and a program to run.
struct LogDrive {
  TempDir c;
  // These files are put in place on the host before the run starts, so none of them may show up in
  // the log as created.
  LogDrive() {
    c.write("ALT.TXT", "alter Inhalt\r\n");
    c.write("LESEN.TXT", "nur lesen\r\n");
    c.write("SPIEL.INI", "[Grafik]\r\nModus=CGA\r\n");
    c.write("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    c.write("CONFIG.SYS", "FILES=30\r\n");
    c.write("WEG/DATEN.DAT", "x");
    c.mkdir("LEER");
    // The tool writes TOOL.OUT by itself, and no log line is expected for that file: a program
    // appears as one "ran" line, whatever it does to the drive.
    const std::string tool = c.write("TOOL", "#!/bin/sh\necho hallo > TOOL.OUT\nexit 7\n");
    // The host starts the tool as a shell script, which needs the execute permission that a
    // freshly written file normally lacks.
    fs::permissions(tool, fs::perms::owner_all);
  }
  RunResult run(const std::string& script, const std::string& log) const {
    return test::run_script(script, "", {"--log", log, "--allow-host-programs"}, &c);
  }
};

// What is missing from the expected list matters as much as what is in it. LESEN.TXT is only read
// and CONFIG.SYS is opened and closed without an edit, so neither gets a line for that. Opening
// and writing a file gives one line, "created" for the new A.TXT and "written" for ALT.TXT, which
// existed. deltree is logged step by step: attributes cleared, file deleted, directory removed.
TEST(ChangeLog, ListsExactlyTheChangesOfAScript) {
  LogDrive d;
  TempDir out;
  const std::string log = out.path() + "/changes.log";
  const RunResult r = d.run(
      "md \"C:\\NEU\"\n"
      "fileopen 1 \"C:\\NEU\\A.TXT\"\nfilewrite 1 \"eins\"\nfileclose 1\n"
      "fileopen 2 \"C:\\ALT.TXT\"\nfilewrite 2 \"neu\"\nfileclose 2\n"
      "fileopen 3 \"C:\\LESEN.TXT\"\nlet x = fileread(3)\nfileclose 3\n"
      "ren \"C:\\NEU\\A.TXT\" \"C:\\NEU\\B.TXT\"\n"
      "let ExEcho& = 0\ncopy \"C:\\LESEN.TXT\" \"C:\\NEU\\KOPIE.TXT\"\n"
      "del \"C:\\NEU\\B.TXT\"\n"
      "iniwrite \"C:\\SPIEL\" \"Grafik\" \"Modus\" \"VGA\"\n"
      "modopen \"C:\\AUTOEXEC.BAT\"\nmodpath \"C:\\NEU\"\nmodclose\n"
      "modopen \"C:\\CONFIG.SYS\"\nmodclose\n"
      "rd \"C:\\LEER\"\n"
      "deltree \"C:\\WEG\"\n"
      "execquiet \"C:\\TOOL\" \"-x eins\"\n"
      "quit\n",
      log);
  // The tool's exit code 7 belongs in its log line only; the run itself still has to end with 0.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const TempDir& c = d.c;
  const std::vector<std::string> expected = {
      line("mkdir", "C:\\NEU", host(c, "NEU")),
      line("created", "C:\\NEU\\A.TXT", host(c, "NEU/A.TXT")),
      line("written", "C:\\ALT.TXT", host(c, "ALT.TXT")),
      line("renamed", "C:\\NEU\\A.TXT -> C:\\NEU\\B.TXT", host(c, "NEU/A.TXT") + " -> " + host(c, "NEU/B.TXT")),
      line("created", "C:\\NEU\\KOPIE.TXT", host(c, "NEU/KOPIE.TXT")),
      line("deleted", "C:\\NEU\\B.TXT", host(c, "NEU/B.TXT")),
      line("edited", "C:\\SPIEL.INI", host(c, "SPIEL.INI")),
      line("edited", "C:\\AUTOEXEC.BAT", host(c, "AUTOEXEC.BAT")),
      line("rmdir", "C:\\LEER", host(c, "LEER")),
      line("attributes", "C:\\WEG\\DATEN.DAT", host(c, "WEG/DATEN.DAT"), "----"),
      line("deleted", "C:\\WEG\\DATEN.DAT", host(c, "WEG/DATEN.DAT")),
      line("rmdir", "C:\\WEG", host(c, "WEG")),
      line("ran", "C:\\TOOL", host(c, "TOOL"), "exit code 7\t-x eins"),
  };
  EXPECT_EQ(lines_of(test::file_bytes(log)), expected);
}

// A file counts as created even if nothing is written to it, as LEER.TXT shows. START.BAT gets a
// single line although a value is set in it, whereas the INI file gets two.
TEST(ChangeLog, AFileMadeByTheRunIsCreatedAndAMissingIniToo) {
  LogDrive d;
  TempDir out;
  const std::string log = out.path() + "/changes.log";
  const RunResult r = d.run(
      "iniwrite \"C:\\NEU\" \"A\" \"b\" \"1\"\n"
      "modopen \"C:\\START.BAT\"\nmodsetval \"X\" \"1\"\nmodclose\n"
      "fileopen 0 \"C:\\LEER.TXT\"\nfileclose 0\n"
      "quit\n",
      log);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const TempDir& c = d.c;
  // The INI file is created empty when it is first held, then rewritten.
  const std::vector<std::string> expected = {
      line("created", "C:\\NEU.INI", host(c, "NEU.INI")),
      line("edited", "C:\\NEU.INI", host(c, "NEU.INI")),
      line("created", "C:\\START.BAT", host(c, "START.BAT")),
      line("created", "C:\\LEER.TXT", host(c, "LEER.TXT")),
  };
  EXPECT_EQ(lines_of(test::file_bytes(log)), expected);
}

TEST(ChangeLog, ARunWithoutChangesWritesAnEmptyLog) {
  LogDrive d;
  TempDir out;
  const std::string log = out.path() + "/changes.log";
  const RunResult r = d.run("let a& = len(fileread(9))\nquit\n", log);
  // Reading an unopened handle is fatal; nothing was changed before.
  EXPECT_EQ(r.exit_code, 20);
  // file_bytes() returns an empty string for a missing file too, so only this check proves that
  // the log was really created.
  EXPECT_TRUE(fs::exists(log));
  EXPECT_EQ(test::file_bytes(log), "");
}

// The script itself is harmless, so exit code 2 can come only from the log path, whose folder does
// not exist.
TEST(ChangeLog, AnUnwritableLogIsASetUpError) {
  LogDrive d;
  const RunResult r = d.run("quit\n", "/nonexistent-folder/changes.log");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--log: cannot write '/nonexistent-folder/changes.log'"), std::string::npos) << r.err;
}

// The demo installer's own log: the directory, the three members, the
// edited AUTOEXEC.BAT and the start batch file, nothing else.
TEST(ChangeLog, TheDemoInstallerLogsItsInstallation) {
  test::DemoDrives d;
  TempDir out;
  const std::string log = out.path() + "/demo.log";
  const RunResult r = d.run("Enter Enter Enter Tab Enter Esc Enter", {"--log", log});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const TempDir& c = d.disk;
  std::vector<std::string> expected = {line("mkdir", "C:\\STERNE", host(c, "STERNE"))};
  // The payload list is in archive order, which is also the order in which the members are
  // unpacked and logged.
  for (const std::string& name : test::demo_payload())
    expected.push_back(line("created", "C:\\STERNE\\" + name, host(c, "STERNE/" + name)));
  expected.push_back(line("edited", "C:\\AUTOEXEC.BAT", host(c, "AUTOEXEC.BAT")));
  expected.push_back(line("created", "C:\\STERNE\\START.BAT", host(c, "STERNE/START.BAT")));
  EXPECT_EQ(lines_of(test::file_bytes(log)), expected);
}

// The lines themselves: code page 437 names shown in UTF-8, attributes as
// letters, a program without arguments.
TEST(ChangeLog, LineForms) {
  struct Case {
    DosChange change;
    std::string expected;
  };
  DosChange umlaut;
  umlaut.kind = DosChange::Kind::created;
  // Byte 9A is the capital U umlaut in code page 437. The DOS path carries that byte and the host
  // path the UTF-8 pair C3 9C; in the finished line both must read the same.
  umlaut.dos_path = "C:\\M\x9ALLER.TXT";
  umlaut.host_path = "/h/M\xC3\x9CLLER.TXT";
  DosChange attrs;
  attrs.kind = DosChange::Kind::attributes;
  attrs.dos_path = "C:\\X";
  attrs.host_path = "/h/X";
  // The letters come out in the fixed order RHSA. With no attribute set the field reads "----", as
  // the deltree line further up shows.
  attrs.attr = dosattr::READ_ONLY | dosattr::HIDDEN | dosattr::SYSTEM | dosattr::ARCHIVE;
  DosChange ran;
  ran.kind = DosChange::Kind::ran;
  ran.dos_path = "C:\\P.EXE";
  ran.host_path = "/h/P.EXE";
  // Zero is still written out as "exit code 0", but without arguments there is no further field
  // and no trailing tab.
  ran.exit_code = 0;
  DosChange moved;
  moved.kind = DosChange::Kind::renamed;
  moved.dos_path = "C:\\A";
  moved.host_path = "/h/A";
  moved.to_dos_path = "C:\\B";
  moved.to_host_path = "/h/B";
  const Case cases[] = {
      {umlaut, "created\tC:\\M\xC3\x9CLLER.TXT\t/h/M\xC3\x9CLLER.TXT"},
      {attrs, "attributes\tC:\\X\t/h/X\tRHSA"},
      {ran, "ran\tC:\\P.EXE\t/h/P.EXE\texit code 0"},
      {moved, "renamed\tC:\\A -> C:\\B\t/h/A -> /h/B"},
  };
  for (const Case& c : cases) EXPECT_EQ(change_log_line(c.change), c.expected);
}

// A replacement that does not follow the temporary file's own creation
// keeps both sides in the log.
TEST(ChangeLog, AReplacementWithoutItsTemporaryFileIsShownAsIs) {
  std::ostringstream out;
  {
    // The inner block ends the log's life before the text is compared, so anything it writes on
    // destruction is included.
    ChangeLog log(out);
    DosChange made;
    made.kind = DosChange::Kind::created;
    made.dos_path = "C:\\T.TMP";
    made.host_path = "/h/T.TMP";
    log.record(made);
    // The directory comes between the creation of T.TMP and its replacement, so the two records
    // are not neighbours and each must keep its own line.
    DosChange dir;
    dir.kind = DosChange::Kind::made_dir;
    dir.dos_path = "C:\\D";
    dir.host_path = "/h/D";
    log.record(dir);
    DosChange put;
    put.kind = DosChange::Kind::replaced;
    put.dos_path = "C:\\T.TMP";
    put.host_path = "/h/T.TMP";
    put.to_dos_path = "C:\\X.INI";
    put.to_host_path = "/h/X.INI";
    put.target_existed = true;
    log.record(put);
  }
  EXPECT_EQ(out.str(),
            "created\tC:\\T.TMP\t/h/T.TMP\nmkdir\tC:\\D\t/h/D\n"
            "replaced\tC:\\T.TMP -> C:\\X.INI\t/h/T.TMP -> /h/X.INI\n");
}

}  // namespace
}  // namespace dosinst
