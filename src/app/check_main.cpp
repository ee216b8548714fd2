#include "app/check_main.h"

#include "app/command_table.h"
#include "interpreter/checker.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "screen/template_check.h"
#include "startup/run.h"
#include "startup/startup.h"

namespace dosinst {

namespace {

constexpr int EXIT_FINDINGS = 1;

// Keeps the console text the start-up writes (its failure messages); the
// checker never waits for a key.
class ConsoleCapture : public FrontEnd {
 public:
  std::string text;
  void wait_key(Machine&) override { throw ProgramExit{EXIT_SETUP_ERROR}; }
  void key_poll_empty(Machine&, unsigned) override { throw ProgramExit{EXIT_SETUP_ERROR}; }
  void mouse_read(Machine&, unsigned) override {}
  void tick_unchanged(Machine& m) override { m.advance_ticks(1); }
  void console_text(Machine&, uint8_t c) override { text.push_back(static_cast<char>(c)); }
};

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return cp437_to_utf8(line);
}

// The file the findings name: the program file as given on the command
// line for its linked script, else the script file as the start-up opened it.
std::string file_named(const HostOptions& o, const Machine& m, const ScriptSource& source) {
  if (!source.linked) return source.name;
  return o.program.value_or(m.dos.program_path()) + "(:SELF.SCR)";
}

int report(const std::vector<Finding>& findings, const std::string& file, std::ostream& out) {
  bool error = false;
  for (const Finding& f : findings) {
    out << cp437_to_utf8(format_finding(file, f)) << "\n";
    error = error || f.error;
  }
  out.flush();
  return error ? EXIT_FINDINGS : 0;
}

// More than 999 numbered lines stop the start-up; the finding names the
// first line too many.
bool too_many_lines(const std::string& text, Finding& f) {
  std::string copy = text;
  std::vector<uint16_t> lines;
  std::vector<SourceLine> source;
  if (index_lines(copy, lines, &source)) return false;
  f = {source.back().file_line, 1, true, "more than 999 lines (empty lines do not count)"};
  return true;
}

}  // namespace

int run_check(const HostOptions& o, HostSetup& setup, std::ostream& out, std::ostream& err) {
  Machine m(setup.config);
  enter_start_directory(m, setup);
  ConsoleCapture console;
  m.set_front_end(&console);
  Run run(m, command_table());
  run.forced_key = o.scramble_key;  // a linked script is read with the pair the run would use
  run.levels.push_item_level();
  run.screen.screen_init();
  ScriptSource source;
  try {
    source = load_script_source(run, o.installer_args);
  } catch (const ProgramExit& e) {
    m.set_front_end(nullptr);
    const std::string why = first_line(console.text);
    if (e.code == 10 && why == "ERROR: Script file too large.") {
      const std::string file = run.script_name.empty() ? o.program.value_or("INSTALL.EXE") + "(:SELF.SCR)" : run.script_name;
      return report({{1, 1, true, "script too large (a script file holds at most 20000 bytes)"}}, file, out);
    }
    err << "dosinst: --check: " << (why.empty() ? "the script cannot be read" : why) << "\n";
    return EXIT_SETUP_ERROR;
  }
  m.set_front_end(nullptr);
  const std::string file = file_named(o, m, source);
  Finding lines;
  if (too_many_lines(source.text, lines)) return report({lines}, file, out);
  run.interp.load_script(source.text);
  CheckOptions options;
  options.template_problem = [](std::string_view t) { return template_problem(t); };
  return report(check_script(run.interp, options), file, out);
}

}  // namespace dosinst
