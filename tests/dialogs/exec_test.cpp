// The exec commands with small host programs (sh scripts written by the
// tests into drive C:), run headless end to end.
#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "app/command_table.h"
#include "dialogs/exec.h"
#include "dialogs/screen_text.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/startup.h"
#include "support/headless_run.h"
#include "support/in_process_run.h"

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
  // Host programs are allowed unless the options say otherwise.
  RunResult run(const std::string& script, const std::string& keys = "",
                const std::vector<std::string>& host_options = {"--allow-host-programs"}) const {
    return run_script(script, keys, host_options, &dir_);
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

// Settings of an in-process run that may start host programs.
RunSettings host_programs_allowed() {
  RunSettings s;
  s.exec.allow_host_programs = true;
  return s;
}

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

// The run goes on when the program ends, even while something it left in
// the background (deaf to the hang-up) still holds its terminal open; the
// program's last output is shown all the same.
TEST(Exec, EndsWithTheProgramNotWithWhatItLeftRunning) {
  ProgramDrive d;
  d.program("LEAVE",
            "(trap '' HUP; : > READY; exec sleep 3) &\n"
            "while [ ! -f READY ]; do sleep 0.01; done\necho fertig\nexit 2");
  const RunResult r = d.run("execp \"LEAVE\"\necho \"rc=\" + str(retcode&)\nquit\n", "snap Enter");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(row_of(r.screens.front(), 1), "fertig");
  EXPECT_TRUE(screen_contains(r.last_screen(), "rc=2"));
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
      const std::vector<std::string> options{"--allow-host-programs", "--dos-runner", "none"};
      const RunResult with = d.run("let spur = \"\"\nlet retcode& = 77\n" + exec +
                                   "echo \"weiter:\" + spur + str(retcode&)\nquit\n" + err_exec, "", options);
      ASSERT_EQ(with.exit_code, 0) << with.err;
      EXPECT_TRUE(screen_contains(with.last_screen(), "weiter:errexec,77"));
      // Without it: the fatal error, over the installer's screen again.
      const RunResult without = d.run(BACK + exec + "quit\n", "snap Enter", options);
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
                              "snap Enter",
                              {"--allow-host-programs", "--dos-runner", d.dir().path() + "/RUNNER --flag"});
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

// A front end for in-process runs that keeps what the display showed each
// time the screen was reported drawn, with the cursor and the BIOS's
// active page at that moment; it has no keys.
class RecordingFrontEnd : public QuietFrontEnd {
 public:
  struct Seen {
    std::array<uint8_t, 4000> cells{};
    uint16_t cursor = 0;
    uint8_t active_page = 0;
    uint16_t page_offset = 0;
    std::string row(int row, int column, int count) const {
      std::string s;
      for (int i = 0; i < count; ++i) s += static_cast<char>(cells[static_cast<size_t>(2 * ((row - 1) * 80 + column - 1 + i))]);
      return s;
    }
  };
  void screen_drawn(Machine& m) override {
    Seen s;
    std::copy(m.displayed_screen(), m.displayed_screen() + 4000, s.cells.begin());
    s.cursor = m.cursor_position(0);
    s.active_page = m.memory.read8(BDA_SEGMENT, bda::ACTIVE_PAGE);
    s.page_offset = m.memory.read16(BDA_SEGMENT, bda::PAGE_OFFSET);
    seen.push_back(s);
  }
  std::vector<Seen> seen;
};

// A Machine whose drive C: is the program drive, run in-process.
struct InProcessRun {
  Machine m;
  RecordingFrontEnd front;
  int exit_code = -1;

  InProcessRun(const ProgramDrive& d, const std::string& script) : m(config(d)) {
    m.set_front_end(&front);
    exit_code = run_script_text(m, command_table(), script, host_programs_allowed());
  }
  static MachineConfig config(const ProgramDrive& d) {
    MachineConfig c;
    c.dos.drives.push_back(DriveMapping{'C', d.dir().path(), DriveType::hard_disk, "", false});
    return c;
  }
};

// The text of a row without the blanks and empty cells (character 0, as
// the hidden page is filled) at its end.
std::string trimmed(std::string row) {
  while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.pop_back();
  return row;
}

// Thirty numbered lines through the BIOS scroll the hidden page; the
// window of 40 x 10 at column 20, row 5 shows the ten rows around the
// cursor when the program has ended, just before the window closes (the
// last screen shown while the window was open).
TEST(ExecWindow, ShowsTheTenRowsAroundTheCursorOfThirtyLines) {
  struct Case {
    const char* body;
    int first;          // the line on the window's first row
    int last_row;       // window row (1-based) of line 30
    uint16_t cursor;    // visible cursor, 0-based row << 8 | column
  };
  const Case cases[] = {
      // The last line without a line end: the cursor stays behind it on
      // the page's last row, which the window shows as its last row.
      {"i=1; while [ $i -le 30 ]; do printf 'Zeile %d' $i; [ $i -lt 30 ] && echo; i=$((i+1)); done", 21, 10,
       (13 << 8) | (19 + 8)},
      // Every line ended: the cursor is on the empty last row below line 30.
      {"i=1; while [ $i -le 30 ]; do echo \"Zeile $i\"; i=$((i+1)); done", 22, 9, (13 << 8) | 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ProgramDrive d;
    d.program("LINES30", c.body);
    InProcessRun r(d, BACK + "execwin 20 5 40 10 \"LINES30\"\nquit\n");
    ASSERT_EQ(r.exit_code, 0);
    // The last screen shown while the program ran, the hidden page active
    // (the front end is told of every drawing, the window's closing too).
    auto open = std::find_if(r.front.seen.rbegin(), r.front.seen.rend(),
                             [](const RecordingFrontEnd::Seen& s) { return s.active_page == HIDDEN_PAGE; });
    ASSERT_NE(open, r.front.seen.rend());
    const RecordingFrontEnd::Seen& last = *open;
    for (int row = 1; row <= 10; ++row) {
      const int line = c.first + row - 1;
      const std::string expected = row <= c.last_row ? "Zeile " + std::to_string(line) : "";
      EXPECT_EQ(trimmed(last.row(4 + row, 20, 40)), expected) << "window row " << row;
    }
    EXPECT_EQ(last.cursor, c.cursor);
    // Around the window the installer's screen: the frame, and the
    // background pattern (B0h) beside it.
    EXPECT_EQ(last.row(5, 18, 1), "\xB0");
    EXPECT_EQ(last.row(4, 19, 1), "\xDA");
    EXPECT_EQ(last.row(15, 60, 1), "\xD9");
    EXPECT_EQ(last.row(16, 10, 5), std::string(5, '\xB0'));
    // While the program ran the hidden page was the BIOS's active page.
    EXPECT_EQ(last.active_page, HIDDEN_PAGE);
    EXPECT_EQ(last.page_offset, HIDDEN_PAGE_OFFSET);
  }
}

// However the command ends, the BIOS's active page is page 0 again at
// offset 0, and INT 10h reaches the BIOS itself again: a character written
// for page 0 lands on page 0, not on the hidden page.
TEST(ExecCommands, BiosPageFieldsAndVideoVectorRestoredStartedOrNot) {
  ProgramDrive d;
  d.program("OK", "echo Ausgabe; exit 1");
  const std::string err_exec = ":ErrExec\nreturn\n";
  for (const char* command : {"exec", "execp", "execwin 10 5 20 5", "execquiet"}) {
    for (const char* program : {"OK", "NOPE"}) {
      for (bool with_label : {true, false}) {
        SCOPED_TRACE(std::string(command) + " " + program + (with_label ? " with ErrExec" : ""));
        const std::string script = BACK + command + " \"" + program + "\"\nquit\n" + (with_label ? err_exec : "");
        InProcessRun r(d, script);
        const bool started = std::string(program) == "OK";
        // execp's key prompt finds no keys: the run ends there.
        const bool prompts = started && std::string(command) == "execp";
        EXPECT_EQ(r.exit_code, prompts ? EXIT_KEYS_EXHAUSTED : started || with_label ? 0 : 20);
        EXPECT_EQ(r.m.memory.read8(BDA_SEGMENT, bda::ACTIVE_PAGE), 0);
        EXPECT_EQ(r.m.memory.read16(BDA_SEGMENT, bda::PAGE_OFFSET), 0);
        Regs place;
        place.ax = 0x0200;
        place.bx = 0;
        place.dx = 0;
        r.m.int10(place);
        Regs put;
        put.ax = 0x0A51;  // 'Q' once
        put.bx = 0;
        put.cx = 1;
        r.m.int10(put);
        EXPECT_EQ(r.m.memory.read8(COLOUR_SEGMENT, 0), 'Q');
        EXPECT_NE(r.m.memory.read8(COLOUR_SEGMENT, HIDDEN_PAGE_OFFSET), 'Q');
      }
    }
  }
}

// A numbered file open across the program's run reads on in what the
// program left once it is past the block its stream had read before.
TEST(Exec, AnOpenFileReadsOnInWhatTheProgramLeft) {
  ProgramDrive d;
  auto lines = [](const char* word) {
    std::string text;
    for (int i = 1; i <= 300; ++i) {
      const std::string n = std::to_string(i);
      text += std::string(word) + " " + std::string(3 - n.size(), '0') + n + " ............\r\n";
    }
    return text;
  };
  d.dir().write("LIST.TXT", lines("ALT"));  // 22 bytes a line, 6600 in all
  d.program("REWRITE",
            "i=1; while [ $i -le 300 ]; do printf 'NEU %03d ............\\r\\n' $i; i=$((i+1)); done > LIST.TXT");
  std::string script = "fileopen 1 \"C:\\LIST.TXT\"\nlet a = fileread(1)\nexecquiet \"REWRITE\"\n";
  for (int i = 2; i <= 250; ++i) script += "let b = fileread(1)\n";
  script += "fileclose 1\necho a + \"/\" + b\nquit\n";
  const RunResult r = d.run(script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(d.dir().read("LIST.TXT"), lines("NEU"));
  EXPECT_TRUE(screen_contains(r.last_screen(), "ALT 001 ............/NEU 250 ............")) << r.last_screen()[0];
}

}  // namespace
}  // namespace dosinst::test
