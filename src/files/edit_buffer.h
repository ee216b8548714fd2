// The edit buffer of the start-up file commands and its line primitives:
// lines are the bytes up to the next CR or LF; reading skips every CR and
// LF around a line, so empty lines are never returned. Every comparison of
// names ignores the case of ASCII letters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dosinst {

// The compared first token of a program line keeps at most 29 characters.
inline constexpr size_t PROGRAM_TOKEN = 29;

struct ProgramParts {
  std::string part1, part2;
};

class EditBuffer {
 public:
  explicit EditBuffer(std::string& bytes, bool& modified) : bytes_(bytes), modified_(modified) {}

  // Reads the next non-empty line from `pos` into `line`; `pos` ends on the
  // first character of the line after it. False when no character was read.
  bool read_line(size_t& pos, std::string& line) const;
  void delete_line(size_t pos);
  // Puts the text and CR LF at the position; at the end of a buffer whose
  // last line has no line end, a CR LF goes first so the text stands on a
  // line of its own.
  void insert_line(size_t pos, std::string_view text);
  void replace_line(size_t pos, std::string_view text);

  // Position of the first line matching, or nothing.
  std::optional<size_t> find_value_line(std::string_view name) const;
  std::optional<size_t> find_program_line(std::string_view name) const;

  // modgetval: the value of the first name=value line, or "".
  std::string get_value(std::string_view name) const;
  // modsetval: replaces the first name=value line, or inserts name=value at
  // the start (top) or the end.
  void set_value(bool top, std::string_view name, std::string_view value);
  // modgetprog / modsetprog.
  ProgramParts get_program(std::string_view name) const;
  void set_program(bool top, std::string_view name, std::string_view part1, std::string_view part2);
  // modpath: adds the directory to the PATH unless an entry equals it.
  void add_path(std::string_view dir);

  size_t size() const { return bytes_.size(); }

 private:
  std::string& bytes_;
  bool& modified_;
};

// Line matching, exposed for tests.
bool value_line_matches(std::string_view line, std::string_view name);
bool program_line_matches(std::string_view line, std::string_view name);
ProgramParts split_program_line(std::string_view line, std::string_view name);

}  // namespace dosinst
