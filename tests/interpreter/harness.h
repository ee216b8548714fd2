// A Run on a fresh Machine for tests of the language: load a script, run it
// to its end, then look at variables, the token stream and the exit code.
#pragma once

#include <string>

#include "app/command_table.h"
#include "support/in_process_run.h"
#include "platform/program_exit.h"
#include "startup/run.h"

namespace dosinst::test {

struct Harness {
  explicit Harness(MachineConfig config = default_config()) : m(std::move(config)), run(m, command_table()) {
    m.set_front_end(&front);
    run.error_line = [this](const std::string& l) { error_line = l; };
    run.levels.push_item_level();
    run.screen.screen_init();
    run.interp.max_steps = 2000000;
  }
  ~Harness() { m.set_front_end(nullptr); }

  static MachineConfig default_config() {
    MachineConfig c;
    return c;
  }

  void load(const std::string& script) {
    run.interp.load_script(script);
    run.interp.build_label_table();
  }

  // Loads and runs the script; the exit code (0 after quit).
  int exec(const std::string& script) {
    try {
      load(script);
      run.interp.run_command_loop();
      return 0;
    } catch (const ProgramExit& e) {
      return e.code;
    } catch (const KeysExhausted&) {
      return EXIT_KEYS_EXHAUSTED;
    }
  }

  int32_t num(const std::string& name) const {
    const int32_t* v = run.interp.get_number_var(name);
    return v == nullptr ? INT32_MIN : *v;
  }
  std::string str(const std::string& name) const {
    const std::string* v = run.interp.get_string_var(name);
    return v == nullptr ? "<none>" : *v;
  }

  QuietFrontEnd front;
  Machine m;
  Run run;
  std::string error_line;
};

}  // namespace dosinst::test
