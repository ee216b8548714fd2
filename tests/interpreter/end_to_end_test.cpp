// Scripts run through the host command line, headless, as a user would.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace dosinst::test {
namespace {

struct E2ECase {
  const char* name;
  std::string script;
  std::string keys;
  std::vector<std::string> args;
  int code;
  std::string err;        // expected standard error (empty: none)
  std::string screen;     // text the first snapshot must contain (empty: no check)
};

class EndToEnd : public ::testing::TestWithParam<E2ECase> {};

TEST_P(EndToEnd, Runs) {
  const E2ECase& c = GetParam();
  RunResult r = run_script(c.script, c.keys, c.args);
  EXPECT_EQ(r.exit_code, c.code) << r.err;
  EXPECT_EQ(r.err, c.err);
  if (!c.screen.empty()) {
    ASSERT_FALSE(r.screens.empty());
    bool found = false;
    for (const std::string& row : r.screens.front()) found = found || row.find(c.screen) != std::string::npos;
    EXPECT_TRUE(found) << c.screen;
  }
}

const std::string LOOPS =
    "let n& = 0\n"
    "let i& = 0\n"
    "while i& < 100\n"
    "  let i& = i& + 1\n"
    "  if i& % 2 = 0 then\n"
    "    let n& = n& + i&\n"
    "  endif\n"
    "endwhile\n"
    "if n& <> 2550 then goto 'bad' endif\n"
    "gosub 'verify'\n"
    "quit\n"
    ":verify\n"
    "  if strcmp(upper(scopy('abcdef', 2, 3)), 'BCD') = 0 then return endif\n"
    "  goto 'bad'\n";

INSTANTIATE_TEST_SUITE_P(
    Scripts, EndToEnd,
    ::testing::Values(
        E2ECase{"loops_and_subroutines", LOOPS, "", {}, 0, "", ""},
        E2ECase{"missing_label_box_unattended", "goto 'x' quit", "snap", {}, 20,
                "dosinst: C:\\INSTALL.SCR:1: Zeile 1: RUNTIME: label x not found\n", "Zeile 1: RUNTIME: label x not found"},
        E2ECase{"box_closed_by_enter", "\nlet a& = (1\nquit", "snap Enter", {}, 20,
                "dosinst: C:\\INSTALL.SCR:2: Zeile 3: RUNTIME: ')' expected\n", ""},
        E2ECase{"near_line_form", "return", "snap", {}, 20,
                "dosinst: C:\\INSTALL.SCR:1: N\xC3\xA4he Zeile 2: RUNTIME: stack underflow in return\n", "Abbruch"},
        E2ECase{"max_steps", ":a goto 'a'", "", {"--max-steps", "1000"}, 4, "", ""},
        E2ECase{"run_over_last_line", "let a = 'x'", "snap", {}, 10,
                "dosinst: C:\\INSTALL.SCR:2: N\xC3\xA4he Zeile 2: RUNTIME: run over last line\n", "FEHLER"},
        // Standard error names the file's own line of the failed command:
        // empty lines count there, and a command whose argument stands on
        // the next line is named by its keyword's line.
        E2ECase{"file_line_counts_empty_lines", "let a = 'x'\n\n\r\n\ncd 'C:\\NOWHERE'\nquit", "", {}, 20,
                "dosinst: C:\\INSTALL.SCR:5: Zeile 3: RUNTIME: chdir(C:\\NOWHERE) failed\n", ""},
        E2ECase{"file_line_of_the_keyword", "\n\ncd\n  'C:\\NOWHERE'\nquit", "", {}, 20,
                "dosinst: C:\\INSTALL.SCR:3: Zeile 4: RUNTIME: chdir(C:\\NOWHERE) failed\n", ""},
        E2ECase{"command_expected_names_the_word", "let a = 'x'\n\n  mgs 'hallo'\nquit", "", {}, 10,
                "dosinst: C:\\INSTALL.SCR:3: Zeile 2: RUNTIME: command expected (found 'mgs')\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndToEndStartUp, UsageAndMissingScript) {
  RunResult usage = run_script("quit", "", {"-x"});
  EXPECT_EQ(usage.exit_code, 0);
  EXPECT_NE(usage.out.find("FEHLER: unbekannter Schalter '-x'\n"), std::string::npos);
  EXPECT_NE(usage.out.find("   -fname    bearbeite Script <Name>\n"), std::string::npos);

  TempDir empty;
  RunResult missing = run_dosinst({"--drive", "C=" + empty.path()});
  EXPECT_EQ(missing.exit_code, 10);
  EXPECT_EQ(missing.out, "ERROR: Can't open file C:\\INSTALL.SCR.\n");
}

TEST(EndToEndStartUp, DebugTraceOnStandardOutput) {
  RunResult r = run_script("let a = 'b'\nquit", "", {"--env", "DEBUG=1"});
  EXPECT_EQ(r.exit_code, 0);
  // The label scan traces the whole script, then the command loop again.
  // The blank that ends an identifier is written again by the next scan.
  EXPECT_EQ(r.out, "let  a  = 'b'\nquit\n<EOF>\nlet  a  = 'b'\nquit");
}

}  // namespace
}  // namespace dosinst::test
