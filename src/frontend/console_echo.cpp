#include "frontend/console_echo.h"

#include <ostream>

#include "platform/cp437.h"

namespace dosinst {

void ConsoleEcho::put(uint8_t c) {
  if (!active_) return;
  if (c == '\n') {
    out_ << '\n';
    mid_line_ = false;
    return;
  }
  std::string u;
  append_utf8(u, cp437_glyph(c));
  out_ << u;
  mid_line_ = true;
}

void ConsoleEcho::stop() {
  // Called on every draw: once stopped, nothing is left to end or flush.
  if (!active_) return;
  finish();
  out_.flush();
  active_ = false;
}

void ConsoleEcho::finish() {
  if (mid_line_) out_ << '\n';
  mid_line_ = false;
  out_.flush();
}

std::string fatal_error_line(const std::string& message) {
  std::string flat;
  for (char c : message) flat += (c == '\n' || c == '\r') ? ' ' : c;
  return "dosinst: " + cp437_glyphs_to_utf8(flat) + "\n";
}

}  // namespace dosinst
