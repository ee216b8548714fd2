#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

TEST(Cp437, CharacterToByte) {
  struct Case {
    char32_t c;
    std::optional<uint8_t> glyph, character;
  };
  const Case cases[] = {
      {U'A', 'A', 'A'},
      {U' ', ' ', ' '},
      {U'\u00E4', 0x84, 0x84},
      {U'\u263A', 0x01, 0x01},        // the face of 01h
      {U'\u2302', 0x7F, 0x7F},        // the house of 7Fh
      {U'\u00A0', 0xFF, 0xFF},
      {U'\u00DF', 0xE1, 0xE1},
      {U'\u03B2', std::nullopt, 0xE1},  // Greek beta typed for the sharp s
      {U'\n', std::nullopt, std::nullopt},
      {0x7F, std::nullopt, std::nullopt},
      {0x9B, std::nullopt, std::nullopt},
      {U'\u20AC', std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_of_glyph(c.c), c.glyph) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(cp437_of_character(c.c), c.character) << static_cast<uint32_t>(c.c);
  }
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(cp437_of_glyph(cp437_glyph(static_cast<uint8_t>(b))), static_cast<uint8_t>(b)) << b;
}

TEST(Cp437, Utf8SequenceLengthOfLeadBytes) {
  struct Case {
    uint8_t lead;
    size_t length;
  };
  const Case cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC2, 2}, {0xDF, 2},
                        {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(utf8_sequence_length(c.lead), c.length) << int{c.lead};
}

TEST(Cp437, DecodeUtf8CharTakesOnlyWellFormedSequences) {
  struct Case {
    std::string text;
    std::optional<char32_t> c;
    size_t length;
  };
  const std::vector<Case> cases = {
      {"a", U'a', 1},
      {"\xC3\xA4x", U'\u00E4', 2},
      {"\xE2\x94\x80", U'\u2500', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"", std::nullopt, 1},
      {"\xC3", std::nullopt, 1},                 // cut
      {"\xC3(", std::nullopt, 1},                // bad continuation byte
      {"\xA4", std::nullopt, 1},                 // a continuation byte alone
      {"\xC0\x80", std::nullopt, 1},             // overlong NUL
      {"\xE0\x80\xAF", std::nullopt, 1},         // overlong slash
      {"\xED\xA0\x80", std::nullopt, 1},         // surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 1},     // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    size_t length = 99;
    EXPECT_EQ(decode_utf8_char(c.text, length), c.c) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

TEST(Cp437, TextConversionOfGlyphsAndUnknownSequences) {
  // A surrogate is one whole sequence, so one unknown character.
  EXPECT_EQ(utf8_to_cp437("\xED\xA0\x80z"), "?z");
  EXPECT_EQ(utf8_to_cp437("\xE2\x98\xBA\xE2\x8C\x82"), "\x01\x7F");
  EXPECT_EQ(utf8_to_cp437("\xCE\xB2"), "?");
}

TEST(Cp437, CaseConversionOfLettersAndUmlauts) {
  struct Case {
    uint8_t lower, upper;
  };
  const Case pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}};
  for (const Case& c : pairs) {
    EXPECT_EQ(cp437_upper(c.lower), c.upper) << int{c.lower};
    EXPECT_EQ(cp437_lower(c.upper), c.lower) << int{c.upper};
    EXPECT_EQ(cp437_upper(c.upper), c.upper) << int{c.upper};
    EXPECT_EQ(cp437_lower(c.lower), c.lower) << int{c.lower};
  }
  // No pair of its own: the sharp s, accented letters without an upper
  // case cell here, digits and signs stay as they are.
  for (uint8_t c : {uint8_t{0xE1}, uint8_t{0x87}, uint8_t{0x80}, uint8_t{0x82}, uint8_t{'1'}, uint8_t{'@'}, uint8_t{'['}}) {
    EXPECT_EQ(cp437_upper(c), c) << int{c};
    EXPECT_EQ(cp437_lower(c), c) << int{c};
  }
}

}  // namespace
}  // namespace dosinst
