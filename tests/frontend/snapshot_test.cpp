// The snapshot format: 25 UTF-8 rows without trailing blanks, the form
// feed line, and with attributes the hex lines and the cursor line.
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "frontend/snapshot.h"

namespace dosinst {
namespace {

// Cells as in text-mode video memory: the character at the even offset, its attribute at the odd
// one after it.
std::array<uint8_t, 4000> blank_screen() {
  std::array<uint8_t, 4000> s{};
  for (size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = 0x07;
  }
  return s;
}

// Column and row count from 1: column 80 of row 25 gives (24 * 80 + 79) * 2 = 3998, the last cell.
// Nothing is clipped, so longer text would run into the next row or past the array.
void put(std::array<uint8_t, 4000>& s, int col, int row, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = (static_cast<size_t>(row - 1) * 80 + static_cast<size_t>(col - 1) + i) * 2;
    s[at] = static_cast<uint8_t>(text[i]);
    s[at + 1] = attr;
  }
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A blank row stays as an empty string, which keeps indexes in step with rows; the newline at the
// very end adds no entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

TEST(Snapshot, RowsAreUtf8WithoutTrailingBlanks) {
  auto s = blank_screen();
  put(s, 1, 1, "\xC9\xCD\xBB", 0x1F);
  // The literal is split because the e would otherwise be read as another hex digit of \xE1.
  put(s, 3, 2, "Gr\x94\xE1" "e  ", 0x07);
  put(s, 80, 25, "X", 0x70);
  // The length is given because a view made from the bare literal would end at the first NUL.
  put(s, 5, 3, std::string_view("\0\0\0", 3), 0x00);  // cell 00h shows as a blank
  put(s, 1, 4, std::string_view("\x01\0A", 3), 0x07);
  const auto l = lines(format_snapshot(s.data(), 0, 0x0607, false));
  ASSERT_EQ(l.size(), 26u);
  EXPECT_EQ(l[0], "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
  EXPECT_EQ(l[1], "  Gr\xC3\xB6\xC3\x9F" "e");
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3], std::string("\xE2\x98\xBA A"));
  EXPECT_EQ(l[24], std::string(79, ' ') + "X");
  EXPECT_EQ(l[25], "\f");
}

TEST(Snapshot, AttributesFollowEachRowAndTheCursorEnds) {
  auto s = blank_screen();
  put(s, 1, 1, "AB", 0x4F);
  put(s, 80, 1, "Z", 0x8E);
  // The cursor word holds the row in its high byte and the column in its low byte, both from 0, so
  // 24 and 9 are printed as "10 25".
  const auto l = lines(format_snapshot(s.data(), static_cast<uint16_t>((24 << 8) | 9), 0x2020, true));
  // 25 pairs of text and attribute lines, the form feed and the cursor line.
  ASSERT_EQ(l.size(), 52u);
  EXPECT_EQ(l[0], "AB" + std::string(77, ' ') + "Z");
  EXPECT_EQ(l[1], "4F4F" + repeated("07", 77) + "8E");
  EXPECT_EQ(l[3], repeated("07", 80));
  EXPECT_EQ(l[50], "\f");
  EXPECT_EQ(l[51], "cursor 10 25 2020");
}

}  // namespace
}  // namespace dosinst
