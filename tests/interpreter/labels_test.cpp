/*
 * Checks how the label table is built from a loaded script and how goto and find_label use it, by
 * running scripts whole or by loading them and asking the interpreter directly.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "startup/script_lines.h"

namespace dosinst::test {
namespace {

TEST(Labels, SameHashToldApartByName) {
  // The two names must share a hash, or the test would prove nothing.
  ASSERT_EQ(label_hash("AD"), label_hash("CC"));
  Harness h;
  ASSERT_EQ(h.exec("goto 'cc' quit :ad let r = 'ad' quit :cc let r = 'cc' quit"), 0) << h.error_line;
  EXPECT_EQ(h.str("r"), "cc");
}

TEST(Labels, OnlyColonAndIdentifierMakeALabel) {
  Harness h;
  // Blanks may follow the colon. A keyword, string or number after it makes no label, nor does a
  // colon inside a string or comment.
  h.load(":one : two :quit :'str' :5 x :three\n'a:b' ; :four");
  EXPECT_EQ(h.run.interp.label_count(), 3u);
  ScriptPos p;
  for (const char* name : {"ONE", "two", "Three"}) EXPECT_TRUE(h.run.interp.find_label(name, p)) << name;
  for (const char* name : {"quit", "four", "b", "str"}) EXPECT_FALSE(h.run.interp.find_label(name, p)) << name;
}

TEST(Labels, PositionIsAfterTheName) {
  Harness h;
  h.load("quit\n:target let");
  ScriptPos p;
  ASSERT_TRUE(h.run.interp.find_label("TARGET", p));
  h.run.interp.jump_to(p);
  EXPECT_EQ(h.run.interp.token(), KW_LET);
}

TEST(Labels, TableGrowsPastTwoHundred) {
  std::string script = "goto 'l250' quit\n";
  for (int i = 0; i < 300; ++i) script += ":l" + std::to_string(i) + " let r& = " + std::to_string(i) + " quit\n";
  Harness h;
  ASSERT_EQ(h.exec(script), 0) << h.error_line;
  EXPECT_EQ(h.run.interp.label_count(), 300u);
  EXPECT_EQ(h.num("r&"), 250);
}

TEST(Labels, ErrorLineCountsOnlyNonEmptyLines) {
  Harness h;
  EXPECT_EQ(h.exec("let a = 'x'\n\n   \n; comment\ngoto 'missing'\nquit"), 20);
  EXPECT_EQ(h.error_line, "dosinst: Zeile 5: RUNTIME: label missing not found");
}

}  // namespace
}  // namespace dosinst::test
