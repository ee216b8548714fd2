/*
 * Runs the whole program in process against a scratch directory and checks what a user would see
 * of its start: exit code, console text, error line and trace. Each test puts a script file, a
 * program file with linked records, or both in place, sets options if needed and calls
 * run_in_process; only OptionValues calls parse_options directly. In these tests start-up failures
 * end with code 10 and script run-time errors with 20, while a refused option prints the usage and
 * ends with 0.
 */
#include <gtest/gtest.h>

#include "support/in_process_run.h"
#include "startup/linked_record_format.h"
#include "startup/options.h"

namespace dosinst::test {
namespace {

const std::string USAGE =
    "\nAufruf: INSTALL <Optionen>\n        Optionen: -Zeichen<Opt> oder /Zeichen<Opt>\n\n"
    "   -m        Monochrom-Anzeige\n   -c        Farbanzeige\n"
    "   -saaaa,m  Bildschirmadapter an Adresse aaaa (hex),             Typ m (M oder C)\n\n";
// Follows USAGE only when no script is linked, since -f is then accepted; with a linked script it
// is an unknown switch.
const std::string FNAME_LINE = "   -fname    bearbeite Script <Name>\n";

// A minimal MZ program file (header page counts only) with linked records.
std::string program_with_records(const std::vector<std::tuple<std::string, std::string, bool>>& records) {
  std::string file(64, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  file[2] = 64;  // 64 bytes in the last page, no whole pages: records start at 64
  namespace rec = linked_record;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& [name, data, scrambled] = records[i];
    const uint32_t start = static_cast<uint32_t>(file.size());
    const uint32_t next = i + 1 == records.size() ? rec::LAST : start + rec::HEADER_SIZE + static_cast<uint32_t>(data.size());
    // Field order is magic, next offset, data length (both low byte first), padded name, scramble
    // flag, then the data.
    std::string h(rec::MAGIC);
    for (uint32_t v : {next, static_cast<uint32_t>(data.size())}) {
      for (int b = 0; b < 4; ++b) h.push_back(static_cast<char>(v >> (8 * b)));
    }
    std::string n = name.substr(0, rec::NAME_SIZE);
    n.resize(rec::NAME_SIZE, '\0');
    h += n;
    h.push_back(scrambled ? 1 : 0);
    std::string d = data;
    if (scrambled) {
      for (size_t p = 0; p < d.size(); ++p) d[p] = static_cast<char>(d[p] ^ rec::scramble_key(static_cast<uint32_t>(p)));
    }
    file += h + d;
  }
  return file;
}

struct StartCase {
  const char* name;
  std::vector<std::string> args;
  bool linked;        // the program file carries :SELF.SCR
  bool script_file;   // INSTALL.SCR exists beside it
  int code;
  std::string console;
};

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, OptionsAndScriptChoice) {
  const StartCase& c = GetParam();
  ScratchDir dir;
  if (c.linked) dir.put("INSTALL.EXE", program_with_records({{"self.scr", "let x = 'linked' quit", true}}));
  if (c.script_file) dir.put("INSTALL.SCR", "quit");
  InProcessOptions o;
  o.args = c.args;
  InProcessResult r = run_in_process(dir, o);
  EXPECT_EQ(r.exit_code, c.code);
  EXPECT_EQ(r.console, c.console);
}

// Each bad argument gets its own error line, in the order given, and the usage follows once.
// Without -f the script name comes from the program path (C:\\INSTALL.SCR), whereas the name
// behind -f is used as typed. Option letters are case-sensitive, and extra characters behind -c
// are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, StartUp,
    ::testing::Values(
        StartCase{"plain_script_runs", {}, false, true, 0, ""},
        StartCase{"linked_wins_over_file", {}, true, true, 0, ""},
        StartCase{"linked_only", {"-c", "/m"}, true, false, 0, ""},
        StartCase{"missing_script", {}, false, false, 10, "ERROR: Can't open file C:\\INSTALL.SCR.\n"},
        StartCase{"f_option_missing_file", {"-fSETUP.SCR"}, false, true, 10, "ERROR: Can't open file SETUP.SCR.\n"},
        StartCase{"f_with_linked_refused", {"-fSETUP.SCR"}, true, false, 0,
                  "FEHLER: unbekannter Schalter '-fSETUP.SCR'\n" + USAGE},
        StartCase{"upper_case_letter", {"-C"}, false, true, 0, "FEHLER: unbekannter Schalter '-C'\n" + USAGE + FNAME_LINE},
        StartCase{"no_dash_and_good_option", {"x", "-c"}, false, true, 0,
                  "FEHLER: unbekanntes Schalter-Zeichen 'x'\n" + USAGE + FNAME_LINE},
        StartCase{"all_bad_reported", {"/q", "abc", "-"}, false, true, 0,
                  "FEHLER: unbekannter Schalter '/q'\nFEHLER: unbekanntes Schalter-Zeichen 'abc'\n"
                  "FEHLER: unbekannter Schalter '-'\n" + USAGE + FNAME_LINE},
        StartCase{"colour_letter_with_suffix", {"-cx", "-sB800,m"}, false, true, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, OptionValues) {
  struct Case {
    std::vector<std::string> args;
    std::optional<uint16_t> segment;
    std::optional<bool> colour;
  };
  // Hex digits are read up to the first other character, so 12G4 gives 0x12, and the type behind
  // the comma still counts. Only a lower-case c there means colour; C or no type gives false. A
  // later -m changes the colour but keeps the segment of an earlier -s.
  const std::vector<Case> cases = {
      {{"-sB000,c"}, 0xB000, true},  {{"-sB000,C"}, 0xB000, false}, {{"-sb800"}, 0xB800, false},
      {{"-s12G4,c"}, 0x12, true},    {{"-c", "-m"}, std::nullopt, false}, {{"-sB000,c", "-m"}, 0xB000, false},
      {{"/cx"}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    Options o = parse_options(c.args, false);
    EXPECT_FALSE(o.usage_error);
    EXPECT_EQ(o.video_segment, c.segment) << c.args[0];
    EXPECT_EQ(o.colour, c.colour) << c.args[0];
  }
  EXPECT_EQ(parse_options({"-fA:\\X.SCR"}, false).script, std::optional<std::string>("A:\\X.SCR"));
}

TEST(StartUp, ScriptSizeLimits) {
  for (size_t size : {20000u, 20001u}) {
    ScratchDir dir;
    std::string text = "quit";
    // Padding with blanks changes the size alone; the script is still a single quit.
    text.resize(size, ' ');
    dir.put("INSTALL.SCR", text);
    InProcessResult r = run_in_process(dir);
    EXPECT_EQ(r.exit_code, size == 20000 ? 0 : 10) << size;
    EXPECT_EQ(r.console, size == 20000 ? "" : "ERROR: Script file too large.\n");
  }
  // A linked script is not bound by the file limit, only by 65534 bytes.
  for (size_t size : {30000u, 65535u}) {
    ScratchDir dir;
    std::string text = "quit";
    text.resize(size, ' ');
    dir.put("INSTALL.EXE", program_with_records({{"SELF.SCR", text, false}}));
    InProcessResult r = run_in_process(dir);
    EXPECT_EQ(r.exit_code, size == 30000 ? 0 : 10) << size;
  }
}

TEST(StartUp, TooManyLines) {
  ScratchDir dir;
  std::string text;
  // 5000 bytes stay well under the size limit, so only the line count can fail. It is checked
  // before anything runs, or the first quit would end with 0.
  for (int i = 0; i < 1000; ++i) text += "quit\n";
  dir.put("INSTALL.SCR", text);
  InProcessResult r = run_in_process(dir);
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.console, "ERROR: Script contains too many lines.\n");
}

TEST(StartUp, DosVersion) {
  struct Case {
    uint8_t major, minor;
    int code;
  };
  // 2.99 and 4.0 show that the major number decides first: a minor of 99 does not help version 2,
  // and a minor of 0 does not hurt version 4.
  for (Case c : {Case{3, 29, 10}, Case{2, 99, 10}, Case{3, 30, 0}, Case{4, 0, 0}}) {
    ScratchDir dir;
    dir.put("INSTALL.SCR", "quit");
    InProcessOptions o;
    o.dos_major = c.major;
    o.dos_minor = c.minor;
    InProcessResult r = run_in_process(dir, o);
    EXPECT_EQ(r.exit_code, c.code);
    if (c.code == 10) {
      EXPECT_EQ(r.console, "Dieses Programm ben\x94tigt DOS 3.30 oder h\x94her.\n");
    }
  }
}

TEST(StartUp, FddFollowsTheProgramPath) {
  struct Case {
    std::string program, script, fdd, script_name;
  };
  const std::vector<Case> cases = {
      {"C:\\SUB\\SETUP.EXE", "SUB/SETUP.SCR", "C:\\SUB\\", "C:\\SUB\\SETUP.SCR"},
      {"C:INSTALL.EXE", "INSTALL.SCR", "C:", "C:INSTALL.SCR"},
      {"INSTALL.EXE", "INSTALL.SCR", ".\\", "INSTALL.SCR"},
      {"C:\\NODOT", "NODOT.SCR", "C:\\", "C:\\NODOT.SCR"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // The script ends with an error that shows FDD, so the test can read it.
    dir.put(c.script, "goto FDD");
    InProcessOptions o;
    o.program_path = c.program;
    InProcessResult r = run_in_process(dir, o);
    EXPECT_EQ(r.exit_code, 20) << c.program << " " << r.console;
    // The line names the script as it was opened and the file line of the
    // goto; the box's number is that of the end of the script.
    EXPECT_EQ(r.error_line, "dosinst: " + c.script_name + ":1: Zeile 2: RUNTIME: label " + c.fdd + " not found")
        << c.program;
  }
}

TEST(StartUp, RunErrorWritesOneLineAndEnds) {
  ScratchDir dir;
  // The quit behind the goto keeps the script from ending right after the label, as it does in the
  // FDD test, so the box shows the goto's own numbered line.
  dir.put("INSTALL.SCR", "let a = 'x'\n\ngoto 'weg' quit");
  InProcessResult r = run_in_process(dir);
  EXPECT_EQ(r.exit_code, 20);
  // The box counts numbered lines, the file's own line counts the empty one.
  EXPECT_EQ(r.error_line, "dosinst: C:\\INSTALL.SCR:3: Zeile 2: RUNTIME: label weg not found");
  // Without keys the box is closed as by its button before the run ends.
  EXPECT_FALSE(r.screen_has(" FEHLER "));
}

TEST(StartUp, DebugTraceOnlyWithDebugVariable) {
  for (bool debug : {false, true}) {
    ScratchDir dir;
    dir.put("INSTALL.SCR", "quit");
    InProcessOptions o;
    if (debug) o.env = {{"DEBUG", ""}};
    InProcessResult r = run_in_process(dir, o);
    // The label scan reads on to <EOF>, while the command loop stops at quit, so one word leaves
    // three trace entries.
    EXPECT_EQ(r.exit_code, 0);
    // label table scan, then the command loop's first token
    EXPECT_EQ(r.trace, debug ? "quit\n<EOF>\nquit" : "");
  }
}

TEST(StartUp, MaxStepsEndsThroughTermination) {
  ScratchDir dir;
  // The script jumps to itself forever, so only the step limit can end this run, and it has its
  // own exit code, 4.
  dir.put("INSTALL.SCR", ":a goto 'a'");
  InProcessOptions o;
  o.max_steps = 50;
  EXPECT_EQ(run_in_process(dir, o).exit_code, 4);
}

}  // namespace
}  // namespace dosinst::test
