// Reading snapshot rows (UTF-8, trailing blanks left out) by screen column.
#pragma once

#include <string>
#include <vector>

namespace dosinst::test {

// The characters of columns col .. col + count - 1 (1-based) of a snapshot
// row, as UTF-8; columns past the end of the row are blanks.
inline std::string columns(const std::string& row, int col, int count) {
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < row.size();) {
    const auto b = static_cast<unsigned char>(row[i]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    glyphs.push_back(row.substr(i, n));
    i += n;
  }
  std::string out;
  for (int c = col; c < col + count; ++c) {
    const size_t index = static_cast<size_t>(c - 1);
    out += index < glyphs.size() ? glyphs[index] : " ";
  }
  return out;
}

// Row `row` (1-based) of a screen; a missing row is empty.
inline std::string row_of(const std::vector<std::string>& screen, int row) {
  const size_t index = static_cast<size_t>(row - 1);
  return index < screen.size() ? screen[index] : std::string();
}

inline bool screen_contains(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& r : screen)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace dosinst::test
