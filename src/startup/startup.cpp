#include "startup/startup.h"

#include <memory>
#include <new>

#include "interpreter/interpreter.h"
#include "interpreter/run_error.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/linked_file.h"
#include "startup/options.h"
#include "startup/run.h"
#include "startup/run_signals.h"

namespace dosinst {

namespace {

// A script file may hold at most 20000 bytes; a linked script is limited
// only by the 16-bit offsets into the script text.
constexpr uint32_t MAX_SCRIPT_FILE = 20000;
constexpr uint32_t MAX_LINKED_SCRIPT = 65534;
// The start directory buffer holds a full DOS path and its zero.
constexpr size_t START_DIR_BUFFER = 80;

[[noreturn]] void fail(Run& run, const char* message) {
  run.screen.write_format("%s", message);
  throw ProgramExit{10};
}

// Teletype output formats at most a screen line or two at once, so longer
// texts go line by line.
void write_lines(Run& run, const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    run.screen.write_format("%s", text.substr(start, end - start).c_str());
    start = end;
  }
}

void initialise(Run& run, const CommandTable& table) {
  if (table.reserve_edit_buffer != nullptr) table.reserve_edit_buffer(run);
  run.levels.push_item_level();
  run.input.mouse_init();
  run.debug_trace = run.machine.dos.getenv("DEBUG").has_value();
  run.screen.screen_init();
  if (table.init_classes != nullptr) table.init_classes(run);
}

void terminate(Run& run, const CommandTable& table) {
  run.screen.screen_exit();
  if (table.close_ini != nullptr) table.close_ini(run);
  if (table.close_numbered_files != nullptr) table.close_numbered_files(run);
  run.levels.pop_item_level();
}

void check_dos_version(Run& run) {
  const Dos& dos = run.machine.dos;
  if (dos.version_major() < 3 || (dos.version_major() == 3 && dos.version_minor() < 30)) {
    fail(run, "Dieses Programm ben\x94tigt DOS 3.30 oder h\x94her.\n");
  }
}

void install_critical_error_handler(Run& run) {
  run.machine.dos.set_critical_error_handler([&run] { run.critical_error = 1; });
}

void apply_display_options(Run& run, const Options& o) {
  if (o.video_segment) run.screen.set_video_segment(*o.video_segment);
  if (o.colour) run.screen.set_colour(*o.colour);
}

// The program's path with everything from its last "." replaced by ".SCR"
// (".SCR" appended when it has no ".").
std::string default_script_name(const std::string& program) {
  std::string name = program.substr(0, START_DIR_BUFFER - 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".SCR";
}

// The directory the program was started from, with its trailing backslash.
std::string start_directory(const std::string& program) {
  std::string dir = program.substr(0, START_DIR_BUFFER - 1);
  size_t slash = dir.rfind('\\');
  if (slash != std::string::npos) return dir.substr(0, slash + 1);
  if (dir.size() >= 2 && dir[1] == ':') return dir.substr(0, 2);
  return ".\\";
}

// A scrambled script that reads as script text under no pair cannot run;
// the pairs that came closest go to standard error.
void check_script_key(Run& run, LinkedFile& script) {
  if (script.key_candidates.empty()) return;
  if (FrontEnd* front = run.machine.front_end())
    front->notice("no scrambling pair makes :SELF.SCR script text; the closest pairs: " + script.key_candidates);
  linked_close(run, &script);
  fail(run, "ERROR: Can't read the scrambled script (no key fits).\n");
}

std::string read_script(Run& run, LinkedFile& file, uint32_t length) {
  std::string text;
  try {
    text.resize(length);
  } catch (const std::bad_alloc&) {
    fail(run, "ERROR: Not enough memory for script file.\n");
  }
  uint32_t done = 0;
  while (done < length) {
    uint32_t want = length - done;
    if (want > 0x4000) want = 0x4000;
    int16_t got = linked_read(run, file, text.data() + done, static_cast<uint16_t>(want));
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  linked_close(run, &file);
  if (done < length) fail(run, "ERROR: Read error while reading script.\n");
  return text;
}

std::string load_script_source(Run& run, LinkedFile& self_script, const Options& o) {
  if (linked_is_open(self_script)) {
    if (linked_length(self_script) > MAX_LINKED_SCRIPT) fail(run, "ERROR: Script file too large.\n");
    run.script_name = run.machine.dos.program_path() + "(:SELF.SCR)";
    return read_script(run, self_script, linked_length(self_script));
  }
  const std::string name = o.script ? *o.script : default_script_name(run.machine.dos.program_path());
  run.script_name = name;
  LinkedFile file;
  if (!name.empty() && name[0] != ':') linked_open(run, name, file);
  if (!linked_is_open(file)) {
    run.screen.write_format("ERROR: Can't open file %s.\n", name.c_str());
    throw ProgramExit{10};
  }
  if (linked_length(file) > MAX_SCRIPT_FILE) {
    linked_close(run, &file);
    fail(run, "ERROR: Script file too large.\n");
  }
  return read_script(run, file, linked_length(file));
}

}  // namespace

ScriptSource load_script_source(Run& run, const std::vector<std::string>& args) {
  LinkedFile self_script;
  linked_open(run, ":SELF.SCR", self_script);
  const bool linked = linked_is_open(self_script);
  Options o = parse_options(args, linked);
  if (o.usage_error) {
    linked_close(run, &self_script);
    for (const std::string& m : o.messages) run.screen.write_format("%s", m.c_str());
    throw ProgramExit{0};
  }
  ScriptSource source;
  source.text = load_script_source(run, self_script, o);
  source.linked = linked;
  source.name = linked ? std::string() : run.script_name;
  return source;
}

namespace {

// Indexing, FDD, labels and the command loop, once the text is in memory.
void run_loaded_script(Run& run, std::string text) {
  run.interp.load_script(std::move(text));
  run.interp.set_string_var("FDD", start_directory(run.machine.dos.program_path()));
  run.interp.build_label_table();
  run.interp.run_command_loop();
}

void start_up(Run& run, const std::vector<std::string>& args) {
  check_dos_version(run);
  install_critical_error_handler(run);
  LinkedFile self_script;
  linked_open(run, ":SELF.SCR", self_script);
  const bool linked = linked_is_open(self_script);
  if (linked) check_script_key(run, self_script);
  Options o = parse_options(args, linked);
  for (const std::string& m : o.messages) run.screen.write_format("%s", m.c_str());
  apply_display_options(run, o);
  if (o.usage_error) {
    linked_close(run, &self_script);
    write_lines(run, usage_text(linked));
    throw ProgramExit{0};
  }
  run_loaded_script(run, load_script_source(run, self_script, o));
}

// An allocation that failed anywhere in a command ends the run as a
// run-time error (what it was doing has unwound and given its memory back).
int end_out_of_heap(Run& run) {
  try {
    run_error(run, ERR_NEAR_LINE | 20, "RUNTIME: out of heap");
  } catch (const ProgramExit& e) {
    return e.code;
  } catch (const KeysExhausted&) {
  } catch (const std::bad_alloc&) {
  }
  return 20;
}

// The one standard-error line of a run whose key script ran out while the
// installer waited for input; the front end writes it.
void report_keys_ran_out(Run& run) {
  const std::string line = error_place(run) + "the key script ran out while the installer waited for input";
  if (FrontEnd* front = run.machine.front_end()) front->notice(line);
}

// Runs `body` between the initialisation and the termination steps and
// turns every way of ending into an exit code.
template <typename Body>
int run_with_hooks(Machine& machine, const CommandTable& table, const RunSettings& settings, Body body) {
  RunSignals signals;
  Run run(machine, table);
  run.interp.stop_signal = signals.note();
  run.input.stop_signal = signals.note();
  run.trace = settings.trace;
  run.error_line = settings.error_line;
  run.forced_key = settings.scramble_key;
  run.interp.max_steps = settings.max_steps;
  run.dialogs.exec = settings.exec;
  std::unique_ptr<CommandTrace> command_trace;
  if (settings.command_trace != nullptr) {
    command_trace = std::make_unique<CommandTrace>(*settings.command_trace);
    run.interp.command_trace = command_trace.get();
  }
  struct Attachment {
    const std::function<void(const Run*)>& attach;
    Attachment(const std::function<void(const Run*)>& a, const Run& r) : attach(a) { if (attach) attach(&r); }
    ~Attachment() { if (attach) attach(nullptr); }
  } attachment(settings.attach, run);
  int code = 0;
  try {
    initialise(run, table);
    body(run);
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const KeysExhausted&) {
    code = EXIT_KEYS_EXHAUSTED;
    report_keys_ran_out(run);
  } catch (const std::bad_alloc&) {
    code = end_out_of_heap(run);
  }
  if (command_trace) command_trace->end_run(code);
  try {
    terminate(run, table);
  } catch (const ProgramExit&) {
  } catch (const KeysExhausted&) {
  }
  return code;
}

}  // namespace

int run_program(Machine& machine, const CommandTable& table, const std::vector<std::string>& args,
                const RunSettings& settings) {
  return run_with_hooks(machine, table, settings, [&args](Run& run) { start_up(run, args); });
}

int run_script_text(Machine& machine, const CommandTable& table, std::string script, const RunSettings& settings) {
  if (script.size() > MAX_LINKED_SCRIPT) script.resize(MAX_LINKED_SCRIPT);
  return run_with_hooks(machine, table, settings, [&script](Run& run) {
    install_critical_error_handler(run);
    run_loaded_script(run, std::move(script));
  });
}

}  // namespace dosinst
