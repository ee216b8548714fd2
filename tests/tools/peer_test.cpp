// Against the published archivers: what jlha compresses our extract command
// unpacks, and what dosinst-archive compresses lhasa unpacks, byte for
// byte. The method identifiers are relabelled between the two spellings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sample_data.h"
#include "support/in_process_run.h"
#include "tool_runner.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::run_shell;

// Moves the samples through one archiver and out through the other, once in each direction, and
// compares the files. Only relabel stands between the two programs, not import or export, so a
// failure points at the packed data or the headers themselves. Its second argument gives the
// direction: true for what lhasa is to read, false for what the extract command is to read.
TEST(Peers, LhasaExtractsWhatDosinstArchiveMade) {
  ASSERT_TRUE(test::peer_present("lhasa")) << "lhasa is missing: install the lhasa package";
  test::ScratchDir dir;
  fs::path d = dir.path();
  std::string files;
  for (const test::Sample& s : test::samples()) {
    test::spit(d / "in" / s.name, s.data);
    files += std::string(" ") + s.name;
  }
  auto r = run_shell("cd " + quoted((d / "in").string()) + " && " + test::archive_tool() + " a ../OURS.AR" + files);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  test::spit(d / "ours.lzh", test::relabel(test::slurp(d / "OURS.AR"), true));
  fs::create_directories(d / "out");
  // After unpacking, t has lhasa check the archive once more, and && makes either failure fail the
  // step.
  r = run_shell("cd " + quoted((d / "out").string()) + " && lhasa xqf ../ours.lzh && lhasa t ../ours.lzh");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const test::Sample& s : test::samples()) {
    fs::path p = d / "out" / s.name;
    // lhasa writes all-capital names in lower case, so a sample missing under its own name is
    // looked up that way.
    if (!fs::exists(p)) {
      std::string lower = s.name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      p = d / "out" / lower;
    }
    EXPECT_EQ(test::slurp(p), s.data) << s.name;
  }
}

TEST(Peers, ExtractUnpacksWhatJlhaMade) {
  ASSERT_TRUE(test::peer_present("jlha")) << "jlha is missing: install the jlha-utils package";
  test::ScratchDir dir;
  fs::path d = dir.path();
  std::string files;
  for (const test::Sample& s : test::samples()) {
    test::spit(d / "in" / s.name, s.data);
    files += std::string(" ") + s.name;
  }
  auto r = run_shell("cd " + quoted((d / "in").string()) + " && jlha c1o5q ../peer.lzh" + files);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  test::spit(d / "PEER.AR", test::relabel(test::slurp(d / "peer.lzh"), false));
  // The script has no md line, so the target folder is made here before it runs.
  fs::create_directories(d / "OUT");
  test::spit(d / "INSTALL.SCR", "let ExEcho& = 0\nextract \"PEER.AR\" \"C:\\OUT\" \"*\"\nquit\n");
  auto run = test::run_in_process(dir);
  ASSERT_EQ(run.exit_code, 0) << run.error_line;
  for (const test::Sample& s : test::samples()) EXPECT_EQ(test::slurp(d / "OUT" / s.name), s.data) << s.name;
}

}  // namespace
}  // namespace dosinst
