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

// Drives the archive program through a shell and judges it by exit code, printed text and the
// files left on disk. Each test writes its input into a scratch directory of its own, so nothing
// carries over to the next one, but inside a test later commands use the archives that earlier
// ones made. Commands chained with && stop at the first failure, which then becomes the exit code
// of the whole chain.
std::string tool(const std::string& args) { return test::archive_tool() + " " + args; }

TEST(ArchiveTool, AddTestExtractRoundTrip) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  std::string files;
  for (const test::Sample& s : test::samples()) {
    test::spit(d / "in" / s.name, s.data);
    files += std::string(" ") + s.name;
  }
  // The archive goes one level above the inputs, and each name in files brings its own leading
  // space, so the list can follow T.AR directly.
  auto r = run_shell("cd " + quoted((d / "in").string()) + " && " + tool("a ../T.AR" + files));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = run_shell(tool("t " + quoted((d / "T.AR").string())));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  fs::create_directories(d / "out");
  r = run_shell(tool("x " + quoted((d / "T.AR").string()) + " " + quoted((d / "out").string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const test::Sample& s : test::samples()) EXPECT_EQ(test::slurp(d / "out" / s.name), s.data) << s.name;
}

// Equal bytes shrink and are packed, pseudo-random ones would not and are stored, and -0 stores
// even the text that A.AR holds packed.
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
    // The member name closes its row after two spaces, so a longer name that merely ends in the
    // same letters is not taken for it.
    const size_t at = l.output.find(std::string("  ") + c.member + "\n");
    ASSERT_NE(at, std::string::npos) << l.output;
    // Cuts out the row up to the first of the two spaces: with the previous newline at 10 and at =
    // 40 it takes 30 characters, 11 to 40. Without a newline before it, npos + 1 wraps to 0 and
    // the row starts the output.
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
  // On a case-sensitive file system this is a second file beside A.TXT, but it replaces the member
  // A.TXT, since the tool ignores case when it compares names.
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
  // The single quotes keep the shell from expanding the star, so the tool itself matches *one.dat,
  // without regard to case, against the stored name.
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
  // The length 20 is counted out, 10 for README.TXT, 1 for the zero byte and 9 for Kommentar;
  // without it the string would end at the zero.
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
  // XOR with a value other than zero always changes the byte. So near the end of the archive it
  // hits the member's data and not its header, and t gets as far as the CRC.
  damaged[damaged.size() - 3] = static_cast<char>(damaged[damaged.size() - 3] ^ 0x55);
  test::spit(d / "BAD.AR", damaged);
  std::string bad_sum = test::slurp(d / "GOOD.AR");
  // The second byte is the header sum; one more than the right value can never match.
  bad_sum[1] = static_cast<char>(bad_sum[1] + 1);
  test::spit(d / "SUM.AR", bad_sum);

  // Code 2 stands for a wrong command line, 1 for a command that was understood but failed on its
  // files. A.TXT is a plain file, so it fails both as the target and as the parent of one, with
  // different messages. The counts 0 and 257 sit just outside the range.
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
      {"a -j0 NEW.AR A.TXT", 2, "-j0: the thread count must be 1 to 256"},
      {"a -j257 NEW.AR A.TXT", 2, "the thread count must be 1 to 256"},
      {"a -jx NEW.AR A.TXT", 2, "the thread count must be 1 to 256"},
  });
}

// Members are encoded on several threads, each on its own: the archive is
// the same byte for byte whatever the thread count, with many members of
// every kind and with fewer members than threads.
TEST(ArchiveTool, SameArchiveForEveryThreadCount) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  std::string many, few = " SMALL.TXT BIG.TXT";
  for (int copy = 0; copy < 4; ++copy) {
    for (const test::Sample& s : test::samples()) {
      // Six letters of the sample name and the copy number: REPEATS becomes REPEAT2 in copy 2.
      // Samples need different first six letters, or they would overwrite each other.
      const std::string name = std::string(s.name).substr(0, 6) + std::to_string(copy);
      test::spit(d / name, s.data + std::string(static_cast<size_t>(copy) * 1000, static_cast<char>('a' + copy)));
      many += " " + name;
    }
  }
  test::spit(d / "SMALL.TXT", "tiny");
  test::spit(d / "BIG.TXT", test::pseudo_random(20000, 9) + std::string(300000, 'z'));
  for (const std::string& set : {many, few}) {
    std::string first;
    for (const char* threads : {"-j1", "-j2", "-j3", "-j8", "-j64"}) {
      const std::string archive = std::string("T") + threads + ".AR";
      auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("a " + std::string(threads) + " " + archive + set));
      ASSERT_EQ(r.exit_code, 0) << threads << ": " << r.output;
      const std::string bytes = test::slurp(d / archive);
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first) << threads << " differs from -j1";
      // The command a adds to an archive that exists, so a leftover from the first set would mix
      // its members into the second.
      fs::remove(d / archive);
    }
    // The added names come out in the order given.
    auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("a -j4 ORDER.AR" + set));
    std::string expected;
    // Each name runs up to the next space, or to the end when find gives npos. The 18 characters
    // of " SMALL.TXT BIG.TXT" give names starting at 1 and 11; then at is 19 and the loop ends.
    for (size_t at = 1; at < set.size();) {
      const size_t end = std::min(set.find(' ', at), set.size());
      expected += "added " + set.substr(at, end - at) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(r.output, expected);
  }
}

// Data that cannot get smaller is stored; the same bytes at the start of a
// member that compresses well do not keep the member from being packed.
TEST(ArchiveTool, IncompressibleDataIsStored) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "NOISE.BIN", test::pseudo_random(300000, 3));
  test::spit(d / "MIXED.BIN", test::pseudo_random(70000, 3) + std::string(400000, '\0'));
  auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("a A.AR NOISE.BIN MIXED.BIN") + " && " + tool("l A.AR") +
                     " && mkdir out && " + tool("x A.AR out"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The output also holds the lines of a and x. "added NOISE.BIN" has one space before the name,
  // so the two spaces pick the listing. A name not found gives an empty string, on which the
  // checks below fail.
  const auto method_of = [&](const std::string& name) {
    const size_t at = r.output.find("  " + name + "\n");  // the listing's line
    if (at == std::string::npos) return std::string();
    const size_t start = r.output.rfind('\n', at) + 1;
    return r.output.substr(start, at - start);
  };
  EXPECT_NE(method_of("NOISE.BIN").find("zjq0!"), std::string::npos) << r.output;
  EXPECT_NE(method_of("MIXED.BIN").find("zjq5!"), std::string::npos) << r.output;
  EXPECT_EQ(test::slurp(d / "out" / "NOISE.BIN"), test::slurp(d / "NOISE.BIN"));
  EXPECT_EQ(test::slurp(d / "out" / "MIXED.BIN"), test::slurp(d / "MIXED.BIN"));
}

// A file that cannot be read half-way through the members leaves the old
// archive as it was and no file beside it.
TEST(ArchiveTool, AFailedAddLeavesTheOldArchive) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "A.TXT", std::string(4000, 'a'));
  test::spit(d / "B.TXT", std::string(4000, 'b'));
  ASSERT_EQ(run_shell("cd " + quoted(d.string()) + " && " + tool("a T.AR A.TXT")).exit_code, 0);
  const std::string before = test::slurp(d / "T.AR");
  // /proc/self/mem is a regular file that no one can read from its start
  // (not even root, for whom permission bits do not count).
  auto r = run_shell("cd " + quoted(d.string()) + " && " + tool("a -j2 T.AR B.TXT /proc/self/mem"));
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("cannot read"), std::string::npos) << r.output;
  EXPECT_EQ(test::slurp(d / "T.AR"), before);
  size_t entries = 0;
  // Calling rfind with position 0 asks whether the name starts with T.AR, so a temporary file
  // named after the archive would be counted as well.
  for (const auto& e : fs::directory_iterator(d)) entries += e.path().filename().string().rfind("T.AR", 0) == 0;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace dosinst
