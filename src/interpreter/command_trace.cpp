/*
 * Builds the trace's lines on a stack of running commands: begin pushes an entry, the value, word
 * and note calls add to the top one, and end writes and pops it. A command run from inside another
 * therefore gets its line out first. Calls that come while nothing is running have no effect. Text
 * is converted from code page 437 to UTF-8 as it is added, so write can send it out unchanged.
 */
#include "interpreter/command_trace.h"

#include "platform/cp437.h"

namespace dosinst {

namespace {

// A string as the trace shows it: in double quotes, with a quote or a
// backslash inside preceded by a backslash, in UTF-8.
std::string quoted(std::string_view cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return cp437_to_utf8(out);
}

}  // namespace

void CommandTrace::begin(uint16_t file_line, std::string_view word) {
  running_.push_back({std::to_string(file_line) + " " + cp437_to_utf8(std::string(word)), {}});
}

void CommandTrace::string_value(std::string_view value) {
  if (!running_.empty()) running_.back().line += " " + quoted(value);
}

void CommandTrace::number_value(int32_t value) {
  if (!running_.empty()) running_.back().line += " " + std::to_string(value);
}

void CommandTrace::word(std::string_view text) {
  if (!running_.empty()) running_.back().line += " " + cp437_to_utf8(std::string(text));
}

void CommandTrace::note(std::string text) {
  if (!running_.empty()) running_.back().notes.push_back(cp437_to_utf8(text));
}

void CommandTrace::write(Entry& e) {
  out_ << e.line;
  for (size_t i = 0; i < e.notes.size(); ++i) out_ << (i == 0 ? "  -- " : "; ") << e.notes[i];
  out_ << "\n";
}

void CommandTrace::end() {
  if (running_.empty()) return;
  write(running_.back());
  running_.pop_back();
}

void CommandTrace::end_run(int exit_code) {
  // The end() call pops the entry just noted, which is what brings this loop to its end.
  while (!running_.empty()) {
    running_.back().notes.push_back("ended the run with exit code " + std::to_string(exit_code));
    end();
  }
  out_.flush();
}

}  // namespace dosinst
