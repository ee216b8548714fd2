// Program files whose records were scrambled with another writer's pair:
// dosinst finds the pair itself (or takes --scramble-key), dosinst-records
// lists, extracts, writes and replaces such records, and rm / replace
// rewrite the program file beside itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "records.h"
#include "sample_data.h"
#include "support/headless_run.h"
#include "support/in_process_run.h"
#include "tool_runner.h"

namespace dosinst {
namespace {

namespace fs = std::filesystem;
using test::run_shell;

// The same pair as 75,23 in decimal, the spelling one of the tests below uses.
const std::string FOREIGN = "0x4B,0x17";

// Has to be readable text: its pair is found from the record's own bytes, without help from the
// script.
const std::string README =
    "STERNKARTE 2.0\r\n\r\nDas Programm zeigt den Sternenhimmel\r\nan jedem Ort der Erde.\r\n";

// Needs all three records of the program file: the script itself is SELF.SCR, list shows the
// scrambled read-me, and extract unpacks the plain archive into C:\STERNE, where a test looks for
// DATA.BIN.
const std::string SCRIPT =
    "back \" STERNKARTE 2.0 - Installation\" \"dosinst\" \"\"\r\n"
    "let ziel = \"C:\\STERNE\"\r\n"
    "list \":LIESMICH.TXT\"\r\n"
    "md ziel\r\n"
    "extract \":install.AR\" ziel\r\n"
    "quit\r\n";

std::string tool(const std::string& args) { return test::records_tool() + " " + args; }

// The members are initialized in the order they are declared, and each path is built from the one
// before it, so dir has to stay first. The folder belongs to dir, so the object must outlive each
// use of its files.
struct ForeignInstaller {
  test::ScratchDir dir;
  fs::path d = dir.path();
  std::string exe = (d / "C" / "INSTALL.EXE").string();
  std::string data = test::pseudo_random(5000, 3);

  // Script, read-me and archive, the text records scrambled with `pair`.
  explicit ForeignInstaller(const std::string& script = SCRIPT, const std::string& pair = FOREIGN) {
    test::spit(d / "src" / "SELF.SCR", script);
    test::spit(d / "src" / "LIESMICH.TXT", README);
    test::spit(d / "src" / "DATA.BIN", data);
    fs::create_directories(d / "C");
    // An empty pair leaves --key out, and the tool then scrambles with its own pair.
    const std::string key = pair.empty() ? "" : " --key " + pair;
    // Run from src so that sources and archive member have bare names, while exe is a full path.
    // The order of the adds is the order in the chain: later tests expect the script at index 0,
    // the read-me at 1 and the archive at 2.
    auto r = run_shell("cd " + test::quoted((d / "src").string()) + " && " + test::archive_tool() +
                       " a ../install.AR DATA.BIN && " + tool("new " + test::quoted(exe)) + " && " +
                       tool("add " + test::quoted(exe) + " SELF.SCR SELF.SCR --scramble" + key) + " && " +
                       tool("add " + test::quoted(exe) + " LIESMICH.TXT LIESMICH.TXT --scramble" + key) + " && " +
                       tool("add " + test::quoted(exe) + " install.AR ../install.AR"));
    // EXPECT and not ASSERT, because the fatal assertions of GoogleTest return from the function
    // and cannot be used in a constructor.
    EXPECT_EQ(r.exit_code, 0) << r.output;
  }

  // The default keys take a picture of the screen while the read-me is shown, which screen_shows
  // then searches, and leave it with Esc. The extra arguments go behind the fixed ones.
  test::RunResult run(const std::vector<std::string>& extra = {}, const std::string& keys = "snap Esc") const {
    std::vector<std::string> args = {"--drive", "C=" + (d / "C").string(), "--program", exe};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::run_dosinst(args, keys);
  }
};

// Looks at each row by itself, in each recorded screen; a text broken over two rows is not found.
bool screen_shows(const test::RunResult& r, const std::string& text) {
  for (const auto& screen : r.screens)
    for (const std::string& row : screen)
      if (row.find(text) != std::string::npos) return true;
  return false;
}

TEST(ForeignPair, AnInstallerScrambledWithAnotherPairRuns) {
  ForeignInstaller inst;
  const test::RunResult r = inst.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The read-me record is recovered on its own and shown as text.
  EXPECT_TRUE(screen_shows(r, "Das Programm zeigt den Sternenhimmel")) << r.snapshot_text;
  // The archive record is plain, so this covers a program file that mixes scrambled and plain
  // records.
  EXPECT_EQ(test::slurp(inst.d / "C" / "STERNE" / "DATA.BIN"), inst.data);
}

TEST(ForeignPair, TheForcedPairIsTheOneUsed) {
  ForeignInstaller inst;
  // FOREIGN written in decimal, so both spellings of a pair are covered.
  const test::RunResult right = inst.run({"--scramble-key", "75,23"});
  EXPECT_EQ(right.exit_code, 0) << right.err;
  // Our own pair forced onto the foreign script reads garbage: no command.
  const test::RunResult wrong = inst.run({"--scramble-key", "0x6D,0x35"});
  EXPECT_NE(wrong.exit_code, 0);

  // A pair with one number missing is refused as a usage error with exit code 2, unlike a
  // well-formed but wrong pair, which fails only when the script is read.
  const test::RunResult bad = inst.run({"--scramble-key", "75"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("--scramble-key: '75' is not a pair M,A"), std::string::npos) << bad.err;
}

TEST(ForeignPair, AScriptNoPairDecidesIsReportedWithTheCandidates) {
  // Six bytes are too little text to single out one pair. The longer SCRIPT, scrambled in the same
  // way, needs no option.
  ForeignInstaller inst("quit\r\n");
  const test::RunResult r = inst.run();
  EXPECT_EQ(r.exit_code, 10);
  // The installer's own message is on standard output; the detail with the closest pairs is on
  // standard error.
  EXPECT_NE(r.out.find("ERROR: Can't read the scrambled script (no key fits)."), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("dosinst: no scrambling pair makes :SELF.SCR script text; the closest pairs: 0x"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(" (score "), std::string::npos) << r.err;
  // Given the pair, the same script runs, and checks clean.
  EXPECT_EQ(inst.run({"--scramble-key", FOREIGN}).exit_code, 0);
  const test::RunResult check = test::run_dosinst({"--check", "--drive", "C=" + (inst.d / "C").string(), "--program",
                                                   inst.exe, "--scramble-key", FOREIGN});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

TEST(ForeignPair, OurOwnPairNeedsNoSearchAndNoOption) {
  // The empty pair makes the constructor leave out --key.
  ForeignInstaller inst(SCRIPT, "");
  const test::RunResult r = inst.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_shows(r, "Das Programm zeigt den Sternenhimmel"));
}

TEST(RecordsToolPairs, ListAndExtractUseTheRecoveredPair) {
  ForeignInstaller inst;
  const std::string exe = test::quoted(inst.exe);
  auto r = run_shell(tool("list " + exe));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // "(recovered)" says that the pair was found from the record's own bytes; a record that borrows
  // it is marked "(the script's)" instead, as the next test shows.
  EXPECT_NE(r.output.find("SELF.SCR\t" + std::to_string(SCRIPT.size()) + "\tscrambled\t@512\tpair 0x4B,0x17 (recovered)"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("LIESMICH.TXT\t" + std::to_string(README.size()) + "\tscrambled"), std::string::npos);
  // Joins the end of the read-me's line to the start of the next one, which ties this pair to
  // LIESMICH.TXT and not to the script.
  EXPECT_NE(r.output.find("pair 0x4B,0x17 (recovered)\n" "install.AR"), std::string::npos) << r.output;

  r = run_shell(tool("extract " + exe + " LIESMICH.TXT " + test::quoted((inst.d / "back.txt").string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("(pair 0x4B,0x17 (recovered))"), std::string::npos) << r.output;
  EXPECT_EQ(test::slurp(inst.d / "back.txt"), README);

  // A given pair is used as it is, right or wrong.
  r = run_shell(tool("extract " + exe + " SELF.SCR " + test::quoted((inst.d / "own.scr").string()) + " --key 0x6D,0x35"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // apply serves for both directions. The first call makes the bytes as they are stored in the
  // program file, the second undoes them with the wrong pair, as extract does with --key
  // 0x6D,0x35.
  std::string expected = SCRIPT;
  scramble::apply(scramble::KeyPair{0x4B, 0x17}, expected);
  scramble::apply(scramble::own_pair(), expected);
  EXPECT_EQ(test::slurp(inst.d / "own.scr"), expected);
}

TEST(RecordsToolPairs, AScrambledBinaryRecordTakesTheScriptsPair) {
  ForeignInstaller inst;
  const std::string exe = test::quoted(inst.exe);
  // Random bytes have no text from which a pair could be told, so list and extract, run without
  // --key, have to take the pair found for the script.
  const std::string bin = test::pseudo_random(3000, 9);
  test::spit(inst.d / "BIN.DAT", bin);
  auto r = run_shell(tool("add " + exe + " BIN.DAT " + test::quoted((inst.d / "BIN.DAT").string()) + " --scramble --key " +
                          FOREIGN) + " && " + tool("list " + exe) + " && " +
                     tool("extract " + exe + " BIN.DAT " + test::quoted((inst.d / "back.dat").string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("BIN.DAT\t3000\tscrambled"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("pair 0x4B,0x17 (the script's)"), std::string::npos) << r.output;
  EXPECT_EQ(test::slurp(inst.d / "back.dat"), bin);
}

TEST(RecordsToolPairs, ReplaceKeepsPlaceAndPairAndRemoveMovesTheRestUp) {
  ForeignInstaller inst;
  const std::string exe = test::quoted(inst.exe);
  // 34 bytes in place of the 80 of README, so the archive behind it has to move.
  const std::string text2 = "STERNKARTE 2.1\r\n\r\nNeu: der Mond.\r\n";
  test::spit(inst.d / "NEU.TXT", text2);
  struct stat before {};
  ASSERT_EQ(stat(inst.exe.c_str(), &before), 0);

  // The name is given in lower case, but the record keeps its stored spelling. No key is given
  // either: the pair is the one the old record had.
  auto r = run_shell(tool("replace " + exe + " liesmich.txt " + test::quoted((inst.d / "NEU.TXT").string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("replaced LIESMICH.TXT (" + std::to_string(text2.size()) + " bytes, scrambled with 0x4B,0x17)"),
            std::string::npos)
      << r.output;
  struct stat after {};
  ASSERT_EQ(stat(inst.exe.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
  for (const auto& e : fs::directory_iterator(inst.d / "C"))  // nothing left beside it
    EXPECT_EQ(e.path().filename().string().find("INSTALL.EXE."), std::string::npos) << e.path();

  // Reads the chain through the library functions on the file's bytes, so position, flag and data
  // are checked apart from what the tool prints.
  const std::string image = test::slurp(inst.exe);
  std::vector<tools::RecordInfo> records;
  std::string error;
  ASSERT_TRUE(tools::read_records(image, records, error)) << error;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].name, "LIESMICH.TXT");  // its place in the chain
  EXPECT_TRUE(records[1].scrambled);
  EXPECT_EQ(tools::record_data(image, records[1], scramble::KeyPair{0x4B, 0x17}), text2);
  EXPECT_EQ(records[2].name, "install.AR");

  // The installer still runs and shows the new text.
  const test::RunResult run = inst.run();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(screen_shows(run, "Neu: der Mond."));

  r = run_shell(tool("rm " + exe + " LIESMICH.TXT") + " && " + tool("list " + exe));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.rfind("LIESMICH"), r.output.find("LIESMICH")) << r.output;  // only in "removed ..."
  // Emptied so that the count of 2 below holds whether or not read_records clears the vector.
  records.clear();
  const std::string smaller = test::slurp(inst.exe);
  ASSERT_TRUE(tools::read_records(smaller, records, error)) << error;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].name, "install.AR");
  // A record takes 27 bytes besides its data and the next one follows without a gap: 100 bytes of
  // data in a record at 512 would put the next at 639.
  EXPECT_EQ(records[1].offset, records[0].offset + 27 + records[0].length);
  EXPECT_EQ(tools::record_data(smaller, records[1]), test::slurp(inst.d / "install.AR"));
}

TEST(RecordsToolPairs, ErrorsAndExitCodes) {
  ForeignInstaller inst;
  const std::string d = (inst.d / "C").string();
  // The cases run in the folder C, so their sources are put there beside INSTALL.EXE.
  test::spit(inst.d / "C" / "X.AR", test::slurp(inst.d / "install.AR"));
  test::spit(inst.d / "C" / "T.TXT", README);
  const std::string before = test::slurp(inst.exe);
  // Exit code 2 stands for a wrong command line, 1 for a command that was understood but could not
  // be done. In '1,300' the second number does not fit in a byte.
  test::expect_tool_answers(d, tool, {
      {"add INSTALL.EXE ARC X.AR --scramble", 1, "X.AR is an archive"},
      {"replace INSTALL.EXE LIESMICH.TXT X.AR", 1, "X.AR is an archive and LIESMICH.TXT is scrambled"},
      {"add INSTALL.EXE T T.TXT --key 1,2", 2, "--key goes with --scramble"},
      {"add INSTALL.EXE T T.TXT --scramble --key 1,300", 2, "--key: '1,300' is not a pair"},
      {"add INSTALL.EXE T T.TXT --scramble --key", 2, "--key needs a pair"},
      {"list INSTALL.EXE --key x", 2, "is not a pair"},
      {"rm INSTALL.EXE nosuch", 1, "no record named nosuch"},
      {"rm INSTALL.EXE", 2, "rm needs FILE NAME"},
      {"replace INSTALL.EXE nosuch T.TXT", 1, "no record named nosuch"},
      {"replace INSTALL.EXE SELF.SCR MISSING", 1, "MISSING: cannot read"},
      {"replace INSTALL.EXE SELF.SCR", 2, "replace needs FILE NAME SOURCE"},
  });
  // Compared here because the cases that follow do change the file, and build on each other: the
  // list finds the pair 0x00,0x35 only because T was added just before.
  EXPECT_EQ(test::slurp(inst.exe), before);  // no failure changed the program file

  // An archive goes in plain, and a text scrambled with a given pair.
  test::expect_tool_answers(d, tool, {
      {"add INSTALL.EXE ARC X.AR", 0, "added ARC"},
      {"add INSTALL.EXE T T.TXT --scramble --key 0,0x35", 0, "scrambled with 0x00,0x35"},
      {"list INSTALL.EXE", 0, "pair 0x00,0x35 (recovered)"},
  });
}

}  // namespace
}  // namespace dosinst
