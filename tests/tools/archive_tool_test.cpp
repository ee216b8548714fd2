// dosinst-archive from the command line: adding, listing, testing and
// extracting, its errors and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/archive_builder.h"
#include "sample_data.h"
#include "support/in_process_run.h"
#include "tool_runner.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::expect_tool_answers;
using test::run_shell;

std::string tool(const std::string& args) { return test::archive_tool() + " " + args; }

TEST(ArchiveTool, AddTestExtractRoundTrip) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  std::string files;
  for (const test::Sample& s : test::samples()) {
    test::spit(d / "in" / s.name, s.data);
    files += std::string(" ") + s.name;
  }
  auto r = run_shell("cd " + quoted((d / "in").string()) + " && " + tool("a ../T.AR" + files));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = run_shell(tool("t " + quoted((d / "T.AR").string())));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  fs::create_directories(d / "out");
  r = run_shell(tool("x " + quoted((d / "T.AR").string()) + " " + quoted((d / "out").string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const test::Sample& s : test::samples()) EXPECT_EQ(test::slurp(d / "out" / s.name), s.data) << s.name;
}

TEST(ArchiveTool, StoresWithMinus0AndWhenCompressingDoesNotHelp) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "TEXT.TXT", std::string(5000, 'a'));
  test::spit(d / "NOISE.BIN", test::pseudo_random(5000, 5));
  auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("a A.AR TEXT.TXT NOISE.BIN && ") + tool("a -0 B.AR TEXT.TXT"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  struct Case {
    const char* archive;
    const char* member;
    const char* method;
  };
  const Case cases[] = {{"A.AR", "TEXT.TXT", "zjq5!"}, {"A.AR", "NOISE.BIN", "zjq0!"}, {"B.AR", "TEXT.TXT", "zjq0!"}};
  for (const Case& c : cases) {
    auto l = run_shell("cd " + quoted(d.string()) + " && " + tool(std::string("l ") + c.archive));
    ASSERT_EQ(l.exit_code, 0) << l.output;
    const size_t at = l.output.find(std::string("  ") + c.member + "\n");
    ASSERT_NE(at, std::string::npos) << l.output;
    const std::string line = l.output.substr(l.output.rfind('\n', at) + 1, at - l.output.rfind('\n', at));
    EXPECT_NE(line.find(c.method), std::string::npos) << c.archive << ": " << line;
  }
  // Stored members keep their bytes: an extraction gives the noise back.
  r = run_shell("cd " + quoted(d.string()) + " && mkdir out && " + tool("x A.AR out"));
  EXPECT_EQ(test::slurp(d / "out" / "NOISE.BIN"), test::pseudo_random(5000, 5));
}

TEST(ArchiveTool, AddingAgainReplacesTheMemberOfThatName) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "A.TXT", "first");
  test::spit(d / "B.TXT", "other");
  auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("a T.AR A.TXT B.TXT"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  test::spit(d / "a.txt", "second version");
  r = run_shell("cd " + quoted(d.string()) + " && " + tool("a T.AR a.txt") + " && mkdir out && " + tool("x T.AR out") +
                " && " + tool("l T.AR"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(test::slurp(d / "out" / "a.txt"), "second version");
  EXPECT_EQ(test::slurp(d / "out" / "B.TXT"), "other");
  EXPECT_FALSE(fs::exists(d / "out" / "A.TXT"));
  EXPECT_NE(r.output.find("2 member(s)"), std::string::npos) << r.output;
}

TEST(ArchiveTool, ExtractsByPatternIntoTheTargetOnly) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "sub" / "ONE.DAT", "1");
  test::spit(d / "TWO.TXT", "2");
  auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("a T.AR sub/ONE.DAT TWO.TXT") + " && mkdir out && " +
                     tool("x T.AR out '*one.dat'") + " && " + tool("l T.AR"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("sub\\ONE.DAT"), std::string::npos) << "stored with a backslash: " << r.output;
  EXPECT_EQ(test::slurp(d / "out" / "ONE.DAT"), "1");
  EXPECT_FALSE(fs::exists(d / "out" / "TWO.TXT"));
}

// x makes a missing target folder and its parents, as unzip -d does.
TEST(ArchiveTool, ExtractsIntoAFolderItMakes) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "A.TXT", "inhalt");
  auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("a GOOD.AR A.TXT") + " && " + tool("x GOOD.AR NEW/DEEP"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(test::slurp(d / "NEW" / "DEEP" / "A.TXT"), "inhalt");
}

// A name field whose text ends at a zero byte (a comment behind it), and
// one that holds no file name: the member is named by its number.
TEST(ArchiveTool, NamesEndAtAZeroByteAndNamelessMembersAreCounted) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "A.AR", test::archive_of({test::stored(std::string("README.TXT\0Kommentar", 20), "text"),
                                           test::stored("SUB\\", "x")}));
  auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("l A.AR"));
  EXPECT_NE(r.output.find("  README.TXT\n"), std::string::npos) << r.output;
  r = run_shell("cd " + quoted(d.string()) + " && " + tool("x A.AR OUT"));
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(test::slurp(d / "OUT" / "README.TXT"), "text");
  EXPECT_NE(r.output.find("member 2 has no file name (stored as 'SUB\\')"), std::string::npos) << r.output;
}

TEST(ArchiveTool, ErrorsAndExitCodes) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "A.TXT", std::string(3000, 'q'));
  ASSERT_EQ(run_shell("cd " + quoted(d.string()) + " && " + tool("a GOOD.AR A.TXT")).exit_code, 0);
  std::string damaged = test::slurp(d / "GOOD.AR");
  damaged[damaged.size() - 3] = static_cast<char>(damaged[damaged.size() - 3] ^ 0x55);
  test::spit(d / "BAD.AR", damaged);
  std::string bad_sum = test::slurp(d / "GOOD.AR");
  bad_sum[1] = static_cast<char>(bad_sum[1] + 1);
  test::spit(d / "SUM.AR", bad_sum);

  expect_tool_answers(d.string(), tool, {
      {"--help", 0, "usage: dosinst-archive"},
      {"", 2, "usage: dosinst-archive"},
      {"q GOOD.AR", 2, "unknown command"},
      {"a GOOD.AR", 2, "at least one file"},
      {"a NEW.AR MISSING.TXT", 1, "MISSING.TXT: not a file"},
      {"l MISSING.AR", 1, "MISSING.AR: cannot read"},
      {"t BAD.AR", 1, "A.TXT: CRC error"},
      {"t SUM.AR", 1, "header sum error"},
      {"x GOOD.AR A.TXT", 1, "A.TXT: exists and is not a directory"},
      {"x GOOD.AR A.TXT/SUB", 1, "A.TXT/SUB: cannot create the directory"},
      {"t GOOD.AR", 0, "A.TXT: OK"},
  });
}

}  // namespace
}  // namespace dosinst
