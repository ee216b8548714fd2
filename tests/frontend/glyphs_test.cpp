// Code page 437 glyphs and the way back from UTF-8.
#include <gtest/gtest.h>

#include "frontend/glyphs.h"
#include "platform/cp437.h"

namespace dosinst {
namespace {

TEST(Glyphs, CellsShowTheirCodePageCharacter) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x00, U' '},    {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x10, U'\u25BA'}, {0x11, U'\u25C4'},
      {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {'A', U'A'},     {0x7F, U'\u2302'}, {0x84, U'\u00E4'},
      {0x8E, U'\u00C4'}, {0x94, U'\u00F6'}, {0x99, U'\u00D6'}, {0x81, U'\u00FC'}, {0x9A, U'\u00DC'},
      {0xE1, U'\u00DF'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDA, U'\u250C'},
      {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [cell, glyph] : cases) EXPECT_EQ(cp437_glyph(cell), glyph) << std::hex << int(cell);
}

TEST(Glyphs, EveryCellButTheBlankIsDistinctAndMapsBack) {
  // The loop starts at 1 because cell 0x00 shows the same blank as cell 0x20. One glyph cannot map
  // back to two cells, and the pass for c = 32 requires the blank to come back as 0x20. Two other
  // cells sharing a glyph would fail here for at least one of them.
  for (int c = 1; c < 256; ++c) {
    const auto back = cp437_of_glyph(cp437_glyph(static_cast<uint8_t>(c)));
    // Stops the test before the next line would read an empty optional.
    ASSERT_TRUE(back.has_value()) << c;
    EXPECT_EQ(*back, c);
  }
}

TEST(Glyphs, Utf8RoundTrip) {
  EXPECT_EQ(cp437_glyphs_to_utf8("\x84\xC9\xCD\xBB"), "\xC3\xA4\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
  // The literals are split before the "e" because a hexadecimal escape takes every hex digit that
  // follows: "\x9Fe" would be one oversized escape instead of the byte 9Fh and a letter.
  EXPECT_EQ(utf8_to_cp437_strict("Gr\xC3\xB6\xC3\x9F" "e"), std::optional<std::string>("Gr\x94\xE1" "e"));
  EXPECT_EQ(utf8_to_cp437_strict("\xE2\x82\xAC"), std::nullopt);   // no euro sign in the code page
  EXPECT_EQ(utf8_to_cp437_strict("\xC0\x80"), std::nullopt);       // overlong form
  EXPECT_EQ(utf8_to_cp437_strict("\xED\xA0\x80"), std::nullopt);   // surrogate
  std::string four;
  append_utf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

TEST(Glyphs, AsciiLookAlikesArePrintable) {
  for (int c = 0; c < 256; ++c) {
    const char a = ascii_look_alike(static_cast<uint8_t>(c));
    // A byte above 7Eh fails whether char is signed or not: as a negative value it misses the
    // lower bound, as a positive one the upper.
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
  }
  EXPECT_EQ(ascii_look_alike(0x84), 'a');
  EXPECT_EQ(ascii_look_alike(0xCD), '=');
  EXPECT_EQ(ascii_look_alike('Z'), 'Z');
}

}  // namespace
}  // namespace dosinst
