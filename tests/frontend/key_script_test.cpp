// Key scripts: every kind of token, comments, letter case, texts in UTF-8
// and the errors.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "frontend/key_script.h"

namespace dosinst {

// How gtest shows an entry in a failure.
void PrintTo(const KeyEntry& e, std::ostream* os) {
  *os << "{kind " << static_cast<int>(e.kind) << " word " << std::hex << e.word << std::dec << " at " << e.column << ","
      << e.row << "}";
}

namespace {

using K = KeyEntry::Kind;

// Characters typed from a quoted text are expected with a zero high byte, so key('a') is 0x0061,
// while the raw token 0x1e61 keeps its high byte.
KeyEntry key(uint16_t w) {
  KeyEntry e;
  e.word = w;
  return e;
}
// Also builds snap entries, which carry no position. Release and snap leave column and row at 0, a
// place no script can name because columns and rows count from 1.
KeyEntry mouse(K k, int c = 0, int r = 0) {
  KeyEntry e;
  e.kind = k;
  e.column = c;
  e.row = r;
  return e;
}
// Drives count from 0, so A is 0 and Z is 25; the disk number is taken as written, from 1.
KeyEntry disk(int drive, int number) {
  KeyEntry e;
  e.kind = K::disk;
  e.drive = drive;
  e.disk = number;
  return e;
}
KeyEntry expect(const std::string& cp437, int line) {
  KeyEntry e;
  e.kind = K::expect;
  e.text = cp437;
  e.line = line;
  return e;
}

TEST(KeyScript, TokensBecomeEntries) {
  // One token can give several entries or none: "click 10 5" becomes a press at 10,5 and a release
  // without a place, "aB" becomes two keys, and an empty text adds nothing. Line breaks count as
  // blanks between a word and its arguments, so "press", 2 and 3 may stand on three lines.
  const std::pair<std::string, std::vector<KeyEntry>> cases[] = {
      {"", {}},
      {"  # only a comment\n\n", {}},
      {"Enter Esc Tab BackTab Space Backspace",
       {key(0x1C0D), key(0x011B), key(0x0F09), key(0x0F00), key(0x3920), key(0x0E08)}},
      {"Del Ins Home End PgUp PgDn", {key(0x5300), key(0x5200), key(0x4700), key(0x4F00), key(0x4900), key(0x5100)}},
      {"Up Down Left Right", {key(0x4800), key(0x5000), key(0x4B00), key(0x4D00)}},
      {"CtrlLeft CtrlRight CtrlPgUp CtrlPgDn", {key(0x7300), key(0x7400), key(0x8400), key(0x7600)}},
      {"F1 f5 F10", {key(0x3B00), key(0x3F00), key(0x4400)}},
      {"ENTER enter eNtEr", {key(0x1C0D), key(0x1C0D), key(0x1C0D)}},
      {"\"aB\"", {key('a'), key('B')}},
      {"\"\xC3\xA4\xC3\x84\xC3\x9F\"", {key(0x84), key(0x8E), key(0xE1)}},  // ä Ä ß
      {"\"a\\\"b\\\\\"", {key('a'), key('"'), key('b'), key('\\')}},
      {"\"# not a comment\"", {key('#'), key(' '), key('n'), key('o'), key('t'), key(' '), key('a'), key(' '),
                               key('c'), key('o'), key('m'), key('m'), key('e'), key('n'), key('t')}},
      {"\"\"", {}},
      {"0x1e61 0X4800 0x0", {key(0x1E61), key(0x4800), key(0x0000)}},
      {"Enter# comment right after\nEsc", {key(0x1C0D), key(0x011B)}},
      {"press 1 1 move 80 25 release", {mouse(K::press, 1, 1), mouse(K::move, 80, 25), mouse(K::release)}},
      {"click 10 5", {mouse(K::press, 10, 5), mouse(K::release)}},
      {"CLICK 3 4\tSnap", {mouse(K::press, 3, 4), mouse(K::release), mouse(K::snap)}},
      {"F11 F12 Ctrl-Home CtrlEnd", {key(0x8500), key(0x8600), key(0x7700), key(0x7500)}},
      {"Ctrl-A ctrlz CTRL-c Alt-A altz ALT-x", {key(0x1E01), key(0x2C1A), key(0x2E03), key(0x1E00), key(0x2C00), key(0x2D00)}},
      {"Alt-F1 altf10 ShiftF1 Shift-F10 shift-f5", {key(0x6800), key(0x7100), key(0x5400), key(0x5D00), key(0x5800)}},
      {"expect \"Weiter\" Enter", {expect("Weiter", 1), key(0x1C0D)}},
      {"\n# a comment\nEXPECT\n  \"Gr\xC3\xB6\xC3\x9F" "e \\\"x\\\"\"", {expect("Gr\x94\xE1" "e \"x\"", 3)}},
      {"press\n 2\n 3", {mouse(K::press, 2, 3)}},
      {"disk A 2 DISK b: 1 Enter", {disk(0, 2), disk(1, 1), key(0x1C0D)}},
      {"disk z 99", {disk(25, 99)}},
  };
  for (const auto& [text, expected] : cases) {
    // A new script for each case, so that entries of an earlier case cannot turn up in the
    // comparison.
    KeyScript ks;
    std::string error;
    SCOPED_TRACE(text);
    ASSERT_TRUE(parse_key_script(text, ks, error)) << error;
    // On a mismatch the entries are shown by PrintTo above, which prints kind, word, column and
    // row only. Two entries that differ in text, line, drive or disk look the same in the failure
    // output.
    EXPECT_EQ(ks.entries, expected);
  }
}

TEST(KeyScript, BadTokensNameTheirLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"Enter\nEnterr", "line 2: unknown token 'Enterr'"},
      {"F13", "unknown token 'F13'"},
      {"Ctrl-1", "unknown token 'Ctrl-1'"},
      {"Ctrl--A", "unknown token 'Ctrl--A'"},
      {"Shift-F11", "unknown token 'Shift-F11'"},
      {"expect", "line 1: 'expect' needs a text in quotes"},
      {"expect Enter", "'expect' needs a text in quotes"},
      {"expect \"\"", "'expect' needs a text in quotes"},  // would match any screen
      {"expect \"\xE2\x82\xAC\"", "code page 437 lacks"},
      {"\nexpect \"open", "line 2: text without closing quote"},
      {"0x12345", "unknown token '0x12345'"},
      {"0xG1", "unknown token '0xG1'"},
      {"0x", "unknown token '0x'"},
      {"\"open", "line 1: text without closing quote"},
      {"\"line\nbreak\"", "text without closing quote"},
      {"\"a\\nb\"", "bad escape"},
      {"\"\xE2\x82\xAC\"", "code page 437 lacks"},  // the euro sign
      {"\"\xC3\"", "code page 437 lacks"},          // a cut UTF-8 sequence
      {"press 1", "needs a column 1-80 and a row 1-25"},
      {"press 0 1", "needs a column"},
      {"move 81 1", "needs a column"},
      {"click 1 26", "needs a column"},
      {"click x 2", "needs a column"},
      {"\n\n  press 5 5 5", "line 3: unknown token '5'"},
      {"disk", "line 1: 'disk' needs a drive letter and a disk number (disk A 2)"},
      {"disk A", "'disk' needs a drive letter and a disk number"},
      {"disk A 0", "'disk' needs a drive letter and a disk number"},
      {"disk AB 2", "'disk' needs a drive letter and a disk number"},
      {"disk 1 2", "'disk' needs a drive letter and a disk number"},
      {"disk A x", "'disk' needs a drive letter and a disk number"},
  };
  for (const auto& [text, message] : cases) {
    KeyScript ks;
    std::string error;
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_key_script(text, ks, error));
    // Searching for a part lets a case leave out the line number or the end of the message.
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

// Every modifier name with and without its hyphen and in any letter case;
// the stated name of each word reads back as the same word.
TEST(KeyScript, ModifierNamesInEveryForm) {
  // The first string is the exact spelling key_name_of must return. For Ctrl with a letter the low
  // byte is the letter's place in the alphabet: M is the 13th, so Ctrl-M is 0x320D, while Alt-M
  // has the same high byte and a zero low byte.
  const std::pair<const char*, uint16_t> cases[] = {
      {"Ctrl-Left", 0x7300}, {"Ctrl-Right", 0x7400}, {"Ctrl-PgUp", 0x8400}, {"Ctrl-PgDn", 0x7600},
      {"Ctrl-Home", 0x7700}, {"Ctrl-End", 0x7500},   {"Ctrl-B", 0x3002},    {"Ctrl-M", 0x320D},
      {"Alt-Q", 0x1000},     {"Alt-M", 0x3200},      {"Alt-F5", 0x6C00},    {"Shift-F2", 0x5500},
  };
  for (const auto& [stated, word] : cases) {
    std::string joined = stated;
    // Removes the one hyphen, so "Ctrl-Left" becomes "CtrlLeft". A stated name without a hyphen
    // would make erase throw, so each row needs one.
    joined.erase(joined.find('-'), 1);
    std::string upper, lower;
    for (char c : std::string(stated)) {
      // The cast to unsigned char comes first because toupper and tolower are undefined for
      // negative values other than EOF.
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const std::string& form : {std::string(stated), joined, upper, lower}) EXPECT_EQ(named_key_word(form), word) << form;
    EXPECT_EQ(key_name_of(word), std::optional<std::string>(stated));
  }
  // The counter is wider than 16 bits on purpose: a uint16_t would wrap from 0xFFFF to 0 and the
  // loop would not end. Words without a name are passed over. If two words shared a name, at least
  // one would fail to read back as itself.
  for (unsigned w = 0; w < 0x10000; ++w) {
    const auto name = key_name_of(static_cast<uint16_t>(w));
    if (name) {
      EXPECT_EQ(named_key_word(*name), w) << *name;
    }
  }
  EXPECT_EQ(key_name_of(0x7C00), std::nullopt);  // Alt-5 has no name
}

TEST(KeyScript, KnowsWhetherItUsesTheMouse) {
  // A lone release already counts as mouse use, but snap does not, although the helper above
  // builds both.
  const std::pair<std::string, bool> cases[] = {
      {"Enter \"x\" snap", false}, {"release", true}, {"Enter click 1 1", true}, {"move 2 2", true}};
  for (const auto& [text, mouse_used] : cases) {
    KeyScript ks;
    std::string error;
    ASSERT_TRUE(parse_key_script(text, ks, error)) << error;
    EXPECT_EQ(ks.has_mouse(), mouse_used) << text;
  }
}

}  // namespace
}  // namespace dosinst
