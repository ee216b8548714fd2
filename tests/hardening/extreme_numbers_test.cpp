// Commands given the largest and smallest numbers a script can compute:
// positions and sizes of windows and dialog items, lengths, durations,
// handles. Every run ends with a defined exit code and no sanitizer
// report (an overflow would end the test program).
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace dosinst::test {
namespace {

const std::string MAX = "2147483647";
const std::string MIN = "(0-2147483647-1)";
const std::string MAX16 = "32767";
const std::string MIN16 = "(0-32768)";

// A mask's focus starts on its first item, so the keys may run out before
// its button is chosen: then the run ends with 3.
constexpr int DONE_OR_WAITING = -1;

struct ExtremeCase {
  const char* name;
  std::string script;  // before quit
  int code;            // or DONE_OR_WAITING
};

std::string mask_with(const std::string& item) { return "mask \"T\" 20 5 " + item + " button 1 4 \"OK\" endmask\n"; }

TEST(ExtremeNumbers, CommandsStayDefined) {
  const std::vector<ExtremeCase> cases = {
      {"mask of the largest size", "mask \"T\" " + MAX + " " + MAX + " button 1 1 \"OK\" endmask\n", 0},
      {"mask at the largest position", "mask \"T\" pos " + MAX + " " + MAX + " 10 5 button 1 1 \"OK\" endmask\n", 0},
      {"mask at the smallest position", "mask \"T\" pos " + MIN + " " + MIN + " 10 5 button 1 1 \"OK\" endmask\n", 0},
      {"mask of 16-bit extremes", "mask \"T\" pos " + MAX16 + " " + MIN16 + " " + MAX16 + " " + MIN16 +
                                      " button 1 1 \"OK\" endmask\n", 0},
      {"button at the largest position", "mask \"T\" 20 5 button " + MAX + " " + MAX + " \"OK\" endmask\n", 0},
      {"button at the smallest position", "mask \"T\" 20 5 button " + MIN + " " + MIN + " \"OK\" endmask\n", 0},
      {"text far outside", mask_with("text " + MAX + " " + MIN + " \"xx\""), DONE_OR_WAITING},
      {"field at the largest position", mask_with("field " + MAX + " " + MAX + " \"v\" 5"), DONE_OR_WAITING},
      {"field of the largest length", mask_with("field 1 1 \"v\" " + MAX), DONE_OR_WAITING},
      {"field of the smallest length", mask_with("field 1 1 \"v\" " + MIN), DONE_OR_WAITING},
      {"field of length 0", mask_with("field 1 1 \"v\" 0"), DONE_OR_WAITING},
      {"check box far outside", mask_with("check " + MAX + " " + MAX + " \"c\" \"c&\""), DONE_OR_WAITING},
      {"choice group far outside", mask_with("select " + MAX + " " + MAX + " \"c\" \"s&\" \"a\" \"b\""), DONE_OR_WAITING},
      {"choice group without choices", mask_with("select 1 1 \"c\" \"s&\""), DONE_OR_WAITING},
      {"echo window of the largest size", "echowin " + MAX + " " + MAX + " " + MAX + " " + MAX + "\necho \"x\"\n", 0},
      {"echo window of the smallest size", "echowin " + MIN + " " + MIN + " " + MIN + " " + MIN + "\necho \"x\"\n", 0},
      {"list of the largest size", "list \"C:\\L.TXT\" " + MAX + " " + MAX + "\n", 0},
      {"list of the smallest size", "list \"C:\\L.TXT\" " + MIN + " " + MIN + "\n", 0},
      {"tone of the smallest duration", "beep 65535 " + MIN + "\n", 0},
      // On the virtual clock a wait is one step, however long.
      {"tone and pause of the largest duration", "beep 440 " + MAX + " 18 " + MAX + "\n", 0},
      {"hot key of the largest codes", "hotkey " + MAX + " " + MAX + " \"x\"\n", 0},
      {"scopy beyond every end", "let a = scopy(\"abc\", " + MAX + ", " + MAX + ")\nlet b = scopy(\"abc\", " + MIN +
                                     ", " + MIN + ")\n", 0},
      {"arithmetic at the ends", "let a& = " + MIN + " / (0-1)\nlet b& = " + MIN + " % (0-1)\nlet c& = " + MIN +
                                     " * (0-1)\nlet d& = " + MAX + " + 1\nlet e& = abs(" + MIN + ")\nlet f = str(" +
                                     MIN + ")\n", 0},
      {"file handle of the largest number", "fileopen " + MAX + " \"C:\\X\"\n", 20},
      // Handles are 16-bit: the smallest number is handle 0.
      {"file handle of the smallest number", "fileopen " + MIN + " \"C:\\X\"\n", 0},
  };
  for (const ExtremeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("L.TXT", "eins\r\nzwei\r\n");
    const RunResult r = run_script(c.script + "quit\n", "Enter Enter Esc Enter", {}, &dir);
    if (c.code == DONE_OR_WAITING) {
      EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 3) << r.exit_code << r.err;
    } else {
      EXPECT_EQ(r.exit_code, c.code) << r.err;
    }
  }
}

}  // namespace
}  // namespace dosinst::test
