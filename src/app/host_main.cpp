#include "app/host_main.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/change_log.h"
#include "app/host_help.h"
#include "app/host_options.h"
#include "app/host_output.h"
#include "app/host_setup.h"
#include "frontend/headless.h"
#include "frontend/key_script.h"
#include "frontend/terminal.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/startup.h"

namespace dosinst {

namespace {

int setup_error(std::ostream& err, const std::string& message) {
  err << "dosinst: " << message << "\n";
  err.flush();
  return EXIT_SETUP_ERROR;
}

bool read_key_script(const std::string& file, KeyScript& keys, std::string& error) {
  std::string text;
  if (file == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    text = s.str();
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = "--keys: cannot read '" + file + "'";
      return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  return parse_key_script(text, keys, error);
}

// The change log of --log, or null without the option; false when the
// file cannot be written.
bool open_log(const HostOptions& o, std::unique_ptr<ChangeLogFile>& log, std::string& error) {
  if (!o.log_file) return true;
  log = open_change_log(*o.log_file, error);
  return log != nullptr;
}

// The output file of a host option, or null without the option; false
// when the file cannot be opened.
bool open_output(const char* option, const std::optional<std::string>& path, std::unique_ptr<HostOutputFile>& file,
                 std::string& error) {
  if (!path) return true;
  file = HostOutputFile::open(option, *path, error);
  return file != nullptr;
}

HostOutputFile* log_output(ChangeLogFile* log) { return log != nullptr ? log->file.get() : nullptr; }

// Writes what the change log still holds back, so a failure of that is
// seen with the other output files; the log takes no more lines.
void finish_log(ChangeLogFile* log, Dos& dos) {
  if (log == nullptr) return;
  dos.set_change_observer({});
  log->log->finish();
}

// Puts the machine's current drive and directory where the program sits.
void enter_start_directory(Machine& m, const HostSetup& setup) {
  if (m.dos.set_current_drive(setup.current_drive) != 0) return;
  if (!setup.current_dir.empty()) m.dos.chdir("\\" + setup.current_dir);
}

RunSettings run_settings(const HostOptions& o, std::ostream& out) {
  RunSettings s;
  s.max_steps = o.max_steps;
  s.exec = o.exec;
  s.trace = [&out](char c) { out.put(c); };
  return s;
}

int run_headless(const HostOptions& o, HostSetup& setup, std::ostream& out, std::ostream& err) {
  KeyScript keys;
  std::string error;
  if (o.keys_file && !read_key_script(*o.keys_file, keys, error)) return setup_error(err, error);
  if (keys.has_mouse() && o.mouse == false) return setup_error(err, "the key script uses the mouse but --no-mouse is given");
  setup.config.mouse_present = o.mouse.value_or(keys.has_mouse());

  std::unique_ptr<HostOutputFile> screen;
  if (!open_output("--screen", o.screen_file, screen, error)) return setup_error(err, error);
  std::unique_ptr<ChangeLogFile> log;
  if (!open_log(o, log, error)) return setup_error(err, error);
  Machine m(setup.config);
  attach_change_log(log.get(), m.dos);
  enter_start_directory(m, setup);
  HeadlessFrontEnd front(std::move(keys), screen ? &screen->stream() : nullptr, o.screen_attrs, out, err);
  m.set_front_end(&front);
  int code = run_program(m, o.installer_args, run_settings(o, out));
  front.finish(m);
  finish_log(log.get(), m.dos);
  code = report_output_failures({log_output(log.get()), screen.get()}, code,
                                [&front](const std::string& line) { front.notice(line); });
  m.set_front_end(nullptr);
  out.flush();
  return code;
}

int run_terminal(const HostOptions& o, HostSetup& setup, std::ostream& out, std::ostream& err) {
  if (o.keys_file) return setup_error(err, "--keys needs --headless");
  const TerminalCaps caps = probe_terminal();
  if (!caps.usable) return setup_error(err, "no usable terminal (" + caps.problem + "); use --headless");
  if (!o.video && !caps.colour) setup.config.video = "vga-mono";
  setup.config.mouse_present = o.mouse.value_or(true) && caps.mouse;

  std::string error;
  std::unique_ptr<HostOutputFile> screen, record;
  if (!open_output("--screen", o.screen_file, screen, error)) return setup_error(err, error);
  if (!open_output("--record", o.record_file, record, error)) return setup_error(err, error);
  std::unique_ptr<ChangeLogFile> log;
  if (!open_log(o, log, error)) return setup_error(err, error);
  Machine m(setup.config);
  attach_change_log(log.get(), m.dos);
  enter_start_directory(m, setup);
  TerminalFrontEnd front(caps, setup.config.mouse_present, out, err);
  if (record) front.record_to(record->stream());
  m.set_front_end(&front);
  int code = run_program(m, o.installer_args, run_settings(o, out));
  front.restore(m, screen ? &screen->stream() : nullptr, o.screen_attrs);
  finish_log(log.get(), m.dos);
  code = report_output_failures({log_output(log.get()), screen.get(), record.get()}, code,
                                [&front](const std::string& line) { front.notice(line); });
  front.write_messages();
  m.set_front_end(nullptr);
  return code;
}

}  // namespace

int host_main(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  HostOptions o;
  std::string error;
  if (!parse_host_options(argv, o, error)) return setup_error(err, error);
  if (o.help) {
    out << host_help_text();
    return 0;
  }
  if (o.version) {
    out << host_version_text();
    return 0;
  }
  if (o.keys_file && !o.headless) return setup_error(err, "--keys needs --headless");
  if (o.record_file && o.headless) return setup_error(err, "--record records the terminal; it cannot go with --headless");
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  HostSetup setup;
  if (!set_up_host(o, cwd, process_environment(), setup, error)) return setup_error(err, error);
  try {
    return o.headless ? run_headless(o, setup, out, err) : run_terminal(o, setup, out, err);
  } catch (const ProgramExit& e) {
    return e.code;  // an end outside the run (the run itself returns its code)
  }
}

}  // namespace dosinst
