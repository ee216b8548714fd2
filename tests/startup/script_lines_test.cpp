/*
 * Checks how index_lines cuts a script into numbered lines, how those map back to lines of the
 * file, and how label names are hashed. Two tables drive the line tests: one compares the text of
 * each numbered line, the other its file line and indent. Numbered and file lines drift apart
 * because empty lines get no number, except at the very start of the script.
 */
#include <gtest/gtest.h>

#include "startup/script_lines.h"

namespace dosinst {
namespace {

struct IndexCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

// Takes a copy because index_lines edits the text in place: each line is read as a C string from
// its offset, so it must end in a NUL where the line end or comment stood.
std::vector<std::string> lines_of(std::string text) {
  std::vector<uint16_t> offsets;
  EXPECT_TRUE(index_lines(text, offsets));
  std::vector<std::string> out;
  for (uint16_t o : offsets) out.emplace_back(text.c_str() + o);
  return out;
}

class IndexLines : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexLines, Lines) { EXPECT_EQ(lines_of(GetParam().text), GetParam().lines); }

// A line of blanks or only a comment keeps a slot with empty text, while an empty line gets none
// unless it is the first. A quote of the other kind inside a string is plain text, so in the
// double_in_single case the semicolon does start a comment. The blank before a comment stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexLines,
    ::testing::Values(
        IndexCase{"empty_lines_get_no_slot", "a\r\n\r\n\nb\rc", {"a", "b", "c"}},
        IndexCase{"blank_and_comment_lines_count", "a\n   \n; only\nb", {"a", "", "", "b"}},
        IndexCase{"first_line_always_slot_zero", "\n\nx", {"", "x"}},
        IndexCase{"leading_blanks_skipped_tabs_kept", "   \tx  \n", {"\tx"}},
        IndexCase{"semicolon_in_double_quotes", "msg \"a;b\" ; note", {"msg \"a;b\" "}},
        IndexCase{"semicolon_in_single_quotes", "x 'a;b' y;z", {"x 'a;b' y"}},
        IndexCase{"double_in_single_is_text", "x '\"' ;c \"", {"x '\"' "}},
        IndexCase{"last_line_without_end", "abc", {"abc"}},
        IndexCase{"empty_text", "", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where each numbered line stands in the file: its own 1-based line (empty
// lines counted, CR LF one line end, a lone CR or LF one each) and the
// blanks skipped before its first character.
struct SourceCase {
  const char* name;
  std::string text;
  std::vector<std::pair<int, int>> places;  // file line, indent
};

class SourceLines : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceLines, FileLinesAndIndents) {
  std::string text = GetParam().text;
  std::vector<uint16_t> offsets;
  std::vector<SourceLine> source;
  ASSERT_TRUE(index_lines(text, offsets, &source));
  ASSERT_EQ(source.size(), offsets.size());
  std::vector<std::pair<int, int>> places;
  for (const SourceLine& s : source) places.emplace_back(s.file_line, s.indent);
  EXPECT_EQ(places, GetParam().places);
  // The end of the script is the line after the last numbered one.
  EXPECT_EQ(file_line_of(source, static_cast<uint16_t>(source.size())), places.back().first + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceLines,
    ::testing::Values(
        SourceCase{"one_line", "quit", {{1, 0}}},
        SourceCase{"crlf_lf_and_cr_each_end_a_line", "a\r\n\r\n\nb\rc", {{1, 0}, {4, 0}, {5, 0}}},
        SourceCase{"lf_cr_is_two_line_ends", "a\n\rb", {{1, 0}, {3, 0}}},
        SourceCase{"indent_counts_spaces_not_tabs", "x\n    y\n  \tz", {{1, 0}, {2, 4}, {3, 2}}},
        SourceCase{"comment_and_blank_lines_are_numbered", "a\n; c\n   \nb", {{1, 0}, {2, 0}, {3, 3}, {4, 0}}},
        SourceCase{"empty_first_line_keeps_slot_zero", "\n\n  x", {{1, 0}, {3, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only numbered lines count towards the limit: the empty line behind each x doubles the file's
// lines, yet 999 still pass.
TEST(IndexLines, AtMost999Lines) {
  for (int count : {999, 1000}) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "x\r\n\r\n";
    std::vector<uint16_t> offsets;
    EXPECT_EQ(index_lines(text, offsets), count == 999) << count;
  }
}

TEST(LabelHash, SumOfUpperCharactersByPosition) {
  EXPECT_EQ(label_hash(""), 0);
  EXPECT_EQ(label_hash("a"), 'A' * 9);
  EXPECT_EQ(label_hash("ab"), label_hash("AB"));
  EXPECT_EQ(label_hash("AB"), 'A' * 9 + 'B' * 18);
  // 16-bit wrap-around over a long name
  std::string longname(200, 'Z');
  // 90 * 9 * 20100 = 16281000, which leaves 28072 in 16 bits.
  uint32_t sum = 0;
  for (uint32_t i = 1; i <= 200; ++i) sum += 'Z' * i * 9;
  EXPECT_EQ(label_hash(longname), static_cast<uint16_t>(sum));
  EXPECT_EQ(single_char_of("J"), 'J');
  EXPECT_EQ(single_char_of("Ja"), 0);
  EXPECT_EQ(single_char_of(""), 0);
}

}  // namespace
}  // namespace dosinst
