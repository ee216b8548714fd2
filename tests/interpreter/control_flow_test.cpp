/*
 * Runs short scripts through the interpreter and checks how loops, branches, labels and
 * subroutines steer them. One table holds scripts that reach quit and are judged by the trace they
 * build in the variable r; the other holds scripts that must fail, judged by exit code and error
 * line. Each row gets a fresh Harness, so no variable or stack entry carries over. Some tests
 * after the tables load a script without running it, or set a step limit first, to check run_label
 * and the step counter directly.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace dosinst::test {
namespace {

// Scripts that run to quit; `r` collects a trace of what ran.
struct FlowCase {
  const char* name;
  std::string script;
  std::string r;
};

// Its instances run as the suite Scripts/ControlFlow, so the plain TEST(ControlFlow, ...) cases
// below can use the same name without this fixture.
class ControlFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(ControlFlow, RunsAsExpected) {
  Harness h;
  ASSERT_EQ(h.exec("let r = ''\n" + GetParam().script), 0) << h.error_line;
  EXPECT_EQ(h.str("r"), GetParam().r);
}

// Without a name generator these tests are numbered by position. In while_counts i& becomes 1, 2
// and 3 and each digit is appended: 123. In leave_repeat_over_nested_while r gets a, then leave
// passes over the inner while together with its endwhile, ends at the outer until without looping
// on its 0, and e follows: ae.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ControlFlow,
    ::testing::Values(
        FlowCase{"while_false_runs_zero_times", "while 0 let r = r + 'x' endwhile quit", ""},
        FlowCase{"while_counts", "let i& = 0 while i& < 3 let i& = i& + 1 let r = r + str(i&) endwhile quit", "123"},
        FlowCase{"repeat_runs_once", "repeat let r = r + 'x' until 1 quit", "x"},
        FlowCase{"repeat_counts", "let i& = 0 repeat let i& = i& + 1 let r = r + str(i&) until i& = 3 quit", "123"},
        FlowCase{"if_then", "if 1 then let r = 'a' else let r = 'b' endif quit", "a"},
        FlowCase{"if_else", "if 0 then let r = 'a' else let r = 'b' endif quit", "b"},
        FlowCase{"if_false_no_else", "if 0 then let r = 'a' endif let r = r + 'c' quit", "c"},
        FlowCase{"nested_if_skipped", "if 0 then if 1 then let r = 'a' else let r = 'b' endif let r = 'c' else let r = 'd' endif quit", "d"},
        FlowCase{"then_on_next_line", "if 1\nthen\nlet r = 'a'\nendif quit", "a"},
        FlowCase{"leave_repeat_over_nested_while",
                 "repeat let r = r + 'a' leave while 1 let r = r + 'w' endwhile let r = r + 'b' until 0 let r = r + 'e' quit", "ae"},
        FlowCase{"leave_while_over_nested_repeat",
                 "while 1 let r = r + 'a' leave repeat let r = r + 'w' until 1 endwhile let r = r + 'e' quit", "ae"},
        FlowCase{"gosub_return", "gosub 'sub' let r = r + 'b' quit\n:sub let r = r + 'a' return", "ab"},
        FlowCase{"gosub_computed_name", "let n = 'SU' gosub n + 'B' quit\n:sub let r = 'z' return", "z"},
        FlowCase{"return_discards_loops", "gosub 'sub' let r = r + str(0) quit\n:sub while 1 repeat return until 1 endwhile", "0"},
        FlowCase{"goto_label_case", "goto 'ENDE' let r = 'no' :ende let r = r + 'yes' quit", "yes"},
        FlowCase{"label_split_over_lines", "goto 'weiter' quit :\nweiter let r = 'w' quit", "w"},
        FlowCase{"label_lines_fall_through", ":a :b let r = 'x' quit", "x"},
        FlowCase{"first_of_two_labels_wins", "goto 'l' :l let r = r + '1' quit :L let r = r + '2' quit", "1"}));

struct ErrorCase {
  // Becomes part of the test's name through the generator after the table, so it must be unique
  // and hold only letters, digits and underscores.
  const char* name;
  std::string script;
  // Cannot be told from the wording: a missing then, else or endif gives 10, yet a missing
  // endwhile gives 20.
  int code;
  std::string line;
};

class ControlErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ControlErrors, EndWithMessageAndCode) {
  Harness h;
  EXPECT_EQ(h.exec(GetParam().script), GetParam().code);
  EXPECT_EQ(h.error_line, "dosinst: " + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ControlErrors,
    ::testing::Values(
        ErrorCase{"command_expected", "(", 10, "Zeile 1: RUNTIME: command expected (found '(')"},
        ErrorCase{"upper_case_keyword", "\nRETURN", 10, "Zeile 2: RUNTIME: command expected (found 'RETURN')"},
        ErrorCase{"non_command_keyword", "then", 10, "Zeile 1: RUNTIME: command expected (found 'then')"},
        ErrorCase{"string_where_a_command_belongs", "'mgs'", 10, "Zeile 1: RUNTIME: command expected (found '\"mgs\"')"},
        ErrorCase{"run_over_last_line", "let a = 'x'\nlet b = 'y'", 10, "N\xC3\xA4he Zeile 3: RUNTIME: run over last line"},
        ErrorCase{"then_expected", "if 1 let a = 'x' endif quit", 10, "Zeile 1: RUNTIME: 'then' expected"},
        ErrorCase{"else_expected", "if 0 then quit", 10, "Zeile 2: RUNTIME: 'else' expected"},
        ErrorCase{"endif_expected", "if 1 then else quit", 10, "Zeile 2: RUNTIME: 'endif' expected"},
        ErrorCase{"goto_missing", "\n\n\ngoto 'nirgends' quit", 20, "Zeile 2: RUNTIME: label nirgends not found"},
        ErrorCase{"gosub_missing", "gosub 'x' quit", 20, "Zeile 1: RUNTIME: label x not found"},
        ErrorCase{"return_underflow", "return", 20, "N\xC3\xA4he Zeile 2: RUNTIME: stack underflow in return"},
        ErrorCase{"until_underflow", "until 1 quit", 20, "N\xC3\xA4he Zeile 1: RUNTIME: stack underflow in until"},
        ErrorCase{"until_without_repeat", "while 1 until 1 endwhile quit", 20, "Zeile 1: RUNTIME: until without repeat"},
        ErrorCase{"endwhile_underflow", "endwhile quit", 20, "N\xC3\xA4he Zeile 1: RUNTIME: stack underflow in endwhile"},
        ErrorCase{"endwhile_without_while", "repeat endwhile quit", 20, "Zeile 1: RUNTIME: endwhile without while"},
        ErrorCase{"endwhile_expected", "while 1 quit", 20, "Zeile 2: RUNTIME: endwhile expected"},
        ErrorCase{"leave_underflow", "leave quit", 20, "N\xC3\xA4he Zeile 1: RUNTIME: stack underflow in leave"},
        ErrorCase{"leave_in_subroutine", "while 1 gosub 's' endwhile quit :s leave", 20,
                  "N\xC3\xA4he Zeile 2: RUNTIME: can't use leave outside loop"},
        ErrorCase{"until_after_leave", "repeat leave quit", 10, "N\xC3\xA4he Zeile 2: RUNTIME: until after leave expected"},
        ErrorCase{"leave_then_run_over", "while 1 leave endwhile", 10, "N\xC3\xA4he Zeile 2: RUNTIME: run over last line"},
        ErrorCase{"endwhile_after_leave", "while 1 goto 'b' endwhile quit :b leave", 10,
                  "N\xC3\xA4he Zeile 2: RUNTIME: endwhile after leave expected"},
        ErrorCase{"gosub_overflow", ":a gosub 'a' quit", 20, "N\xC3\xA4he Zeile 1: RUNTIME: stack overflow in gosub"},
        ErrorCase{"repeat_overflow", ":a repeat goto 'a'", 20, "N\xC3\xA4he Zeile 1: RUNTIME: stack overflow in repeat"},
        ErrorCase{"error_label_goto_leaks", "let i& = 0 :l let i& = i& + 1 let d& = diskfree('Q:') quit :ErrDiskFree goto 'l'",
                  20, "N\xC3\xA4he Zeile 1: RUNTIME: stack overflow in gosub"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlFlow, WhileOverflowAfterFiftyEntries) {
  Harness h;
  std::string s;
  for (int i = 0; i < 51; ++i) s += "while 1 ";
  // while looks for its endwhile on entry: the row endwhile_expected fails although its condition
  // is true. Without these the script would end in that error, which also has code 20, and not in
  // the overflow.
  for (int i = 0; i < 51; ++i) s += "endwhile ";
  EXPECT_EQ(h.exec(s + "quit"), 20);
  EXPECT_EQ(h.error_line, "dosinst: N\xC3\xA4he Zeile 1: RUNTIME: stack overflow in while");
}

// quit inside a label run by run_label stops that run at once and the caller
// learns it; back in the outer loop the quit ends the run too.
TEST(ControlFlow, QuitInsideRunLabel) {
  Harness h;
  h.load("let r = 'start' quit\n:lab let r = 'in' quit let r = 'after'\nreturn");
  Interpreter& in = h.run.interp;
  // load runs nothing, so the interpreter is put on the first token by hand.
  in.jump_to({0, 0});
  int caller_quit = 0;
  ASSERT_TRUE(in.run_label("LAB", caller_quit));
  EXPECT_EQ(caller_quit, 1);
  EXPECT_EQ(h.str("r"), "in");
  // The position is not restored to the caller's let, as it is after a return; the outer loop
  // therefore meets this quit next.
  EXPECT_EQ(in.token(), KW_QUIT);
  // An unknown label is reported by the result alone, where gosub would end the run with an error.
  EXPECT_FALSE(in.run_label("missing", caller_quit));
}

TEST(ControlFlow, RunLabelReturnsToTheCallersToken) {
  Harness h;
  h.load("let r = 'a' quit\n:lab let r = r + 'b' return");
  Interpreter& in = h.run.interp;
  in.jump_to({0, 0});  // current token: let
  int quit = 0;
  ASSERT_TRUE(in.run_label("lab", quit));
  EXPECT_EQ(quit, 0);
  EXPECT_EQ(in.token(), KW_LET);
  // The return took off the entry that the label's call had put on the stack.
  EXPECT_EQ(in.return_depth(), 0);
  EXPECT_EQ(h.str("r"), "b");  // the label ran before the caller's let
}

TEST(ControlFlow, MaxStepsEndsWithCodeFour) {
  Harness h;
  // Must be set before exec, which would otherwise never come back from this loop.
  h.run.interp.max_steps = 100;
  EXPECT_EQ(h.exec(":a goto 'a'"), EXIT_MAX_STEPS);
  EXPECT_EQ(h.run.interp.steps, 100u);
}

}  // namespace
}  // namespace dosinst::test
