// The exec commands with small host programs (sh scripts written by the
// tests into drive C:), run headless end to end.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/screen_text.h"
#include "support/headless_run.h"

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;

// A drive C: holding executable sh scripts.
class ProgramDrive {
 public:
  void program(const std::string& name, const std::string& body) {
    const std::string path = dir_.write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  }
  RunResult run(const std::string& script, const std::string& keys = "",
                const std::vector<std::string>& host_options = {}) const {
    return run_script(script, keys, host_options, &dir_);
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

const std::string BACK = "back \"Installation\" \"V1\" \"Unten\"\n";

std::string fill_row() {
  std::string fill;
  for (int i = 0; i < 80; ++i) fill += "░";
  return fill;
}

TEST(Exec, ReturnCodeOfNormalEndAndSignals) {
  struct Case {
    const char* body;
    const char* shown;
  };
  const Case cases[] = {
      {"exit 3", "rc=3"},
      {"exit 0", "rc=0"},
      {"exit 300", "rc=44"},          // the low byte of the exit status
      {"kill -INT $$", "rc=256"},     // ended by an interrupt: high byte 1
      {"kill -TERM $$", "rc=512"},    // any other signal: high byte 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ProgramDrive d;
    d.program("PROG", c.body);
    for (const char* command : {"exec", "execp", "execwin 10 5 20 5", "execquiet"}) {
      SCOPED_TRACE(command);
      const RunResult r = d.run(std::string(command) + " \"PROG\"\necho \"rc=\" + str(retcode&)\nquit\n", "Enter");
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(screen_contains(r.last_screen(), c.shown));
    }
  }
}

TEST(Exec, ProgramFoundWithExtensionsAndArgumentsSplit) {
  ProgramDrive d;
  d.program("ARGS.EXE", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo");
  // A single-quoted literal may hold double quotes.
  const RunResult r = d.run("execp \"args\" 'eins  \"zwei drei\" vier \"\" x\"y z\"'\nquit\n", "snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(row_of(r.screens.front(), 1), "[eins][zwei drei][vier][][xy z]");
}

TEST(Exec, NotStartedFollowsErrExecOrEndsWithTwenty) {
  ProgramDrive d;
  d.dir().write("TEXT.BAT", "echo nicht ausfuehrbar\r\n");    // not executable
  d.dir().write("DOSPROG.COM", std::string("\xB4\x4C\xCD\x21", 4));  // a DOS program, no runner
  const std::string err_exec = ":ErrExec\nlet spur = spur + \"errexec,\"\nreturn\n";
  for (const char* program : {"NOPE", "TEXT.BAT", "DOSPROG", "\\SUB\\NOPE"}) {
    SCOPED_TRACE(program);
    for (const char* command : {"exec", "execp", "execwin 10 5 20 5", "execquiet"}) {
      SCOPED_TRACE(command);
      const std::string exec = std::string(command) + " \"" + program + "\"\n";
      // With the label: it runs as a subroutine, retcode& stays.
      const RunResult with = d.run("let spur = \"\"\nlet retcode& = 77\n" + exec +
                                   "echo \"weiter:\" + spur + str(retcode&)\nquit\n" + err_exec);
      ASSERT_EQ(with.exit_code, 0) << with.err;
      EXPECT_TRUE(screen_contains(with.last_screen(), "weiter:errexec,77"));
      // Without it: the fatal error, over the installer's screen again.
      const RunResult without = d.run(BACK + exec + "quit\n", "snap Enter");
      EXPECT_EQ(without.exit_code, 20);
      EXPECT_NE(without.err.find(std::string("ERROR: Exec(") + program + ")"), std::string::npos) << without.err;
      EXPECT_NE(without.err.find("Zeile 3"), std::string::npos) << without.err;
      ASSERT_FALSE(without.screens.empty());
      EXPECT_TRUE(screen_contains(without.screens.front(), " FEHLER "));
      EXPECT_EQ(row_of(without.screens.front(), 2), fill_row());
    }
  }
}

TEST(Exec, DosProgramsRunThroughTheDosRunner) {
  ProgramDrive d;
  d.program("RUNNER", "for a in \"$@\"; do printf '[%s]' \"$(basename -- \"$a\")\"; done; echo; exit 5");
  d.dir().write("DOSPROG.COM", std::string("\xB4\x4C\xCD\x21", 4));
  d.dir().write("SETUP.EXE", "MZ\x90\x00");
  for (const char* program : {"DOSPROG", "SETUP"}) {
    SCOPED_TRACE(program);
    const RunResult r = d.run(std::string("execp \"") + program + "\" \"a b\"\necho \"rc=\" + str(retcode&)\nquit\n",
                              "snap Enter", {"--dos-runner", d.dir().path() + "/RUNNER --flag"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string file = std::string(program) + (std::string(program) == "SETUP" ? ".EXE" : ".COM");
    EXPECT_EQ(row_of(r.screens.front(), 1), "[--flag][" + file + "][a][b]");
    EXPECT_TRUE(screen_contains(r.last_screen(), "rc=5"));
  }
}

TEST(Exec, ExecpPromptUnderTheProgramsLastScreen) {
  ProgramDrive d;
  d.program("TWO", "echo 'Zeile eins'; echo 'Zeile zwei'");
  const RunResult r = d.run(BACK + "execp \"TWO\"\nwaitkey\nquit\n", "snap Enter snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.screens.size(), 2u);
  const auto& during = r.screens[0];
  EXPECT_EQ(row_of(during, 1), "Zeile eins");
  EXPECT_EQ(row_of(during, 2), "Zeile zwei");
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(row_of(during, row), "") << row;
  EXPECT_EQ(columns(row_of(during, 25), 21, 39), "Bitte eine Taste drücken oder Mausclick");
  // Afterwards the installer's screen is back.
  EXPECT_EQ(row_of(r.screens[1], 2), fill_row());
  EXPECT_FALSE(screen_contains(r.screens[1], "Zeile eins"));
}

TEST(Exec, OutputFilteredForTheTeletype) {
  struct Case {
    const char* body;
    const char* row1;
  };
  const Case cases[] = {
      {"printf '\\033[1;31mROT\\033[0m \\033]0;Titel\\007ok\\n'", "ROT ok"},
      {"printf 'Gr\\303\\274\\303\\237e \\342\\224\\200 \\342\\202\\254\\n'", "Grüße ─ ?"},
      {"printf 'ab\\tc\\n'", "ab      c"},
      {"printf 'abc\\bX\\rZ\\n'", "ZbX"},
      {"printf 'x\\001\\033(By\\n'", "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ProgramDrive d;
    d.program("OUT", c.body);
    const RunResult r = d.run("execp \"OUT\"\nquit\n", "snap Enter");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(row_of(r.screens.front(), 1), c.row1);
  }
}

TEST(Exec, InputIsAtItsEndAndDirectoryIsTheCurrentOne) {
  ProgramDrive d;
  d.dir().mkdir("SUB");
  d.program("SUB/WHERE", "read line; echo \"read=$? dir=$(basename \"$(pwd)\") term=$TERM\"");
  const RunResult r = d.run("cd \"\\SUB\"\nexecp \"WHERE\"\nquit\n", "snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(row_of(r.screens.front(), 1), "read=1 dir=SUB term=dumb");
}

TEST(Exec, ExecwinAndExecquietLeaveTheScreenAsItWas) {
  ProgramDrive d;
  d.program("LINES30", "i=1; while [ $i -le 30 ]; do echo \"Zeile $i\"; i=$((i+1)); done");
  for (const char* command : {"execwin 20 5 40 10", "execquiet"}) {
    SCOPED_TRACE(command);
    const RunResult r = d.run(BACK + command + " \"LINES30\"\nwaitkey\nquit\n", "snap Enter");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto& s = r.screens.front();
    EXPECT_EQ(columns(row_of(s, 1), 1, 12), "Installation");
    for (int row = 2; row <= 24; ++row) EXPECT_EQ(row_of(s, row), fill_row()) << row;
    EXPECT_FALSE(screen_contains(s, "Zeile"));
  }
}

}  // namespace
}  // namespace dosinst::test
