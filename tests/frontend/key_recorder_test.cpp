// The key script written while a person types and clicks in the terminal:
// its entries, and that reading it back gives the program the same keys.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "frontend/key_recorder.h"
#include "frontend/key_script.h"

namespace dosinst {
namespace {

std::string recorded_keys(const std::vector<uint16_t>& words) {
  std::ostringstream out;
  {
    KeyRecorder r(out);
    for (uint16_t w : words) r.key(w);
  }
  return out.str();
}

// The code a program reads for a keystroke word: the character, else the
// scan code times 256.
uint16_t key_code(uint16_t word) { return (word & 0xFF) != 0 ? (word & 0xFF) : (word & 0xFF00); }

TEST(KeyRecorder, KeysBecomeNamesTextsAndRawWords) {
  struct Case {
    std::vector<uint16_t> words;
    const char* recorded;
  };
  const Case cases[] = {
      {{0x1E61, 0x3062, 0x1C0D}, "\"ab\"\nEnter\n"},
      {{0x3920}, "Space\n"},
      {{0x3920, 0x1E61}, "Space\n\"a\"\n"},
      {{0x2D78, 0x3920, 0x1579}, "\"x y\"\n"},
      {{0x0322, 0x2B5C}, "\"\\\"\\\\\"\n"},             // quote and backslash escaped
      {{0x0084, 0x008E, 0x00E1}, "\"\xC3\xA4\xC3\x84\xC3\x9F\"\n"},  // ä Ä ß in UTF-8
      {{0x00C9, 0x00B3}, "\"\xE2\x95\x94\xE2\x94\x82\"\n"},  // box drawing characters
      {{0x3002, 0x2E03}, "Ctrl-B\nCtrl-C\n"},
      {{0x2D00, 0x7C00}, "Alt-X\n0x7C00\n"},              // Alt-5 has no name
      {{0x8500, 0x8600, 0x5400, 0x7100}, "F11\nF12\nShift-F1\nAlt-F10\n"},
      {{0x4400, 0x3B00, 0x011B, 0x0F09, 0x0F00}, "F10\nF1\nEsc\nTab\nBackTab\n"},
      {{0x7300, 0x7400, 0x8400, 0x7600}, "Ctrl-Left\nCtrl-Right\nCtrl-PgUp\nCtrl-PgDn\n"},
      {{0x7700, 0x7500}, "Ctrl-Home\nCtrl-End\n"},
      {{0x4700, 0x4F00, 0x5300, 0x5200, 0x0E08}, "Home\nEnd\nDel\nIns\nBackspace\n"},
      {{0x1E61, 0x4800, 0x3062}, "\"a\"\nUp\n\"b\"\n"},   // a named key ends a run
      {{0x4C00, 0x0E7F}, "0x4C00\n0x0E7F\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    EXPECT_EQ(recorded_keys(c.words), c.recorded);
  }
}

// Every character a terminal can type, and the named keys, come back with
// the same key codes when the record is read as a key script.
TEST(KeyRecorder, ReadingTheRecordBackGivesTheSameKeyCodes) {
  std::vector<uint16_t> words;
  for (unsigned c = 1; c < 256; ++c) words.push_back(static_cast<uint16_t>(0x1000 | c));
  for (uint16_t w : {0x1C0D, 0x011B, 0x0F09, 0x0F00, 0x3920, 0x0E08, 0x5300, 0x4800, 0x7600, 0x4400, 0x8500})
    words.push_back(w);
  const std::string text = recorded_keys(words);
  KeyScript back;
  std::string error;
  ASSERT_TRUE(parse_key_script(text, back, error)) << error << "\n" << text;
  ASSERT_EQ(back.entries.size(), words.size()) << text;
  for (size_t i = 0; i < words.size(); ++i) {
    ASSERT_EQ(back.entries[i].kind, KeyEntry::Kind::key);
    EXPECT_EQ(key_code(back.entries[i].word), key_code(words[i])) << "word " << std::hex << words[i];
  }
}

// A disk change ends a text run and reads back as the same entry.
TEST(KeyRecorder, DiskChangesBecomeDiskEntries) {
  std::ostringstream out;
  {
    KeyRecorder r(out);
    r.key(0x1E61);
    r.disk(0, 2);
    r.key(0x3062);
    r.disk(1, 1);
  }
  EXPECT_EQ(out.str(), "\"a\"\ndisk A 2\n\"b\"\ndisk B 1\n");
  KeyScript back;
  std::string error;
  ASSERT_TRUE(parse_key_script(out.str(), back, error)) << error;
  ASSERT_EQ(back.entries.size(), 4u);
  EXPECT_EQ(back.entries[1].kind, KeyEntry::Kind::disk);
  EXPECT_EQ(back.entries[1].drive, 0);
  EXPECT_EQ(back.entries[1].disk, 2);
  EXPECT_EQ(back.entries[3].drive, 1);
}

MouseState at(int column, int row, uint16_t buttons) {
  return {static_cast<uint16_t>((column - 1) * 8), static_cast<uint16_t>((row - 1) * 8), buttons};
}

TEST(KeyRecorder, MouseStatesBecomePressMoveRelease) {
  struct Step {
    bool is_key;
    uint16_t word;
    MouseState mouse;
  };
  auto mouse = [](MouseState s) { return Step{false, 0, s}; };
  auto key = [](uint16_t w) { return Step{true, w, {}}; };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* recorded;
  };
  const Case cases[] = {
      {"click", {mouse(at(35, 14, 1)), mouse(at(35, 14, 0))}, "press 35 14\nrelease\n"},
      {"moves without a button merge into the last",
       {mouse(at(2, 2, 0)), mouse(at(3, 2, 0)), mouse(at(4, 3, 0)), mouse(at(4, 3, 1)), mouse(at(4, 3, 0))},
       "press 4 3\nrelease\n"},
      {"a hover before a key is kept", {mouse(at(10, 5, 0)), mouse(at(11, 5, 0)), key(0x1C0D)}, "move 11 5\nEnter\n"},
      {"a hover at the end is kept", {mouse(at(10, 5, 0))}, "move 10 5\n"},
      {"drag with the button held",
       {mouse(at(5, 5, 1)), mouse(at(6, 5, 1)), mouse(at(7, 6, 1)), mouse(at(7, 6, 0))},
       "press 5 5\nmove 6 5\nmove 7 6\nrelease\n"},
      {"released elsewhere", {mouse(at(5, 5, 1)), mouse(at(9, 9, 0))}, "press 5 5\nmove 9 9\nrelease\n"},
      {"pixels of one cell are one place", {mouse({8, 8, 0}), mouse({15, 15, 0})}, "move 2 2\n"},
      {"other buttons are not recorded", {mouse(at(1, 1, 2)), mouse(at(1, 1, 0)), mouse(at(1, 1, 4))}, ""},
      {"typing ends a run of text before a click",
       {key(0x1E61), mouse(at(3, 3, 1)), mouse(at(3, 3, 0)), key(0x3062)},
       "\"a\"\npress 3 3\nrelease\n\"b\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    {
      KeyRecorder r(out);
      for (const Step& s : c.steps) {
        if (s.is_key) r.key(s.word);
        else r.mouse(s.mouse);
      }
    }
    EXPECT_EQ(out.str(), c.recorded);
    KeyScript back;
    std::string error;
    EXPECT_TRUE(parse_key_script(out.str(), back, error)) << error;
  }
}

}  // namespace
}  // namespace dosinst
