/*
 * Tests the rules for 8.3 names on plain strings, without a drive or folder. Names typed by a
 * program and names found on the host go through different functions: to_83 cuts long parts to
 * fit, while visible_name refuses them. Patterns are compared as if both sides were padded to
 * eight and three characters, the form fcb_form produces.
 */
#include <gtest/gtest.h>

#include "platform/dos_names.h"

namespace dosinst::dosname {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(DosNames, WildcardsMatchAsFcbNames) {
  // Padded, "FILE?.TXT" has one free place after FILE and then blanks: FILE1 fits, FILE fits with
  // a blank there, and FILE12 fails on its 2.
  const MatchCase cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "README.TXT", false},  // "*" alone wants no extension
      {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},
      {"*.T?T", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"FILE?.TXT", "FILE.TXT", true},  // "?" also matches the padding blank
      {"FILE?.TXT", "FILE1.TXT", true},
      {"FILE?.TXT", "FILE12.TXT", false},
      {"A*B.TXT", "AXYZ.TXT", true},  // everything after "*" in its part is ignored
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      {"README.TXT", "README.TXT", true},
      {"README.TXT", "README.TXZ", false},
      {"????????.???", "ABCDEFGH.IJK", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", ".", true},
      {"A*.*", ".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

struct NameCase {
  const char* given;
  const char* expected;  // nullptr: refused
};

TEST(DosNames, NamesAreCutToEightDotThreeInUpperCase) {
  // Too long is cut, eight characters before the dot and three after it; a character that is not
  // allowed, a second dot or an empty base refuses the name.
  const NameCase cases[] = {
      {"readme.txt", "README.TXT"},
      {"VeryLongName.Text", "VERYLONG.TEX"},
      {"abc.", "ABC"},
      {"a", "A"},
      {"gr\x81n.txt", "GR\x81N.TXT"},  // bytes above 7Fh have no case here
      {"", nullptr},
      {".txt", nullptr},
      {"a.b.c", nullptr},
      {"a b", nullptr},
      {"a*.txt", nullptr},
      {"a?", nullptr},
      {"x+y", nullptr},
      {"semi;colon", nullptr},
      {"quote\"", nullptr},
  };
  for (const auto& c : cases) {
    auto got = to_83(c.given);
    if (c.expected)
      EXPECT_EQ(got, std::optional<std::string>(c.expected)) << c.given;
    else
      EXPECT_FALSE(got.has_value()) << c.given;
  }
}

TEST(DosNames, WildcardsAreKeptOnlyWhenAllowed) {
  EXPECT_EQ(to_83("*.txt", true), std::optional<std::string>("*.TXT"));
  EXPECT_EQ(to_83("file?.*", true), std::optional<std::string>("FILE?.*"));
  EXPECT_FALSE(to_83("*.txt", false).has_value());
}

TEST(DosNames, OnlyValidEightDotThreeHostNamesAreVisible) {
  // to_83 would cut the fourth name to CMAKELIS.TXT; here it has no DOS name at all. A trailing
  // dot is refused too, though to_83 drops it.
  const NameCase cases[] = {
      {"readme.txt", "README.TXT"},
      {"ABCDEFGH.IJK", "ABCDEFGH.IJK"},
      {"Makefile", "MAKEFILE"},
      {"CMakeLists.txt", nullptr},  // base longer than 8
      {"file.html", nullptr},       // extension longer than 3
      {".hidden", nullptr},
      {"archive.tar.gz", nullptr},
      {"trailing.", nullptr},
      {"with space", nullptr},
      {"a+b", nullptr},
  };
  for (const auto& c : cases) {
    auto got = visible_name(c.given);
    if (c.expected)
      EXPECT_EQ(got, std::optional<std::string>(c.expected)) << c.given;
    else
      EXPECT_FALSE(got.has_value()) << c.given;
  }
}

TEST(DosNames, FcbFormPadsAndFillsStars) {
  // The dot is not stored: A is followed by seven blanks and B by two, 11 characters in all. In
  // ".." the dots are the name itself and separate nothing.
  EXPECT_EQ(fcb_form("A.B"), "A       B  ");
  EXPECT_EQ(fcb_form("AB*.T*"), "AB??????T??");
  EXPECT_EQ(fcb_form(".."), "..         ");
}

}  // namespace
}  // namespace dosinst::dosname
