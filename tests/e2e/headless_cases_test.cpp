// Whole runs of dosinst, headless, as a user starts them from the shell:
// script, key script and host options in; exit code, console text,
// standard error and the screen out.
#include <gtest/gtest.h>

#include <sstream>

#include "app/host_main.h"
#include "support/headless_run.h"

namespace dosinst {
namespace {

using test::RunResult;
using test::TempDir;

// Runs dosinst in-process or through the headless helpers and compares exit code, standard output,
// standard error and screen snapshots with fixed expectations. Most tests hand a script and a key
// script to run_script, or lay out their own drives and call run_dosinst. Tests of the host
// options alone call host_main with string streams. Text is looked for as a part of the output or
// of a single screen row, unless a test compares the whole output.
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Looks only at the last snapshot and at each row by itself, so a text that wraps onto a second
// row is not found.
bool screen_has(const RunResult& r, const std::string& part) {
  for (const auto& row : r.last_screen())
    if (contains(row, part)) return true;
  return false;
}

// An empty err or screen also means no check, so a row with an empty err does not demand a silent
// standard error.
struct Case {
  const char* name;
  std::string script;
  std::string keys;
  std::vector<std::string> args;
  int exit_code;
  std::string out;     // part of standard output ("" for no check)
  std::string err;     // part of standard error
  std::string screen;  // part of a row of the last snapshot
};

TEST(HeadlessRuns, Table) {
  // Scripts are in code page 437: 94h and E1h are ö and ß, expected as the UTF-8 bytes C3 B6 and
  // C3 9F. The literals are split before the "e" because the hex escape would otherwise take it as
  // one more digit.
  const Case cases[] = {
      {"quit ends with 0", "quit\n", "", {}, 0, "", "", ""},
      {"console text of echo goes to standard output as UTF-8", "echo \"Gr\x94\xE1" "e\"\nquit\n", "", {}, 0,
       "Gr\xC3\xB6\xC3\x9F" "e\n", "", "Gr\xC3\xB6\xC3\x9F" "e"},
      {"FDD of the default program", "echo FDD\nquit\n", "", {}, 0, "C:\\\n", "", ""},
      {"--env sets a DOS variable", "echo getenv(\"WHO\")\nquit\n", "", {"--env", "WHO=tester"}, 0, "tester\n", "", ""},
      {"usage on a bad installer option", "quit\n", "", {"-x"}, 0, "FEHLER: unbekannter Schalter '-x'", "", "Aufruf: INSTALL"},
      {"a fatal error shows its box and writes one line to standard error", "goto\n", "snap", {}, 20, "",
       "dosinst: C:\\INSTALL.SCR:1: Zeile 2: RUNTIME: stringval expected", ""},
      {"the box of a fatal error closes with Enter", "goto\n", "Enter", {}, 20, "", "RUNTIME", ""},
      {"keys run out while waiting: 3, the last screen is still written",
       "echowin 5 5 30 6\necho \"hallo\"\nwaitkey\nquit\n", "", {}, 3, "", "", "hallo"},
      {"a key ends the wait", "echowin 5 5 30 6\necho \"hallo\"\nwaitkey\nechooff\nquit\n", "Enter", {}, 0, "", "", ""},
      {"a click ends the wait", "echowin 5 5 30 6\nwaitkey\nquit\n", "click 1 1", {}, 0, "", "", ""},
      {"--max-steps ends a loop with 4", "while 1\nendwhile\nquit\n", "", {"--max-steps", "500"}, 4, "", "", ""},
      {"console text ends at the first wait", "echowin 5 5 30 6\nwaitkey\necho \"later\"\nquit\n", "Esc", {}, 0, "", "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = test::run_script(c.script, c.keys, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    if (!c.out.empty()) {
      EXPECT_TRUE(contains(r.out, c.out)) << r.out;
    }
    if (!c.err.empty()) {
      EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    }
    if (!c.screen.empty()) {
      EXPECT_TRUE(screen_has(r, c.screen));
    }
    // Holds for the failing rows too: a fatal error, a key script that runs out and the step limit
    // all leave at least one snapshot, each of 25 rows.
    EXPECT_FALSE(r.screens.empty());
    for (const auto& s : r.screens) EXPECT_EQ(s.size(), 25u);
  }
}

// Enter answers the waitkey between the two echoes, so "before" is written ahead of the first wait
// and "after" behind it.
TEST(HeadlessRuns, ConsoleTextAfterTheFirstWaitStaysOnTheScreen) {
  const RunResult r = test::run_script("echo \"before\"\nwaitkey\necho \"after\"\nquit\n", "Enter");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(contains(r.out, "before"));
  EXPECT_FALSE(contains(r.out, "after"));
  EXPECT_TRUE(screen_has(r, "after"));
}

// The drive is empty and no script is named, so the default C:\INSTALL.SCR is looked for. The
// message goes to standard output, and the exact comparison allows nothing else there.
TEST(HeadlessRuns, MissingScriptIsAStartUpError) {
  TempDir c;
  const RunResult r = test::run_dosinst({"--drive", "C=" + c.path()});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.out, "ERROR: Can't open file C:\\INSTALL.SCR.\n");
}

// Each snap comes before the Enter that ends the wait, so the first snapshot has "eins" without
// "zwei" and the second has "zwei". With the one written at the end that makes three.
TEST(HeadlessRuns, SnapIsWrittenAtEachSnapAndAtTheEnd) {
  const RunResult r = test::run_script("echowin 1 1 20 5\necho \"eins\"\nwaitkey\necho \"zwei\"\nwaitkey\nquit\n",
                                       "snap Enter snap Enter");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.screens.size(), 3u);
  // screen_has sees only the last snapshot; this one can be given an earlier one.
  auto has = [](const std::vector<std::string>& rows, const std::string& part) {
    for (const auto& row : rows)
      if (contains(row, part)) return true;
    return false;
  };
  EXPECT_TRUE(has(r.screens[0], "eins"));
  EXPECT_FALSE(has(r.screens[0], "zwei"));
  EXPECT_TRUE(has(r.screens[1], "zwei"));
}

TEST(HeadlessRuns, ScreenAttributesAndCursor) {
  const RunResult r = test::run_script("quit\n", "", {"--screen-attrs"});
  EXPECT_EQ(r.exit_code, 0);
  std::istringstream in(r.snapshot_text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 52u);
  std::string sevens;
  // One attribute is two hex digits, so 80 columns give a line of 160 characters.
  for (int i = 0; i < 80; ++i) sevens += "07";
  EXPECT_EQ(lines[1], sevens);  // a fresh screen: blanks in attribute 07h
  EXPECT_EQ(lines[50], "\f");
  EXPECT_EQ(lines[51].rfind("cursor ", 0), 0u) << lines[51];
  ASSERT_EQ(r.screens.size(), 1u);
  // The parsed snapshot holds the text rows only, without the attribute and cursor lines.
  EXPECT_EQ(r.screens[0].size(), 25u);
}

// No script is named on the command line: SETUP.SCR beside SETUP.EXE is the one that runs, and its
// FDD is the root of A:.
TEST(HeadlessRuns, ProgramOutsideTheDrivesIsAFloppy) {
  TempDir c, floppy;
  floppy.write("SETUP.EXE", "MZ");
  floppy.write("SETUP.SCR", "echo FDD\nquit\n");
  const RunResult r = test::run_dosinst({"--drive", "C=" + c.path(), "--program", floppy.path() + "/SETUP.EXE"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "A:\\\n");
}

// The script on C: would end with 0, so a 2 shows that the run stopped before it.
TEST(HeadlessRuns, HostSetUpErrorsEndWithTwo) {
  TempDir c;
  c.write("INSTALL.SCR", "quit\n");
  struct SetupCase {
    std::vector<std::string> args;
    std::string keys;
    std::string err;
  };
  const SetupCase cases[] = {
      {{"--drive", "C=" + c.path()}, "Enter Bogus", "key script line 1: unknown token 'Bogus'"},
      {{"--drive", "C=" + c.path(), "--no-mouse"}, "click 1 1", "--no-mouse"},
      {{"--drive", "C=" + c.path() + "/none"}, "", "does not exist"},
      {{"--drive", "C=" + c.path(), "--program", c.path() + "/MISSING.EXE"}, "", "does not exist"},
      {{"--drive", "C=" + c.path(), "--cpu", "68000"}, "", "unknown processor"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.err);
    const RunResult r = test::run_dosinst(k.args, k.keys);
    EXPECT_EQ(r.exit_code, 2);
    // rfind with position 0 can match only at the start, which makes it a test for the prefix.
    EXPECT_EQ(r.err.rfind("dosinst: ", 0), 0u) << r.err;
    EXPECT_TRUE(contains(r.err, k.err)) << r.err;
    EXPECT_TRUE(r.screens.empty());  // nothing ran
  }
}

TEST(HeadlessRuns, UnreadableKeyFileAndKeysWithoutHeadless) {
  TempDir c;
  std::ostringstream out, err;
  // host_main is called directly because the test needs to name a key file of its own, here one
  // that does not exist.
  EXPECT_EQ(host_main({"--headless", "--drive", "C=" + c.path(), "--keys", c.path() + "/none.keys"}, out, err), 2);
  EXPECT_TRUE(contains(err.str(), "--keys: cannot read")) << err.str();
  std::ostringstream out2, err2;
  // The key file is missing here as well, but the error reported is the lack of --headless. Fresh
  // streams keep the first call's text out of this check.
  EXPECT_EQ(host_main({"--drive", "C=" + c.path(), "--keys", c.path() + "/none.keys"}, out2, err2), 2);
  EXPECT_TRUE(contains(err2.str(), "--keys needs --headless")) << err2.str();
  // A record is of what a person types in the terminal.
  std::ostringstream out3, err3;
  EXPECT_EQ(host_main({"--headless", "--drive", "C=" + c.path(), "--record", c.path() + "/rec.keys"}, out3, err3), 2);
  EXPECT_TRUE(contains(err3.str(), "--record records the terminal")) << err3.str();
  // The refusal comes before the record file is created.
  EXPECT_FALSE(c.exists("rec.keys"));
}

TEST(HeadlessRuns, HelpAndVersion) {
  std::ostringstream out, err;
  EXPECT_EQ(host_main({"--help"}, out, err), 0);
  // The last three strings are not options but parts of the help on exit codes and key scripts.
  // The list is kept by hand, so a new option is checked only once it is added here.
  for (const char* option : {"--drive", "--program", "--headless", "--keys", "--screen", "--screen-attrs", "--video",
                             "--cpu", "--dos-version", "--mouse", "--no-mouse", "--env", "--max-steps", "--version",
                             "--record", "--dos-runner",
                             "Exit codes", "click COL ROW", "128+N"})
    EXPECT_TRUE(contains(out.str(), option)) << option;
  std::ostringstream vout, verr;
  EXPECT_EQ(host_main({"--version"}, vout, verr), 0);
  EXPECT_EQ(vout.str(), std::string("dosinst ") + DOSINST_VERSION + "\n");
}

}  // namespace
}  // namespace dosinst

namespace dosinst {
namespace {

// Runs the example from the source tree as a labelled floppy in A:, with an empty folder as C:.
// The script must wait once for a key: snap records that screen and Enter lets the run finish,
// which gives two snapshots with the final one.
TEST(HeadlessRuns, TheHelloExampleRunsToItsEnd) {
  test::TempDir c;
  const test::RunResult r =
      test::run_dosinst({"--drive", std::string("A=") + DOSINST_SOURCE_DIR + "/examples/hello,floppy,label=HELLO",
                         "--drive", "C=" + c.path(), "-fA:\\INSTALL.SCR"},
                        "snap Enter");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.screens.size(), 2u);
  bool done = false;
  // The closing message is looked for in the snapshot taken at the wait, not in the final one.
  for (const auto& row : r.screens[0]) done = done || row.find("Alle Schritte erledigt.") != std::string::npos;
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace dosinst
