// The command trace of --trace FILE: one line per command executed, with
// the file's own line, the command word, the values its own expression
// calls returned (strings quoted) and notes where it did nothing or took a
// fallback in silence. A line is written when its command returns, or when
// the run ends while it runs, so the commands a label runs from inside a
// command (LogCopy, a hot key) come before that command's own line.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

class CommandTrace {
 public:
  explicit CommandTrace(std::ostream& out) : out_(out) {}

  void begin(uint16_t file_line, std::string_view word);
  // A value a command's own expression call returned (not those of the
  // calls nested in it, such as a function's arguments: the expression
  // services put the trace aside while they evaluate).
  void string_value(std::string_view value);
  void number_value(int32_t value);
  void note(std::string text);
  // A word of the command that is no expression (the variable of let).
  void word(std::string_view text);
  // The command returned: its line is written.
  void end();
  // The run ended: the lines of the commands still running are written,
  // innermost first, each noting the end.
  void end_run(int exit_code);

 private:
  struct Entry {
    std::string line;
    std::vector<std::string> notes;
  };
  void write(Entry& e);

  std::ostream& out_;
  std::vector<Entry> running_;
};

}  // namespace dosinst
