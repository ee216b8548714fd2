#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace dosinst {
namespace {

TEST(Cp437, TextConversionBothWays) {
  struct Case {
    std::string cp437, utf8;
  };
  const std::vector<Case> cases = {
      {"N\x84he Zeile 3", "N\xC3\xA4he Zeile 3"},
      {"GR\x9AN \x99l \x8E \xE1", "GR\xC3\x9CN \xC3\x96l \xC3\x84 \xC3\x9F"},
      {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},  // double-line frame corner and edge
      {"line\nbreak", "line\nbreak"},
      {"\xFF", "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8);
    EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437);
  }
}

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp437(cp437_glyphs_to_utf8(one)), one) << b;
  }
  EXPECT_EQ(cp437_glyphs_to_utf8(std::string(1, '\0')), " ");
  EXPECT_EQ(cp437_glyph(0x01), U'\u263A');
  EXPECT_EQ(cp437_glyph(0x7F), U'\u2302');
}

TEST(Cp437, UnknownAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(utf8_to_cp437("\xE2\x82\xAC"), "?");          // the euro sign is not in the code page
  EXPECT_EQ(utf8_to_cp437("a\xC3"), "a?");                // cut sequence
  EXPECT_EQ(utf8_to_cp437("\xC3(x"), "?(x");              // bad continuation byte
  EXPECT_EQ(utf8_to_cp437("\xF0\x9F\x98\x80!"), "?!");    // outside the basic plane
}

}  // namespace
}  // namespace dosinst
