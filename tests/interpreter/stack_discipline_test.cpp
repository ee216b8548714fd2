// What each loop and subroutine command leaves on the return stack, seen
// through the command that runs next: a stray entry or a missing pop shows
// as a different message (or none) from the following until, endwhile or
// return.
#include <gtest/gtest.h>

#include "interpreter/harness.h"

namespace dosinst::test {
namespace {

struct StackCase {
  const char* name;
  std::string script;
  int code;
  std::string r;     // value of r after a clean run
  std::string line;  // error line after a failed one
};

class StackDiscipline : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackDiscipline, NextCommandSeesTheStack) {
  const StackCase& c = GetParam();
  Harness h;
  EXPECT_EQ(h.exec("let r = ''\n" + c.script), c.code) << h.error_line;
  if (c.code == 0) {
    EXPECT_EQ(h.str("r"), c.r);
    EXPECT_EQ(h.run.interp.return_depth(), 0);
  } else {
    EXPECT_EQ(h.error_line, "dosinst: " + c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StackDiscipline,
    ::testing::Values(
        // A false endwhile pops its entry: the until after it finds nothing.
        StackCase{"endwhile_pops_when_false", "while 0 endwhile until 1", 20, "",
                  "N\xC3\xA4he Zeile 2: RUNTIME: stack underflow in until"},
        // An until that ends the loop has popped the repeat entry.
        StackCase{"until_pops_when_true", "repeat until 1 endwhile quit", 20, "",
                  "N\xC3\xA4he Zeile 2: RUNTIME: stack underflow in endwhile"},
        // Each pass of a loop holds one entry: sixty passes never reach the
        // fifty-entry limit.
        StackCase{"repeat_holds_one_entry_per_pass", "let i& = 0 repeat let i& = i& + 1 until i& = 60 let r = str(i&) quit", 0,
                  "60", ""},
        StackCase{"while_holds_one_entry_per_pass", "let i& = 0 while i& < 60 let i& = i& + 1 endwhile let r = str(i&) quit", 0,
                  "60", ""},
        // leave pops the loop's entry and continues after the whole until.
        StackCase{"leave_repeat_then_until_finds_nothing", "repeat leave until 0 until 1", 20, "",
                  "N\xC3\xA4he Zeile 2: RUNTIME: stack underflow in until"},
        StackCase{"leave_while_continues_after_endwhile", "while 1 let r = 'a' leave let r = 'x' endwhile let r = r + 'e' quit",
                  0, "ae", ""},
        // The until that leave stops at still has its condition read.
        StackCase{"leave_reads_the_until_condition", "repeat leave until 'x' quit", 20, "",
                  "Zeile 2: RUNTIME: numval2 expected"},
        StackCase{"leave_over_nested_repeat", "repeat leave repeat let r = 'w' until 1 let r = 'b' until 0 let r = r + 'e' quit",
                  0, "e", ""},
        // Skipping an else-branch counts the ifs nested in it.
        StackCase{"else_branch_with_nested_if_skipped",
                  "if 1 then let r = 'a' else if 1 then let r = 'b' else let r = 'c' endif let r = 'd' endif let r = r + 'e' quit",
                  0, "ae", ""},
        // The first pass of a while skips nested whiles whole.
        StackCase{"false_while_skips_nested_while", "while 0 while 1 endwhile let r = 'x' endwhile let r = r + 'e' quit", 0, "e",
                  ""},
        // A subroutine called from a loop returns into it, every pass.
        StackCase{"gosub_inside_repeat", "let i& = 0 repeat gosub 's' until i& = 3 quit\n:s let i& = i& + 1 let r = r + str(i&) return",
                  0, "123", ""},
        // return pops loop entries above the gosub only, not below it.
        StackCase{"return_keeps_outer_loop",
                  "let i& = 0 while i& < 2 let i& = i& + 1 gosub 's' let r = r + 'b' endwhile quit\n"
                  ":s repeat return until 1",
                  0, "bb", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dosinst::test
