// The script's numbered lines and the hashing of label names. The text is
// rewritten in place: line ends and comments become zero bytes, so every
// line is a zero-terminated string inside the one buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

// A script has at most 999 lines; the thousandth is refused.
inline constexpr int MAX_SCRIPT_LINES = 999;

// Where a numbered line stands in the file as an editor shows it: its
// 1-based line (empty lines included) and the blanks the indexing skipped
// before its first character, so a column of the indexed line plus
// `indent` plus 1 is the file's own 1-based column.
struct SourceLine {
  uint16_t file_line;
  uint16_t indent;
};

// Indexes `text` (the loaded script) into `lines`, the offset of each
// line's first character. Appends the one byte that terminates a last line
// without a line end. Returns false when the script has more than 999
// lines. With `source`, also fills in each numbered line's place in the
// file (counted while indexing, so it costs one comparison a byte).
bool index_lines(std::string& text, std::vector<uint16_t>& lines, std::vector<SourceLine>* source = nullptr);

// The file's own 1-based line of numbered line `line` (0-based); the end
// of the script (line == count) is the line after the last numbered one.
uint16_t file_line_of(const std::vector<SourceLine>& source, uint16_t line);

// Sum over the name's characters of upper(c) * position * 9 (1-based), in
// 16-bit arithmetic; upper() folds only a-z.
uint16_t label_hash(std::string_view name);

// The character when the text is exactly one character long, else 0.
char single_char_of(std::string_view text);

// Compares two names folding only the letters a-z and A-Z.
bool equal_folded(std::string_view a, std::string_view b);

inline char fold_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace dosinst
