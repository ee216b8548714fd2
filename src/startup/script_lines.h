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

// Indexes `text` (the loaded script) into `lines`, the offset of each
// line's first character. Appends the one byte that terminates a last line
// without a line end. Returns false when the script has more than 999
// lines.
bool index_lines(std::string& text, std::vector<uint16_t>& lines);

// Sum over the name's characters of upper(c) * position * 9 (1-based), in
// 16-bit arithmetic; upper() folds only a-z.
uint16_t label_hash(std::string_view name);

// The character when the text is exactly one character long, else 0.
char single_char_of(std::string_view text);

// Compares two names folding only the letters a-z and A-Z.
bool equal_folded(std::string_view a, std::string_view b);

inline char fold_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace dosinst
