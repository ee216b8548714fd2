// Field templates: lengths, acceptance and case conversion, including the
// malformed templates the reader absorbs.
#include <gtest/gtest.h>

#include <string>

#include "screen/templates.h"

namespace dosinst {
namespace {

class Templates : public ::testing::Test {
 protected:
  void SetUp() override { t.init_classes(); }
  FieldTemplate t;
};

struct AcceptCase {
  const char* tmpl;
  std::string text;
  bool accepted;
};

TEST_F(Templates, AcceptsTextsAsThePictureAllows) {
  const AcceptCase cases[] = {
      {"30T", "", true},
      {"30T", std::string(30, 'a'), true},
      {"30T", std::string(31, 'a'), false},
      {"30T", "\x1F", false},
      {"30T", "\xFE", true},
      {"30T", "\xFF", false},
      {"30T", " ~\x84", true},
      {"10N^.10N", "12", true},
      {"10N^.10N", "1234567890.", true},
      {"10N^.10N", "1234567890.5", true},
      {"10N^.10N", "123.5", false},
      {"10N^.10N", "12345678901", false},
      {"10S", "-1,5", true},
      {"10S", "1.5", false},
      {"10D", "1.2.3", true},
      {"10D", "1,2", false},
      {"10D", "a", false},
      {"10F", "1,5", true},
      {"10F", "-1", false},
      {"12U", "Hallo Welt", true},
      // The fixed "-" is skipped, never typed: 20 digits fit, 21 do not.
      {"10N/-10N", std::string(20, '7'), true},
      {"10N/-10N", std::string(21, '7'), false},
      {"10N/-10N", "12345678901", true},
      {"10N/-10N", "1234567890-", false},
      // Separators between positions are not positions.
      {"2N 2N", "1234", true},
      {"2N 2N", "12 3", false},
      {"^a^b", "ab", true},
      {"^a^b", "aB", false},
      // Field-local classes, later definitions add to earlier ones.
      {"5X|X=a-f;X=0-9", "0a9f", true},
      {"5X|X=a-f;X=0-9", "0a9fc", true},
      {"5X|X=a-f;X=0-9", "0a9fc1", false},
      {"5X|X=a-f;X=0-9", "g", false},
      {"5X|X=a-f;X=0-9", "A", false},
      {"5V|VT=^x^20-^2f", "09~", true},
      {"5V|VT=^x^20-^2f", " ", false},
      {"5V|VT=^x^20-^2f", "/", false},
      {"5X|X=a-z^xq", "abz", true},
      {"5X|X=a-z^xq", "aqz", false},
      // A field-local class hides the built-in class of the same name.
      {"3N|N=a-c", "abc", true},
      {"3N|N=a-c", "1", false},
      // "^" protects a ";" inside a definition and a "-" from making a range.
      {"3X|X=^;a", ";a", true},
      {"3X|X=a^-c", "-", true},
      {"3X|X=a^-c", "b", false},
      {"3X|;;X=a", "a", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.template_accepts(c.tmpl, c.text), c.accepted) << c.tmpl << " / \"" << c.text << "\"";
  }
}

struct LengthCase {
  const char* tmpl;
  int length;
};

TEST_F(Templates, LengthCountsEveryKindOfPosition) {
  const LengthCase cases[] = {
      {"30T", 30},       {"10N^.10N", 21}, {"10N/-10N", 21}, {"12U", 12},
      {"5X|X=a-f;X=0-9", 5}, {"", 0},      {"abc", 0},       {"0N", 0},
      {"2N 3T ^x /y", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(t.template_length(c.tmpl), c.length) << c.tmpl;
}

struct CaseCase {
  const char* tmpl;
  int index;
  uint8_t in, out;
};

TEST_F(Templates, CaseFollowsTheClassOfThePosition) {
  const CaseCase cases[] = {
      {"12U", 0, 'a', 'A'},   {"12U", 5, 0x84, 0x8E}, {"12U", 1, 0x94, 0x99}, {"12U", 2, 0x81, 0x9A},
      {"12U", 0, 0xE1, 0xE1}, {"12U", 0, '1', '1'},   {"12L", 0, 0x9A, 0x81}, {"12L", 3, 'Q', 'q'},
      {"12L", 0, 0xE1, 0xE1}, {"12T", 0, 'a', 'a'},   {"12T", 0, 'A', 'A'},   {"12T", 0, 0x84, 0x84},
      // Index past the typed positions: the last position decides.
      {"2U3L", 0, 'a', 'A'},  {"2U3L", 2, 'A', 'a'},  {"2U3L", 40, 'A', 'a'},
      // Fixed positions are skipped when counting, literals convert nothing.
      {"/-3U", 0, 'a', 'A'},  {"^a3U", 0, 'a', 'a'},  {"^a3U", 1, 'a', 'A'},
      // Both flags: upper case wins; an excluded flag is cleared.
      {"3X|X=a-z^u^l", 0, 'a', 'A'}, {"3X|X=a-z^l^u", 1, 'a', 'A'},
      {"3X|XU=^x^u", 0, 'a', 'a'}, {"3X|X=a-f;X=^u", 0, 'b', 'B'},
      {"", 0, 'a', 'a'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.template_case(c.tmpl, c.index, c.in), c.out) << c.tmpl << " @" << c.index << " " << int(c.in);
  }
}

TEST_F(Templates, BuiltInClassesHaveTheirSetsAndFlags) {
  struct Expect {
    uint8_t name;
    const char* members;
    const char* outsiders;
    uint8_t flags;
  };
  const Expect expect[] = {
      {'N', "0159", "a.,- ", 0},
      {'T', " ~a\x84\xFE", "\x1F\xFF\x00", 0},
      {'D', "09.", ",-a", CLASS_COMPLETE},
      {'U', " aZ\xFE", "\x1F\xFF", CLASS_UPPER},
      {'L', " aZ\xFE", "\x1F\xFF", CLASS_LOWER},
      {'F', "09,", ".-", 0},
      {'S', "09,-", ".a", 0},
  };
  for (int i = 0; i < BUILTIN_CLASSES; ++i) {
    const Expect& e = expect[i];
    EXPECT_EQ(t.find_class(e.name), i);
    EXPECT_EQ(t.class_entry(i).flags, e.flags) << e.name;
    for (const char* p = e.members; *p; ++p) EXPECT_TRUE(t.class_contains(i, static_cast<uint8_t>(*p))) << e.name << *p;
    // The outsider lists may hold a NUL at their end; test it explicitly.
    for (const char* p = e.outsiders; *p; ++p) EXPECT_FALSE(t.class_contains(i, static_cast<uint8_t>(*p))) << e.name << *p;
    EXPECT_FALSE(t.class_contains(i, 0));
  }
  EXPECT_EQ(t.find_class('X'), -1);
}

TEST_F(Templates, SetBitsAreMostSignificantFirst) {
  // Code 30h ("0") is bit 80h of byte 6, code 37h bit 01h.
  const CharClass& n = t.class_entry(0);
  EXPECT_EQ(n.set[6], 0xFF);
  EXPECT_EQ(n.set[7], 0xC0);
  EXPECT_EQ(n.set[5], 0x00);
}

TEST_F(Templates, MalformedTemplatesAreAbsorbed) {
  // Count with no class name, trailing "^" and "/": nothing added.
  EXPECT_EQ(t.template_length("10"), 0);
  EXPECT_EQ(t.template_length("2N^"), 2);
  EXPECT_EQ(t.template_length("2N/"), 2);
  EXPECT_TRUE(t.template_accepts("2N^", "12"));
  EXPECT_FALSE(t.template_accepts("2N^", "12^"));
  // An unknown class letter makes positions that refuse every character.
  EXPECT_EQ(t.template_length("3Q"), 3);
  EXPECT_TRUE(t.template_accepts("3Q", ""));
  EXPECT_FALSE(t.template_accepts("3Q", "a"));
  EXPECT_EQ(t.template_case("3Q", 0, 'a'), 'a');
  // More than 200 positions, and counts too big for any integer.
  EXPECT_EQ(t.template_length("150N150N"), MAX_POSITIONS);
  EXPECT_EQ(t.template_length("99999999999999999999999N"), MAX_POSITIONS);
  EXPECT_TRUE(t.template_accepts("250N", std::string(200, '1')));
  EXPECT_FALSE(t.template_accepts("250N", std::string(201, '1')));
  // A hexadecimal escape with one digit is the code of that digit.
  EXPECT_TRUE(t.template_accepts("3X|X=^4z", "\x04z"));
  EXPECT_FALSE(t.template_accepts("3X|X=^4z", "4"));
  EXPECT_TRUE(t.template_accepts("3X|X=a^4", "\x04"));
  // A range ending in a flag adds its start and sets the flag.
  EXPECT_TRUE(t.template_accepts("3X|X=a-^u", "a"));
  EXPECT_FALSE(t.template_accepts("3X|X=a-^u", "b"));
  EXPECT_EQ(t.template_case("3X|X=a-^u", 0, 'a'), 'A');
  // A reversed range adds nothing, a trailing "-" is a minus, a trailing
  // "^" nothing.
  EXPECT_FALSE(t.template_accepts("3X|X=z-a", "a"));
  EXPECT_TRUE(t.template_accepts("3X|X=a-", "a-"));
  EXPECT_TRUE(t.template_accepts("3X|X=a^", "a"));
  EXPECT_FALSE(t.template_accepts("3X|X=a^", "^"));
  // A base class that does not exist copies nothing.
  EXPECT_TRUE(t.template_accepts("3X|XQ=b", "b"));
  EXPECT_FALSE(t.template_accepts("3X|XQ=b", "a"));
  // A name with no items is a class with an empty set.
  EXPECT_FALSE(t.template_accepts("3X|X", "a"));
}

TEST_F(Templates, AtMostTenFieldLocalClasses) {
  const std::string tmpl = "1a1b1c1d1e1f1g1h1i1j1k|a=A;b=B;c=C;d=D;e=E;f=F;g=G;h=H;i=I;j=J;k=K";
  EXPECT_TRUE(t.template_accepts(tmpl, "ABCDEFGHIJ"));
  EXPECT_EQ(t.local_count(), LOCAL_CLASSES);
  EXPECT_FALSE(t.template_accepts(tmpl, "ABCDEFGHIJK"));
  // An eleventh definition of a name already defined still adds to it.
  EXPECT_TRUE(t.template_accepts("1a1b1c1d1e1f1g1h1i1j|a=A;b=B;c=C;d=D;e=E;f=F;g=G;h=H;i=I;j=J;a=Z",
                                 "ZBCDEFGHIJ"));
}

TEST_F(Templates, FieldLocalClassesAreRebuiltOnEveryCall) {
  EXPECT_TRUE(t.template_accepts("3N|N=a-c", "abc"));
  EXPECT_EQ(t.local_count(), 1);
  EXPECT_TRUE(t.template_accepts("3N", "123"));
  EXPECT_EQ(t.local_count(), 0);
  EXPECT_FALSE(t.template_accepts("3N", "abc"));
  // The built-in classes are untouched by local definitions of their names.
  EXPECT_TRUE(t.class_contains(0, '5'));
  EXPECT_FALSE(t.class_contains(0, 'a'));
}

TEST_F(Templates, PictureListsPositionsInOrder) {
  t.parse_picture("2N^./-1U|ignored");
  ASSERT_EQ(t.position_count(), 5);
  EXPECT_EQ(t.position(0).kind, PositionKind::class_position);
  EXPECT_EQ(t.position(0).value, 0);
  EXPECT_EQ(t.position(2).kind, PositionKind::literal);
  EXPECT_EQ(t.position(2).value, '.');
  EXPECT_EQ(t.position(3).kind, PositionKind::fixed);
  EXPECT_EQ(t.position(3).value, '-');
  EXPECT_EQ(t.position(4).value, 3);
}

}  // namespace
}  // namespace dosinst
