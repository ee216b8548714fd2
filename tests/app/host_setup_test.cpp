// From host options to the emulated PC: drives, where the program file
// sits, and the DOS environment.
#include <gtest/gtest.h>

#include "app/host_setup.h"
#include "support/headless_run.h"

namespace dosinst {
namespace {

// Parsed options are turned by set_up_host into a HostSetup: the mapped drives, the program's DOS
// path, and the current drive and folder. The tests use real temporary folders because this step,
// unlike parsing, checks that paths exist. options() reports a refused command line as a failure
// but still returns what it has, so its callers pass only lines that parse. Drive numbers count
// from A as 0. The last tests check DOS names and the DOS environment on their own.
HostOptions options(const std::vector<std::string>& argv) {
  HostOptions o;
  std::string error;
  EXPECT_TRUE(parse_host_options(argv, o, error)) << error;
  return o;
}

TEST(HostSetup, WithoutDrivesCIsTheWorkingFolderAndTheProgramIsCInstall) {
  test::TempDir cwd;
  HostSetup s;
  std::string error;
  ASSERT_TRUE(set_up_host(options({}), cwd.path(), {}, s, error)) << error;
  ASSERT_EQ(s.config.dos.drives.size(), 1u);
  EXPECT_EQ(s.config.dos.drives[0].letter, 'C');
  EXPECT_EQ(s.config.dos.drives[0].host_dir, cwd.path());
  EXPECT_EQ(s.config.dos.program_path, "C:\\INSTALL.EXE");
  EXPECT_EQ(s.current_drive, 2);
}

TEST(HostSetup, CurrentDriveIsTheFirstMappedWhenCIsMissing) {
  test::TempDir a, d;
  HostSetup s;
  std::string error;
  // D comes first on the command line, yet drive 0 is expected: "first" means the lowest letter,
  // not the first one given.
  ASSERT_TRUE(set_up_host(options({"--drive", "D=" + d.path(), "--drive", "A=" + a.path()}), "/", {}, s, error));
  EXPECT_EQ(s.current_drive, 0);
}

TEST(HostSetup, ProgramInsideAMappingGetsItsDosPath) {
  test::TempDir c;
  c.write("Games/Tools/setup.exe", "MZ");
  c.write("Games/x", "");
  HostSetup s;
  std::string error;
  ASSERT_TRUE(set_up_host(options({"--drive", "C=" + c.path(), "--program", c.path() + "/Games/Tools/setup.exe"}),
                          "/", {}, s, error))
      << error;
  // The host names are in mixed and lower case; the DOS path has every part in upper case.
  EXPECT_EQ(s.config.dos.program_path, "C:\\GAMES\\TOOLS\\SETUP.EXE");
  EXPECT_EQ(s.current_drive, 2);
  // The current folder has neither drive letter nor leading backslash.
  EXPECT_EQ(s.current_dir, "GAMES\\TOOLS");
  // The program lies inside C, so no extra drive is added for it.
  EXPECT_EQ(s.config.dos.drives.size(), 1u);
}

TEST(HostSetup, TheDeepestMappingHoldsTheProgram) {
  test::TempDir c;
  c.write("SUB/INSTALL.EXE", "MZ");
  HostSetup s;
  std::string error;
  ASSERT_TRUE(set_up_host(options({"--drive", "C=" + c.path(), "--drive", "E=" + c.path() + "/SUB", "--program",
                                   c.path() + "/SUB/INSTALL.EXE"}),
                          "/", {}, s, error));
  // C also holds the file, as C:\SUB\INSTALL.EXE, but E is mapped to the deeper folder and wins.
  EXPECT_EQ(s.config.dos.program_path, "E:\\INSTALL.EXE");
  EXPECT_EQ(s.current_drive, 4);
}

TEST(HostSetup, ProgramOutsideEveryMappingBecomesAFloppyUnderTheFirstFreeLetter) {
  test::TempDir c, elsewhere;
  elsewhere.write("INSTALL.EXE", "MZ");
  test::TempDir a;
  HostSetup s;
  std::string error;
  ASSERT_TRUE(set_up_host(options({"--drive", "C=" + c.path(), "--drive", "A=" + a.path(), "--program",
                                   elsewhere.path() + "/INSTALL.EXE"}),
                          "/", {}, s, error));
  // A and C are taken, which makes B the first free letter. Its drive is appended after the two
  // given ones, hence index 2 below.
  EXPECT_EQ(s.config.dos.program_path, "B:\\INSTALL.EXE");
  ASSERT_EQ(s.config.dos.drives.size(), 3u);
  EXPECT_EQ(s.config.dos.drives[2].letter, 'B');
  EXPECT_EQ(s.config.dos.drives[2].type, DriveType::floppy);
  // The program's drive becomes current even though C is mapped.
  EXPECT_EQ(s.current_drive, 1);
}

TEST(HostSetup, SetUpErrors) {
  test::TempDir c;
  // This file must exist, so that its row fails on the 17-character base name and not on a missing
  // file.
  c.write("long-name-program.exe", "MZ");
  struct Case {
    std::vector<std::string> argv;
    std::string message_part;
  };
  // The third row names a folder as the program and gets the same message as a missing file.
  const Case cases[] = {
      {{"--drive", "C=" + c.path() + "/missing"}, "does not exist"},
      {{"--drive", "C=" + c.path(), "--program", c.path() + "/NONE.EXE"}, "does not exist"},
      {{"--drive", "C=" + c.path(), "--program", c.path()}, "does not exist"},
      {{"--drive", "C=" + c.path(), "--program", c.path() + "/long-name-program.exe"}, "no DOS file name"},
  };
  for (const auto& k : cases) {
    HostSetup s;
    std::string error;
    SCOPED_TRACE(testing::PrintToString(k.argv));
    EXPECT_FALSE(set_up_host(options(k.argv), "/", {}, s, error));
    EXPECT_NE(error.find(k.message_part), std::string::npos) << error;
  }
}

TEST(HostSetup, DosNames) {
  // The limits are 8 characters and 3 for the extension, with at most one dot. A dot needs text on
  // both sides, so "A." and ".EXE" both fail, while lower case passes.
  const std::pair<std::string, bool> cases[] = {
      {"INSTALL.EXE", true}, {"a.b", true},       {"12345678.123", true}, {"NOEXT", true},
      {"123456789", false},  {"A.1234", false},   {"A.", false},          {".EXE", false},
      {"A B.EXE", false},    {"A.B.C", false},    {"", false},            {"~$(#).{}", true},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(is_dos_name(name), valid) << name;
}

TEST(HostSetup, DosEnvironmentTakesPathFromDospathAndAppliesSettings) {
  const Environment host = {{"HOME", "/root"}, {"PATH", "/usr/bin"}, {"DOSPATH", "C:\\DOS"}, {"temp", "x"}};
  const Environment env = dos_environment(host, {{"TEMP", "C:\\TMP"}, {"NEW", "1"}});
  // TEMP finds the host's "temp" regardless of case and replaces its value under the existing
  // spelling. PATH takes the value of DOSPATH, which itself stays, and NEW is added.
  const Environment expected = {{"HOME", "/root"}, {"DOSPATH", "C:\\DOS"}, {"temp", "C:\\TMP"},
                                {"PATH", "C:\\DOS"}, {"NEW", "1"}};
  EXPECT_EQ(env, expected);

  const Environment no_dospath = dos_environment({{"PATH", "/bin"}}, {});
  // Without DOSPATH, PATH is still present but empty; the host's own /bin is not passed on.
  EXPECT_EQ(no_dospath, (Environment{{"PATH", ""}}));
}

}  // namespace
}  // namespace dosinst
