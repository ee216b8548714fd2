#include "startup/script_lines.h"

namespace dosinst {

namespace {

size_t skip_spaces(const std::string& t, size_t i, size_t length) {
  while (i < length && t[i] == ' ') ++i;
  return i;
}

size_t find_line_end(const std::string& t, size_t i, size_t length) {
  while (i < length && t[i] != '\r' && t[i] != '\n') ++i;
  return i;
}

// Zeroes a comment that starts at a semicolon outside quotes.
void remove_comment(std::string& t, size_t start, size_t end) {
  char quote = 0;
  for (size_t i = start; i < end; ++i) {
    char c = t[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      for (size_t j = i; j < end; ++j) t[j] = '\0';
      return;
    }
  }
}

// Counts the file's own lines over the line-end characters the indexing
// crosses: CR LF is one line end, a lone CR or LF is one too.
struct FileLineCounter {
  uint16_t line = 1;
  bool after_cr = false;
  void cross(char c) {
    if (c == '\n' && after_cr) {
      after_cr = false;
      return;
    }
    after_cr = c == '\r';
    if (c == '\r' || c == '\n') ++line;
  }
};

size_t remove_trailing_blanks(std::string& t, size_t start, size_t end) {
  while (end > start && t[end - 1] == ' ') t[--end] = '\0';
  return end;
}

}  // namespace

bool index_lines(std::string& text, std::vector<uint16_t>& lines, std::vector<SourceLine>* source) {
  const size_t length = text.size();
  text.push_back('\0');
  lines.clear();
  if (source != nullptr) source->clear();
  FileLineCounter counter;
  size_t offset = 0;
  for (;;) {
    size_t start = skip_spaces(text, offset, length);
    size_t end = find_line_end(text, start, length);
    const char line_end = text[end];  // CR, LF, or the added zero at the end
    text[end] = '\0';
    remove_comment(text, start, end);
    remove_trailing_blanks(text, start, end);
    lines.push_back(static_cast<uint16_t>(start));
    if (source != nullptr) source->push_back({counter.line, static_cast<uint16_t>(start - offset)});
    if (lines.size() == MAX_SCRIPT_LINES + 1) return false;
    counter.cross(line_end);
    offset = end + 1;
    while (offset < length && (text[offset] == '\0' || text[offset] == '\r' || text[offset] == '\n')) {
      counter.cross(text[offset]);
      ++offset;
    }
    if (offset >= length) return true;
  }
}

uint16_t file_line_of(const std::vector<SourceLine>& source, uint16_t line) {
  if (source.empty()) return static_cast<uint16_t>(line + 1);
  if (line < source.size()) return source[line].file_line;
  return static_cast<uint16_t>(source.back().file_line + 1);
}

uint16_t label_hash(std::string_view name) {
  uint16_t h = 0;
  uint16_t position = 1;
  for (char c : name) {
    uint16_t up = static_cast<uint8_t>(fold_upper(c));
    h = static_cast<uint16_t>(h + static_cast<uint16_t>(up * position * 9u));
    ++position;
  }
  return h;
}

char single_char_of(std::string_view text) { return text.size() == 1 ? text[0] : '\0'; }

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold_upper(a[i]) != fold_upper(b[i])) return false;
  }
  return true;
}

}  // namespace dosinst
