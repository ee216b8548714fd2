// The installer's own command-line options: -c, -m, -saaaa,m and -fname,
// introduced by "-" or "/".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dosinst {

struct Options {
  std::optional<bool> colour;             // set by -c, -m, -s
  std::optional<uint16_t> video_segment;  // set by -s
  std::optional<std::string> script;      // set by -fname
  bool usage_error = false;
  std::vector<std::string> messages;      // one per bad argument, in order
};

// Reads the arguments in order; the last of several settings wins.
// `linked_script`: the program file carries ":SELF.SCR", so -f is refused.
Options parse_options(const std::vector<std::string>& args, bool linked_script);

// The usage text written after bad options.
std::string usage_text(bool linked_script);

}  // namespace dosinst
