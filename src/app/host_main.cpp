#include "app/host_main.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/change_log.h"
#include "app/host_help.h"
#include "app/host_options.h"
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

  std::unique_ptr<std::ofstream> screen;
  if (o.screen_file) {
    screen = std::make_unique<std::ofstream>(*o.screen_file, std::ios::binary | std::ios::trunc);
    if (!*screen) return setup_error(err, "--screen: cannot write '" + *o.screen_file + "'");
  }
  std::unique_ptr<ChangeLogFile> log;
  if (!open_log(o, log, error)) return setup_error(err, error);
  Machine m(setup.config);
  attach_change_log(log.get(), m.dos);
  enter_start_directory(m, setup);
  HeadlessFrontEnd front(std::move(keys), screen.get(), o.screen_attrs, out, err);
  m.set_front_end(&front);
  const int code = run_program(m, o.installer_args, run_settings(o, out));
  front.finish(m);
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

  std::unique_ptr<std::ofstream> screen;
  if (o.screen_file) {
    screen = std::make_unique<std::ofstream>(*o.screen_file, std::ios::binary | std::ios::trunc);
    if (!*screen) return setup_error(err, "--screen: cannot write '" + *o.screen_file + "'");
  }
  std::unique_ptr<std::ofstream> record;
  if (o.record_file) {
    record = std::make_unique<std::ofstream>(*o.record_file, std::ios::binary | std::ios::trunc);
    if (!*record) return setup_error(err, "--record: cannot write '" + *o.record_file + "'");
  }
  std::unique_ptr<ChangeLogFile> log;
  std::string error;
  if (!open_log(o, log, error)) return setup_error(err, error);
  Machine m(setup.config);
  attach_change_log(log.get(), m.dos);
  enter_start_directory(m, setup);
  TerminalFrontEnd front(caps, setup.config.mouse_present, out, err);
  if (record) front.record_to(*record);
  m.set_front_end(&front);
  int code = run_program(m, o.installer_args, run_settings(o, out));
  code = front.finish(m, code, screen.get(), o.screen_attrs);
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
