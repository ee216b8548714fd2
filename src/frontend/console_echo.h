// Console text: what the program writes through teletype output before it
// first draws anything else or waits for input (usage text, start-up
// errors) goes to standard output too, as UTF-8 lines, so the program
// behaves like any command-line tool.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace dosinst {

class ConsoleEcho {
 public:
  explicit ConsoleEcho(std::ostream& out) : out_(out) {}
  // One code page 437 character; a line feed ends the line.
  void put(uint8_t c);
  // The program waited or drew: later teletype output is screen-only.
  void stop();
  bool active() const { return active_; }
  // Ends a started line (at the end of the run).
  void finish();

 private:
  std::ostream& out_;
  bool active_ = true;
  bool mid_line_ = false;
};

// "dosinst: " and the message in UTF-8, for standard error.
std::string fatal_error_line(const std::string& cp437_message);

}  // namespace dosinst
