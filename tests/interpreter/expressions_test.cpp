/*
 * Puts expressions into short scripts, runs each on a fresh Harness and checks what is left
 * behind. The number and string tables need a run that ends with 0 and then read r& or r. The
 * error table compares the exit code and the whole error line instead.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace dosinst::test {
namespace {

struct NumberCase {
  std::string expr;
  int32_t value;
};

class NumberExpressions : public ::testing::TestWithParam<NumberCase> {};

// The rows may use a& (1) and b& (2). The exit code is asserted first because num gives INT32_MIN
// for a variable that does not exist, a value some rows expect.
TEST_P(NumberExpressions, Evaluate) {
  Harness h;
  ASSERT_EQ(h.exec("let a& = 1 let b& = 2 let r& = " + GetParam().expr + " quit"), 0) << h.error_line;
  EXPECT_EQ(h.num("r&"), GetParam().value) << GetParam().expr;
}

// Quotients cut toward zero, a zero divisor gives 0, and results wrap at 32 bits. The | binds
// tighter than =, so a&=1 | b&=2 is read as (a& = (1|2)) = 2: 1 = 1 gives 1, then 1 = 2 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberExpressions,
    ::testing::Values(NumberCase{"7/2", 3}, NumberCase{"-7/2", -3}, NumberCase{"-7%2", -1}, NumberCase{"7%-2", 1},
                      NumberCase{"5/0", 0}, NumberCase{"5%0", 0}, NumberCase{"5/0+3", 3}, NumberCase{"1<2=1", 1},
                      NumberCase{"2>1>0", 1}, NumberCase{"1<>2", 1}, NumberCase{"2<>2", 0}, NumberCase{"2<=2", 1},
                      NumberCase{"3< =2", 0}, NumberCase{"2>=3", 0}, NumberCase{"!0", 1}, NumberCase{"!5", 0},
                      NumberCase{"--3", 3}, NumberCase{"-(2+3)*2", -10}, NumberCase{"2+3*4", 14},
                      NumberCase{"(2+3)*4", 20}, NumberCase{"4&0", 0}, NumberCase{"4|0", 1}, NumberCase{"a&=1 | b&=2", 0},
                      NumberCase{"(a&=1) | (b&=2)", 1}, NumberCase{"undefined&", 0}, NumberCase{"a&+b&*10", 21},
                      NumberCase{"2147483647+1", INT32_MIN}, NumberCase{"4294967297", 1},
                      NumberCase{"0-2147483647-1", INT32_MIN}, NumberCase{"(0-2147483647-1)/-1", INT32_MIN},
                      NumberCase{"(0-2147483647-1)%-1", 0}, NumberCase{"65536*65536", 0}, NumberCase{"10-4-3", 3},
                      NumberCase{"memfree()<5*1024", 0}, NumberCase{"len('abc')*2", 6}));

struct StringCase {
  std::string expr;
  std::string value;
};

class StringExpressions : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringExpressions, Evaluate) {
  Harness h;
  ASSERT_EQ(h.exec("let s = 'x' let n& = 5 let r = " + GetParam().expr + " quit"), 0) << h.error_line;
  EXPECT_EQ(h.str("r"), GetParam().value) << GetParam().expr;
}

// A number variable adds nothing to a string, an unknown name reads as empty, and S finds s
// because letter case is ignored.
INSTANTIATE_TEST_SUITE_P(Table, StringExpressions,
                         ::testing::Values(StringCase{"'a'+\"b\"+s", "abx"}, StringCase{"s+n&", "x"},
                                           StringCase{"nothing", ""}, StringCase{"S", "x"},
                                           StringCase{"'a'+str(12)", "a12"}));

struct ErrorCase {
  std::string script;
  int code;
  std::string line;
};

class ExpressionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ExpressionErrors, EndTheRun) {
  Harness h;
  EXPECT_EQ(h.exec(GetParam().script), GetParam().code);
  EXPECT_EQ(h.error_line, "dosinst: " + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionErrors,
    ::testing::Values(ErrorCase{"let s = 5 quit", 20, "Zeile 1: RUNTIME: stringval expected"},
                      ErrorCase{"let n& = 'a' quit", 20, "Zeile 1: RUNTIME: numval2 expected"},
                      ErrorCase{"let n& = x quit", 20, "Zeile 1: RUNTIME: numval2 expected"},
                      ErrorCase{"let n& = (1+2\nquit", 20, "Zeile 2: RUNTIME: ')' expected"},
                      ErrorCase{"let n& = 1 =< 2 quit", 20, "Zeile 1: RUNTIME: numval2 expected"},
                      ErrorCase{"let s = 'a' + quit", 20, "Zeile 1: RUNTIME: stringval expected"}));

// A concatenation is built whole; stored in a variable it must fit 127.
TEST(Expressions, LongConcatenationIsRefusedWhenStored) {
  // One part fits a variable, two make 200 characters. The scopy brings them down to 127, the
  // longest value that can be stored; without it the run ends with 10.
  const std::string part(100, 'y');
  Harness ok;
  ASSERT_EQ(ok.exec("let a = '" + part + "' let b = scopy(a + a, 1, 127) quit"), 0);
  EXPECT_EQ(ok.str("b").size(), 127u);
  Harness bad;
  EXPECT_EQ(bad.exec("let a = '" + part + "' let b = a + a quit"), 10);
  EXPECT_EQ(bad.error_line, "dosinst: Zeile 1: RUNTIME: String variable b too long.");
}

}  // namespace
}  // namespace dosinst::test
