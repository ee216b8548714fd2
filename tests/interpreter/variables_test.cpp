/*
 * Checks the interpreter's variable store: how names are matched, what reading an unknown name
 * gives, and the limits on value length, name length and number of variables. Scripts run through
 * exec, which gives 0 on success and 10 when a limit is hit; the values left behind are then read
 * back by name.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace dosinst::test {
namespace {

TEST(Variables, NamesIgnoreCaseAndKeepFirstSpelling) {
  Harness h;
  ASSERT_EQ(h.exec("let DIR = 'c:\\x' let r = dir let dir = 'y' quit"), 0);
  EXPECT_EQ(h.str("r"), "c:\\x");
  EXPECT_EQ(h.str("Dir"), "y");
  // DIR and r: the later let dir wrote to the existing entry.
  EXPECT_EQ(h.run.interp.variable_count(), 2u);
}

TEST(Variables, StringAndNumberOfOneNameAreTwoVariables) {
  Harness h;
  ASSERT_EQ(h.exec("let a = 'text' let a& = 7 let s = a& let n& = a& quit"), 0);
  EXPECT_EQ(h.str("a"), "text");
  EXPECT_EQ(h.num("a&"), 7);
  EXPECT_EQ(h.str("s"), "");  // a numeric variable read as a string operand
  EXPECT_EQ(h.num("n&"), 7);
}

TEST(Variables, ReadingNeverCreates) {
  Harness h;
  ASSERT_EQ(h.exec("let n& = x& + 1 let s = y + 'z' quit"), 0);
  EXPECT_EQ(h.run.interp.get_number_var("x&"), nullptr);
  EXPECT_EQ(h.run.interp.get_string_var("y"), nullptr);
  // The unknown x& counted as 0, and the unknown y below as an empty string.
  EXPECT_EQ(h.num("n&"), 1);
  EXPECT_EQ(h.str("s"), "z");
}

TEST(Variables, StringLengthLimit) {
  // A literal token holds at most 127 characters; joined values can be longer.
  struct Case {
    std::string expr;
    size_t length;
    int code;
  };
  // The 200 character literal passes because the scanner has already cut it to 127. Only joining
  // gets past the limit: 1 + 126 = 127 is stored, 1 + 127 = 128 ends the run with 10.
  for (const Case& c : {Case{"'" + std::string(127, 'q') + "'", 127, 0}, Case{"'" + std::string(200, 'q') + "'", 127, 0},
                        Case{"'q' + '" + std::string(126, 'q') + "'", 127, 0},
                        Case{"'q' + '" + std::string(127, 'q') + "'", 128, 10}}) {
    Harness h;
    EXPECT_EQ(h.exec("let s = " + c.expr + " quit"), c.code) << c.length;
    if (c.code == 0) {
      EXPECT_EQ(h.str("s").size(), c.length);
    }
  }
  Harness h;
  h.exec("let s = 'a' + '" + std::string(127, 'q') + "' quit");
  EXPECT_EQ(h.error_line, "dosinst: Zeile 1: RUNTIME: String variable s too long.");
}

TEST(Variables, FiftyVariablesThenTheStoreIsFull) {
  std::string script;
  for (int i = 0; i < 50; ++i) script += "let v" + std::to_string(i) + "& = " + std::to_string(i) + "\n";
  Harness fifty;
  // Assigning to names that exist must still work with all 50 places taken.
  ASSERT_EQ(fifty.exec(script + "let v0& = 99 let V49& = 1 quit"), 0) << fifty.error_line;
  EXPECT_EQ(fifty.num("v0&"), 99);
  EXPECT_EQ(fifty.num("v49&"), 1);
  Harness more;
  EXPECT_EQ(more.exec(script + "let extra = 'x' quit"), 10);
  EXPECT_EQ(more.error_line, "dosinst: Zeile 51: RUNTIME: Too many variables.");
}

TEST(Variables, LongNamesAreCutToEight) {
  Harness h;
  // The & is kept when a numeric name is cut: abcdefghzz& is stored as abcdefgh&, apart from the
  // string abcdefgh.
  ASSERT_EQ(h.exec("let abcdefghij = 'long' let r = ABCDEFGHXY let abcdefghzz& = 3 let n& = abcdefgh& quit"), 0);
  EXPECT_EQ(h.str("r"), "long");
  EXPECT_EQ(h.str("abcdefgh"), "long");
  EXPECT_EQ(h.num("n&"), 3);
}

TEST(Variables, ReferenceStaysInPlace) {
  Harness h;
  std::string& ref = h.run.interp.string_var_ref("field");
  // 40 further variables stay below the limit of 50 and would expose a store that moves its
  // entries as it grows, leaving ref dangling.
  for (int i = 0; i < 40; ++i) h.run.interp.set_number_var("n" + std::to_string(i) + "&", i);
  ref = "edited";
  EXPECT_EQ(h.str("FIELD"), "edited");
}

TEST(Variables, TooLongBlanksTheWindowInGrey) {
  Harness h;
  h.run.screen.set_attr(0x1F);
  h.run.screen.write_text("XYZ");
  EXPECT_EQ(h.exec("let s = 'x' + '" + std::string(127, 'q') + "' quit"), 10);
  // Text cells are pairs of character and attribute, so cells[0] held the X written above and
  // cells[1] its 0x1F.
  const uint8_t* cells = h.m.displayed_screen();
  EXPECT_EQ(cells[0], ' ');   // the top-left corner lies outside the error box
  EXPECT_EQ(cells[1], 0x07);
}

}  // namespace
}  // namespace dosinst::test
