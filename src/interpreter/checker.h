// The script checker behind `dosinst --check`: reads the token array of a
// loaded script the way the command handlers read it, without running
// anything, and reports what a run would stop on (errors) and what is
// probably not meant (warnings), each at the file's own line and column.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

class Interpreter;

struct Finding {
  uint16_t line = 1;    // the file's own 1-based line
  uint16_t column = 1;  // the file's own 1-based column
  bool error = true;    // false: a warning
  std::string message;
};

struct CheckOptions {
  // Why a literal field template is malformed, or "" when it is fine;
  // null: templates are not looked at.
  std::function<std::string(std::string_view)> template_problem;
};

// Checks the script loaded into `interp` (load_script done, at most 999
// lines). Findings come in the order of their place in the file.
std::vector<Finding> check_script(const Interpreter& interp, const CheckOptions& options);

// "NAME:LINE:COL: error: message", as compilers write their findings.
std::string format_finding(const std::string& file, const Finding& f);

}  // namespace dosinst
