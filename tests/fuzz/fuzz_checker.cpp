// Arbitrary text through the script checker of --check: whatever the text,
// the checker ends with findings in file order, each at a line and column
// of the text, and without a sanitizer report.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/command_table.h"
#include "interpreter/checker.h"
#include "platform/machine.h"
#include "screen/template_check.h"
#include "startup/run.h"
#include "startup/script_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dosinst;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.size() > 65534) return 0;
  {
    // More than 999 lines stop the start-up before the checker sees them.
    std::string copy = text;
    std::vector<uint16_t> lines;
    if (!index_lines(copy, lines)) return 0;
  }
  Machine machine{MachineConfig{}};
  Run run(machine, command_table());
  run.interp.load_script(text);
  CheckOptions options;
  options.template_problem = [](std::string_view t) { return template_problem(t); };
  const std::vector<Finding> findings = check_script(run.interp, options);
  size_t file_lines = 1;
  for (char c : text) file_lines += c == '\n' || c == '\r';
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    if (f.line < 1 || f.line > file_lines + 1 || f.column < 1 || f.message.empty()) std::abort();
    if (i > 0 && (findings[i - 1].line > f.line || (findings[i - 1].line == f.line && findings[i - 1].column > f.column)))
      std::abort();
  }
  return 0;
}
