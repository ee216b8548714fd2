/*
 * Finds and edits single lines in the text of a start-up file, held as one string that the caller
 * owns. Searches walk the string with read_line, test each line with a matcher and hand back a
 * byte offset; the setters replace the line at that offset or insert a new one. For program lines,
 * a name that begins with "set " is matched and split at "=", any other at the space after the
 * first token. An offset holds until the next edit shifts the bytes, so each setter searches
 * afresh. delete_line and insert_line make the changes and raise the caller's modified flag.
 */
#include "files/edit_buffer.h"

#include <cctype>

#include "files/path_split.h"

namespace dosinst {

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\n'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// std::tolower is undefined for negative values other than EOF, so the byte goes through unsigned
// char first.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool starts_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equal_nocase(s.substr(0, prefix.size()), prefix);
}

size_t skip_blanks(std::string_view s, size_t i) {
  while (i < s.size() && is_blank(s[i])) ++i;
  return i;
}

std::string_view trim_trailing_spaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool is_variable_name(std::string_view name) { return starts_nocase(name, "set "); }

// Start of the first token of a program line: blanks skipped, and after an
// "lh" or "loadhigh" word also the spaces and switches that follow it.
size_t program_token_start(std::string_view line) {
  // Example: "LH /L:1 C:\MOUSE.COM" gives word 3, the loop passes "/L:1" and the space after it,
  // and the result is 8, the index of "C".
  size_t i = skip_blanks(line, 0);
  std::string_view rest = line.substr(i);
  size_t word = 0;
  if (starts_nocase(rest, "lh ")) word = 3;
  else if (starts_nocase(rest, "loadhigh ")) word = 9;
  if (word == 0) return i;
  i += word;
  for (;;) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && (line[i] == '/' || line[i] == '-')) {
      while (i < line.size() && line[i] != ' ') ++i;
      continue;
    }
    return i;
  }
}

// Index of the separator after the first token: "=" for a variable name,
// the first space for a program name; npos when the line has none.
size_t separator_of(std::string_view line, size_t start, bool variable) {
  if (variable) return line.find('=', start);
  while (start < line.size() && line[start] == ' ') ++start;
  return line.find(' ', start);
}

// On true, after_keyword is the index just past "path", where the separator stands: 8 for "SET
// PATH=C:\DOS". On false it is left unset.
bool is_path_line(std::string_view line, size_t& after_keyword) {
  size_t i = skip_blanks(line, 0);
  std::string_view rest = line.substr(i);
  if (starts_nocase(rest, "path ")) {
    after_keyword = i + 4;
    return true;
  }
  if (!starts_nocase(rest, "set ")) return false;
  i = skip_blanks(line, i + 4);
  rest = line.substr(i);
  if (starts_nocase(rest, "path ") || starts_nocase(rest, "path=")) {
    after_keyword = i + 4;
    return true;
  }
  return false;
}

// Compares whole entries, so "C:\DOS" is not found in "C:\DOS\BIN". The list still begins with the
// separator that is_path_line stopped at, so "=" and blanks are skipped first.
bool path_has_entry(std::string_view list, std::string_view dir) {
  size_t i = 0;
  while (i < list.size() && (is_blank(list[i]) || list[i] == '=')) ++i;
  list = trim_trailing_spaces(list.substr(i));
  for (;;) {
    const size_t semi = list.find(';');
    std::string_view entry = list.substr(0, semi);
    entry = trim_trailing_spaces(entry.substr(skip_blanks(entry, 0)));
    if (equal_nocase(entry, dir)) return true;
    if (semi == std::string_view::npos) return false;
    list.remove_prefix(semi + 1);
  }
}

}  // namespace

// The name must be followed by "=", with blanks allowed between: "files" matches "FILES = 30" but
// not "FILESHIGH=30".
bool value_line_matches(std::string_view line, std::string_view name) {
  size_t i = skip_blanks(line, 0);
  if (!starts_nocase(line.substr(i), name)) return false;
  i = skip_blanks(line, i + name.size());
  return i < line.size() && line[i] == '=';
}

bool program_line_matches(std::string_view line, std::string_view name) {
  const bool variable = is_variable_name(name);
  const size_t start = program_token_start(line);
  std::string_view token;
  if (variable) {
    const size_t eq = line.find('=', start);
    token = eq == std::string_view::npos ? line.substr(start) : line.substr(start, eq - start);
  } else {
    size_t s = start;
    while (s < line.size() && line[s] == ' ') ++s;
    const size_t space = line.find(' ', s);
    token = space == std::string_view::npos ? line.substr(s) : line.substr(s, space - s);
  }
  // The cut comes before split_path, so drive and directories count towards the limit. A variable
  // is compared with its "set " included.
  token = token.substr(0, PROGRAM_TOKEN);
  if (variable) return equal_nocase(token, name);
  return equal_nocase(split_path(token).name, name);
}

ProgramParts split_program_line(std::string_view line, std::string_view name) {
  // The separator itself goes into neither part; set_program puts it back. "lh c:\mouse.com /y"
  // splits into "lh c:\mouse.com" and "/y", so a load prefix stays in part1.
  const size_t sep = separator_of(line, program_token_start(line), is_variable_name(name));
  if (sep == std::string_view::npos) return {std::string(line), ""};
  return {std::string(line.substr(0, sep)), std::string(line.substr(sep + 1))};
}

bool EditBuffer::read_line(size_t& pos, std::string& line) const {
  const std::string& b = bytes_;
  while (pos < b.size() && is_line_end(b[pos])) ++pos;
  const size_t start = pos;
  while (pos < b.size() && !is_line_end(b[pos])) ++pos;
  line.assign(b, start, pos - start);
  while (pos < b.size() && is_line_end(b[pos])) ++pos;
  // Line ends were skipped first, so an empty line here can only mean the end of the buffer.
  return !line.empty();
}

void EditBuffer::delete_line(size_t pos) {
  std::string& b = bytes_;
  if (pos > b.size()) pos = b.size();
  size_t end = pos;
  while (end < b.size() && !is_line_end(b[end])) ++end;
  // At most two characters go, enough for one CR LF pair; an empty CR LF line after it stays.
  for (int n = 0; n < 2 && end < b.size() && is_line_end(b[end]); ++n) ++end;
  b.erase(pos, end - pos);
  modified_ = true;
}

void EditBuffer::insert_line(size_t pos, std::string_view text) {
  std::string& b = bytes_;
  if (pos > b.size()) pos = b.size();
  std::string line;
  if (pos > 0 && !is_line_end(b[pos - 1])) line = "\r\n";
  line.append(text);
  line.append("\r\n");
  b.insert(pos, line);
  modified_ = true;
}

void EditBuffer::replace_line(size_t pos, std::string_view text) {
  // The offset must be the start of a line. Deleting leaves it there, so insert_line finds a line
  // end or the buffer start before it and adds no extra CR LF.
  delete_line(pos);
  insert_line(pos, text);
}

namespace {

// Position of the first line that `match` accepts: the index of its first
// character, after the line ends before it.
template <typename Match>
std::optional<size_t> first_line(const EditBuffer& buffer, const std::string& bytes, Match match) {
  size_t pos = 0;
  std::string line;
  for (;;) {
    while (pos < bytes.size() && is_line_end(bytes[pos])) ++pos;
    // read_line moves pos past the line and does not tell where it began, so the start is noted
    // after skipping the line ends here.
    const size_t start = pos;
    if (!buffer.read_line(pos, line)) return std::nullopt;
    if (match(line)) return start;
  }
}

}  // namespace

std::optional<size_t> EditBuffer::find_value_line(std::string_view name) const {
  return first_line(*this, bytes_, [name](const std::string& line) { return value_line_matches(line, name); });
}

std::optional<size_t> EditBuffer::find_program_line(std::string_view name) const {
  return first_line(*this, bytes_, [name](const std::string& line) { return program_line_matches(line, name); });
}

std::string EditBuffer::get_value(std::string_view name) const {
  const auto at = find_value_line(name);
  if (!at) return "";
  size_t pos = *at;
  std::string line;
  read_line(pos, line);
  // The match guarantees an "=", so find cannot fail. "FILES = 30" yields "30".
  size_t i = line.find('=') + 1;
  i = skip_blanks(line, i);
  return std::string(trim_trailing_spaces(std::string_view(line).substr(i)));
}

void EditBuffer::set_value(bool top, std::string_view name, std::string_view value) {
  std::string text(name);
  text += "=";
  text += value;
  if (const auto at = find_value_line(name)) replace_line(*at, text);
  else insert_line(top ? 0 : bytes_.size(), text);
}

ProgramParts EditBuffer::get_program(std::string_view name) const {
  const auto at = find_program_line(name);
  if (!at) return {};
  size_t pos = *at;
  std::string line;
  read_line(pos, line);
  return split_program_line(line, name);
}

void EditBuffer::set_program(bool top, std::string_view name, std::string_view part1, std::string_view part2) {
  std::string text(part1);
  // The name picks the line and the separator but is not written itself; part1 must carry the full
  // text before the separator, including any "set " or "lh ".
  text += is_variable_name(name) ? "=" : " ";
  text += part2;
  if (const auto at = find_program_line(name)) replace_line(*at, text);
  else insert_line(top ? 0 : bytes_.size(), text);
}

void EditBuffer::add_path(std::string_view dir) {
  size_t pos = 0;
  std::string line;
  std::optional<size_t> insert_at;
  while (read_line(pos, line)) {
    size_t after = 0;
    if (!is_path_line(line, after)) continue;
    // pos is already past this line, so after the loop the new line lands behind the last PATH
    // line.
    insert_at = pos;
    if (path_has_entry(std::string_view(line).substr(after), dir)) return;
  }
  std::string text = "SET PATH=";
  // Keeps what the earlier lines set: adding C:\TOOLS after "SET PATH=C:\DOS" inserts "SET
  // PATH=%PATH%;C:\TOOLS". With no PATH line, "SET PATH=C:\TOOLS" goes to the top.
  if (insert_at) text += "%PATH%;";
  text += dir;
  insert_line(insert_at.value_or(0), text);
}

}  // namespace dosinst
