// An installer built with the two tools: script and archive as records of
// one program file, run by dosinst --program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sample_data.h"
#include "support/headless_run.h"
#include "support/in_process_run.h"
#include "tool_runner.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::run_shell;

TEST(Installer, LinkedScriptUnpacksLinkedArchive) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  std::string files;
  for (const test::Sample& s : test::samples()) {
    test::spit(d / "src" / s.name, s.data);
    files += std::string(" ") + s.name;
  }
  test::spit(d / "SELF.SCR",
             "md \"C:\\GAME\"\nlet n& = 0\nextract \":install.AR\" \"C:\\GAME\" \"*\"\n"
             "fileopen 1 \"C:\\LOG.TXT\"\nfilewrite 1 str(n&)\nfileclose 1\nquit\n"
             ":LogExtract\nlet n& = n& + 1\nreturn\n");
  fs::create_directories(d / "C");
  const std::string exe = quoted((d / "C" / "INSTALL.EXE").string());
  auto r = run_shell("cd " + quoted((d / "src").string()) + " && " + test::archive_tool() + " a ../install.AR" + files +
                     " && " + test::records_tool() + " new " + exe + " && " + test::records_tool() + " add " + exe +
                     " SELF.SCR ../SELF.SCR --scramble && " + test::records_tool() + " add " + exe +
                     " :install.AR ../install.AR");
  ASSERT_EQ(r.exit_code, 0) << r.output;

  auto run = test::run_dosinst({"--drive", "C=" + (d / "C").string(), "--program", (d / "C" / "INSTALL.EXE").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const test::Sample& s : test::samples()) EXPECT_EQ(test::slurp(d / "C" / "GAME" / s.name), s.data) << s.name;
  EXPECT_EQ(test::slurp(d / "C" / "LOG.TXT"), std::to_string(test::samples().size()) + "\r\n");
}

TEST(Installer, ProgressWindowNamesTheLinkedArchive) {
  // A member with an unknown method is reported while its window is open,
  // so the final screen still shows the window's texts.
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "src" / "A.TXT", "abc");
  auto r = run_shell("cd " + quoted((d / "src").string()) + " && " + test::archive_tool() + " a ../X.AR A.TXT");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string archive = test::slurp(d / "X.AR");
  archive[5] = '9';  // method digit
  archive = test::relabel(archive, false);  // fixes the header sum
  test::spit(d / "X.AR", archive);
  test::spit(d / "INSTALL.SCR", "extract \":install.AR\" \"C:\\\"\nquit\n");
  const std::string exe = quoted((d / "INSTALL.EXE").string());
  r = run_shell(test::records_tool() + " new " + exe + " && " + test::records_tool() + " add " + exe + " install.AR " +
                quoted((d / "X.AR").string()));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  auto run = test::run_in_process(dir);
  EXPECT_EQ(run.exit_code, 10);
  EXPECT_EQ(run.error_line, "dosinst: C:\\INSTALL.SCR:1: UNPACK: Unknown method 57");
  EXPECT_TRUE(run.screen_has(" Entpacke Archiv "));
  EXPECT_TRUE(run.screen_has("von  :install.AR"));
  EXPECT_TRUE(run.screen_has("nach C:\\A.TXT"));
  // A member that could not be unpacked leaves no file in its place.
  EXPECT_FALSE(fs::exists(d / "A.TXT"));
}

}  // namespace
}  // namespace dosinst

namespace dosinst {
namespace {

// --check reads the program file's linked script as the start-up does and
// names it after the program file as given, with the record's own lines.
TEST(Installer, CheckNamesTheLinkedScriptOfTheProgramFile) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "SELF.SCR", "let a = 'x'\n\n\n   mgs a\nquit\n");
  const std::string exe = (d / "INSTALL.EXE").string();
  auto r = run_shell(test::records_tool() + " new " + quoted(exe) + " && " + test::records_tool() + " add " + quoted(exe) +
                     " SELF.SCR " + quoted((d / "SELF.SCR").string()) + " --scramble");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  auto run = test::run_dosinst({"--drive", "C=" + d.string(), "--program", exe, "--check"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(run.out, exe + "(:SELF.SCR):4:4: error: unknown command 'mgs'\n");
}

}  // namespace
}  // namespace dosinst
