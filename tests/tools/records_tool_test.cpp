// dosinst-records from the command line, and the system reading what it
// wrote through its own linked-record reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "platform/machine.h"
#include "sample_data.h"
#include "startup/linked_file.h"
#include "startup/run.h"
#include "support/in_process_run.h"
#include "tool_runner.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::expect_tool_answers;
using test::run_shell;

// The tests also hand this function itself to expect_tool_answers, which puts a cd in front of the
// command it returns, so bare file names in the arguments are looked up in the test's folder.
std::string tool(const std::string& args) { return test::records_tool() + " " + args; }

// Reads a record through the system's reader in pieces of `piece` bytes.
std::string read_linked(const std::string& c_dir, const std::string& name, uint16_t piece, bool& found) {
  // The folder becomes drive C: and INSTALL.EXE in it the running program, so a name that starts
  // with ':' is looked up among the records of the file the tool has just written.
  MachineConfig config;
  config.dos.drives.push_back(DriveMapping{'C', c_dir, DriveType::hard_disk, "", false});
  config.dos.program_path = "C:\\INSTALL.EXE";
  Machine m(config);
  Run run(m, command_table());
  LinkedFile f;
  linked_open(run, name, f);
  // Set before the early return, because a missing record and an empty one both give an empty
  // string and only this flag tells them apart.
  found = linked_is_open(f);
  std::string data;
  if (!found) return data;
  std::vector<char> buf(piece);
  while (data.size() < linked_length(f)) {
    // The last piece is cut to what is left: 10000 bytes in pieces of 4096 are read as 4096, 4096
    // and 1808. The result is at most `piece`, so the cast loses nothing.
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(piece, linked_length(f) - data.size()));
    int16_t got = linked_read(run, f, buf.data(), n);
    // A read that gives nothing ends the loop short of the stated length; the caller's comparison
    // then fails instead of the test hanging.
    if (got <= 0) break;
    data.append(buf.data(), static_cast<size_t>(got));
  }
  linked_close(run, &f);
  return data;
}

TEST(RecordsTool, RecordsReadBackThroughTheSystemInPiecesOfAnySize) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  const std::string script = "msg \"Hallo\"\nquit\n";
  const std::string data = test::pseudo_random(10000, 11);
  test::spit(d / "src" / "SELF.SCR", script);
  test::spit(d / "src" / "DATA.BIN", data);
  const std::string exe = quoted((d / "INSTALL.EXE").string());
  // The steps are joined with && so that the first failure stops the chain and its exit code and
  // output reach the assertion below. One name is given with a leading ':', which the listing
  // shows without it.
  auto r = run_shell(tool("new " + exe) + " && " + tool("add " + exe + " SELF.SCR " + quoted((d / "src/SELF.SCR").string()) + " --scramble") +
                     " && " + tool("add " + exe + " :TwelveChars " + quoted((d / "src/DATA.BIN").string())) + " && " +
                     tool("add " + exe + " secret.bin " + quoted((d / "src/DATA.BIN").string()) + " --scramble") + " && " +
                     tool("list " + exe));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The bare program is 512 bytes long, so the first record starts right behind it.
  EXPECT_NE(r.output.find("SELF.SCR\t" + std::to_string(script.size()) + "\tscrambled\t@512"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("TwelveChars\t10000\tplain"), std::string::npos) << r.output;

  struct Case {
    const char* name;
    const std::string* expected;
  };
  // The letter case differs from the stored names on purpose: a lookup has to ignore it. The same
  // data are expected from a plain and from a scrambled record.
  const Case cases[] = {{":self.scr", &script}, {":TWELVECHARS", &data}, {":Secret.Bin", &data}};
  for (const Case& c : cases) {
    // The pieces cut the records at many different offsets, so a result that depended on where a
    // read starts would show. 20000 is more than any record holds and still fits the int16_t that
    // linked_read returns.
    for (uint16_t piece : {1, 7, 300, 4096, 20000}) {
      bool found = false;
      EXPECT_EQ(read_linked(dir.path(), c.name, piece, found), *c.expected) << c.name << " in pieces of " << piece;
      EXPECT_TRUE(found) << c.name;
    }
  }
  // Scrambled data are not stored as they are.
  EXPECT_EQ(test::slurp(d / "INSTALL.EXE").find(data.substr(0, 64)), test::slurp(d / "INSTALL.EXE").rfind(data.substr(0, 64)));

  r = run_shell(tool("extract " + exe + " SECRET.BIN " + quoted((d / "back.bin").string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(test::slurp(d / "back.bin"), data);
}

TEST(RecordsTool, NewProgramHasNoRecordsAndIsAnMzImage) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  auto r = run_shell(tool("new " + quoted((d / "INSTALL.EXE").string())) + " && " + tool("list " + quoted((d / "INSTALL.EXE").string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string image = test::slurp(d / "INSTALL.EXE");
  ASSERT_EQ(image.size(), 512u);
  EXPECT_EQ(image.substr(0, 2), "MZ");
  EXPECT_NE(image.find("dosinst.\r\n$"), std::string::npos);
  // Starts as true so that the check below proves read_linked cleared it.
  bool found = true;
  read_linked(dir.path(), ":SELF.SCR", 100, found);
  EXPECT_FALSE(found);
}

TEST(RecordsTool, ErrorsAndExitCodes) {
  test::ScratchDir dir;
  fs::path d = dir.path();
  test::spit(d / "DATA", "data");
  test::spit(d / "NOTMZ.EXE", std::string(600, 'x'));
  ASSERT_EQ(run_shell("cd " + quoted(d.string()) + " && " + tool("new P.EXE") + " && " + tool("add P.EXE one DATA")).exit_code, 0);
  // A valid 512-byte program followed by text that is no record, so that add gets past the MZ
  // check and fails on the chain.
  std::string junk = test::slurp(d / "P.EXE").substr(0, 512) + "junk behind the program";
  test::spit(d / "JUNK.EXE", junk);

  // The cases share P.EXE with its one record. "thirteenchars" is one character over the limit,
  // ":" leaves none behind the colon, and ONE collides with "one" because case is ignored. The
  // last case shows that the record is still listed after the failed adds.
  expect_tool_answers(d.string(), tool, {
      {"--help", 0, "usage: dosinst-records"},
      {"", 2, "usage: dosinst-records"},
      {"frobnicate P.EXE", 2, "unknown command"},
      {"add P.EXE two", 2, "add needs FILE NAME SOURCE"},
      {"add P.EXE thirteenchars DATA", 1, "1 to 12 characters"},
      {"add P.EXE : DATA", 1, "1 to 12 characters"},
      {"add P.EXE ONE DATA", 1, "a record named one exists already"},
      {"add P.EXE two MISSING", 1, "MISSING: cannot read"},
      {"add NOTMZ.EXE two DATA", 1, "not an MZ program file"},
      {"add JUNK.EXE two DATA", 1, "not a record chain"},
      {"extract P.EXE nosuch", 1, "no record named nosuch"},
      {"list MISSING.EXE", 1, "cannot read"},
      {"list P.EXE", 0, "one\t4\tplain\t@512"},
  });
}

}  // namespace
}  // namespace dosinst
