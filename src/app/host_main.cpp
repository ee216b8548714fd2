/*
 * Parses the host options, answers those that need no emulated machine, sets up the drives and
 * then checks the installer's script or runs it headless or in the terminal. Both run functions
 * keep one order: open the output files and the journal, build the Machine, connect front end and
 * observers, run the installer, then finish the outputs and settle the exit code. Failures found
 * before the run go through setup_error. After the run, the reporting steps each take the exit
 * code so far and hand on the one to use.
 */
#include "app/host_main.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/change_log.h"
#include "app/check_main.h"
#include "app/command_table.h"
#include "app/host_help.h"
#include "app/host_options.h"
#include "app/host_output.h"
#include "app/host_setup.h"
#include "app/journal_setup.h"
#include "app/script_name_check.h"
#include "frontend/headless.h"
#include "frontend/key_script.h"
#include "frontend/screen_html.h"
#include "frontend/terminal.h"
#include "journal/undo.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/run.h"
#include "startup/startup.h"

namespace dosinst {

namespace {

// Returns the exit code as well as writing the message, so a caller can stop with a single return
// statement.
int setup_error(std::ostream& err, const std::string& message) {
  err << "dosinst: " << message << "\n";
  err.flush();
  return EXIT_SETUP_ERROR;
}

// On failure error holds the reason, set here for an unreadable file and by parse_key_script for
// bad contents. keys.name is set after a successful parse only.
bool read_key_script(const std::string& file, KeyScript& keys, std::string& error) {
  std::string text;
  if (file == "-") {
    std::ostringstream s;
    // Reads standard input up to its end, before the run begins. Inserting an empty buffer sets
    // the fail bit of s, but str() still gives the empty text, so empty input goes to the parser
    // like any other.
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
  if (!parse_key_script(text, keys, error)) return false;
  keys.name = file;
  return true;
}

// The change log of --log, or null without the option; false when the
// file cannot be written.
bool open_log(const HostOptions& o, std::unique_ptr<ChangeLogFile>& log, std::string& error) {
  if (!o.log_file) return true;
  log = open_change_log(*o.log_file, error);
  return log != nullptr;
}

// The page of --screen-html, or null without the option; false when the
// file cannot be written.
bool open_screen_html(const HostOptions& o, std::unique_ptr<ScreenHtmlFile>& page, std::string& error) {
  if (!o.screen_html) return true;
  page = std::make_unique<ScreenHtmlFile>(*o.screen_html);
  return page->start(error);
}

// The page is written over its own tail at each snapshot rather than
// streamed, so it is not one of the output files; it is finished here, and
// a write of it that failed is reported the same way (the run ends with 2).
template <typename Say>
int report_page_failure(ScreenHtmlFile* page, int code, int installer_code, Say say) {
  // Without a page, or with one that has no failure, the code passes through unchanged. Otherwise
  // 2 replaces whatever code came in, and the message keeps the installer's own: a run that ended
  // with 0 returns 2 and says "(the installer ended with exit code 0)".
  if (page == nullptr) return code;
  page->finish();
  if (page->failure().empty()) return code;
  say(page->failure() + " (the installer ended with exit code " + std::to_string(installer_code) + ")");
  return 2;
}

bool script_has_hotkey(const Run* run, uint16_t key) {
  // The terminal's callback can ask before the run has handed over its Run; until then no key
  // counts as a hot key.
  if (run == nullptr) return false;
  for (int i = 0; i < run->input.hotkey_count; ++i)
    if (run->input.hotkeys[static_cast<size_t>(i)].key == key) return true;
  return false;
}

// The output file of a host option, or null without the option; false
// when the file cannot be opened.
bool open_output(const char* option, const std::optional<std::string>& path, std::unique_ptr<HostOutputFile>& file,
                 std::string& error) {
  if (!path) return true;
  file = HostOutputFile::open(option, *path, error);
  return file != nullptr;
}

// The pointer is borrowed and stays owned by the ChangeLogFile. Null stands for a run without
// --log.
HostOutputFile* log_output(ChangeLogFile* log) { return log != nullptr ? log->file.get() : nullptr; }

// Writes what the change log still holds back, so a failure of that is
// seen with the other output files; the log takes no more lines.
void finish_log(ChangeLogFile* log, Dos& dos) {
  if (log == nullptr) return;
  // The observer is removed first, so that no change can reach the log after finish has written
  // the held line.
  dos.set_change_observer({});
  log->log->finish();
}

// A program named by its DOS path must be there once the drives are up
// (inside an image it cannot be looked for earlier).
bool program_on_its_drive(const HostOptions& o, Machine& m, std::string& error) {
  if (!o.program || !is_dos_program_path(*o.program)) return true;
  uint16_t attr = 0;
  // A directory of that name counts as missing. The path starts with its drive, so the first two
  // characters, such as "A:", name the drive in the message.
  if (m.dos.get_attr(m.dos.program_path(), attr) == doserr::OK && (attr & dosattr::DIRECTORY) == 0) return true;
  error = "--program: " + m.dos.program_path() + " is no file on drive " + m.dos.program_path().substr(0, 2);
  return false;
}

// The result refers to out and to the trace stream without owning them, so both must outlive the
// run. The two traces differ: command_trace is the --trace file and stays at its default without
// that option, while trace passes single characters to out.
RunSettings run_settings(const HostOptions& o, std::ostream& out, HostOutputFile* trace) {
  RunSettings s;
  if (trace != nullptr) s.command_trace = &trace->stream();
  s.max_steps = o.max_steps;
  s.exec = o.exec;
  s.trace = [&out](char c) { out.put(c); };
  s.scramble_key = o.scramble_key;
  return s;
}

// Every "disk X N" of the key script names a disk of X's set.
bool disks_of_key_script_exist(const KeyScript& keys, const Dos& dos, std::string& error) {
  for (size_t i = 0; i < keys.entries.size(); ++i) {
    const KeyEntry& e = keys.entries[i];
    if (e.kind != KeyEntry::Kind::disk || e.disk <= dos.disk_count(e.drive)) continue;
    const std::string drive = std::string(1, static_cast<char>('A' + e.drive)) + ":";
    error = "key script line " + std::to_string(i < keys.lines.size() ? keys.lines[i] : 0) + ": disk " + drive + " " +
            std::to_string(e.disk) + ": drive " + drive +
            (dos.disk_count(e.drive) == 0 ? " is not mapped" : " has " + std::to_string(dos.disk_count(e.drive)) + " disk(s)");
    return false;
  }
  return true;
}

// A script the installer could not open because DOS cannot see its name.
void explain_start_up_failure(const HostOptions& o, const HostSetup& setup, int code, FrontEnd& front) {
  constexpr int START_UP_FAILED = 10;  // the installer's own code for a script it cannot load
  // Other faults can end with the same code, so script_name_problem decides whether the name is to
  // blame; without a problem from it nothing is added.
  if (code != START_UP_FAILED) return;
  if (auto problem = script_name_problem(o.installer_args, setup)) front.notice(*problem);
}

int run_headless(const HostOptions& o, HostSetup& setup, std::ostream& out, std::ostream& err) {
  KeyScript keys;
  std::string error;
  if (o.keys_file && !read_key_script(*o.keys_file, keys, error)) return setup_error(err, error);
  // o.mouse is optional: the comparison holds for an explicit --no-mouse, not for a missing
  // option. Without either option the next line turns the mouse on when the key script uses it.
  if (keys.has_mouse() && o.mouse == false) return setup_error(err, "the key script uses the mouse but --no-mouse is given");
  setup.config.mouse_present = o.mouse.value_or(keys.has_mouse());

  // The output files are opened before the Machine exists, so a path that cannot be written ends
  // the run with nothing started.
  std::unique_ptr<HostOutputFile> screen, trace;
  if (!open_output("--screen", o.screen_file, screen, error)) return setup_error(err, error);
  if (!open_output("--trace", o.trace_file, trace, error)) return setup_error(err, error);
  std::unique_ptr<ScreenHtmlFile> page;
  if (!open_screen_html(o, page, error)) return setup_error(err, error);
  std::unique_ptr<ChangeLogFile> log;
  if (!open_log(o, log, error)) return setup_error(err, error);
  std::unique_ptr<Journal> journal;
  // Has to come before the Machine is built, since it is given the DOS part of the configuration
  // the Machine is made from.
  if (!open_journal(o.journal, setup.config.dos, journal, error)) return setup_error(err, error);
  Machine m(setup.config);
  enter_start_directory(m, setup);
  // These two checks ask the emulated drives, so they must follow the Machine. The disk check must
  // also precede the front end, which takes keys over by move and leaves nothing to check.
  if (!program_on_its_drive(o, m, error)) return setup_error(err, error);
  if (!disks_of_key_script_exist(keys, m.dos, error)) return setup_error(err, error);
  HeadlessFrontEnd front(std::move(keys), screen ? &screen->stream() : nullptr, o.screen_attrs, out, err);
  front.html_to(page.get());
  attach_observers(log.get(), journal.get(), m.dos, [&front](const std::string& line) { front.notice(line); });
  m.set_front_end(&front);
  const int installer_code = run_program(m, command_table(), o.installer_args, run_settings(o, out, trace.get()));
  explain_start_up_failure(o, setup, installer_code, front);
  front.finish(m);
  finish_log(log.get(), m.dos);
  const auto say = [&front](const std::string& line) { front.notice(line); };
  // Entries are null for options not given. code is passed from step to step and may change, while
  // installer_code stays as it was so that messages can quote it.
  int code = report_output_failures({log_output(log.get()), screen.get(), trace.get()}, installer_code, say);
  code = report_page_failure(page.get(), code, installer_code, say);
  code = journal_exit_code(journal.get(), code);
  // front is declared after m and so is destroyed first; clearing the pointer keeps m from holding
  // a front end that is gone.
  m.set_front_end(nullptr);
  out.flush();
  return code;
}

int run_terminal(const HostOptions& o, HostSetup& setup, std::ostream& out, std::ostream& err) {
  if (o.keys_file) return setup_error(err, "--keys needs --headless");
  // The terminal is probed before files are opened or the Machine is built, because the answer
  // shapes the configuration: without colour the adapter becomes vga-mono, unless --video names
  // one.
  const TerminalCaps caps = probe_terminal();
  if (!caps.usable) return setup_error(err, "no usable terminal (" + caps.problem + "); use --headless");
  if (!o.video && !caps.colour) setup.config.video = "vga-mono";
  // Both sides must agree here, unlike in the headless run: --mouse on a terminal that reports no
  // mouse still gives false.
  setup.config.mouse_present = o.mouse.value_or(true) && caps.mouse;

  std::string error;
  std::unique_ptr<HostOutputFile> screen, record, trace;
  if (!open_output("--screen", o.screen_file, screen, error)) return setup_error(err, error);
  if (!open_output("--record", o.record_file, record, error)) return setup_error(err, error);
  if (!open_output("--trace", o.trace_file, trace, error)) return setup_error(err, error);
  std::unique_ptr<ScreenHtmlFile> page;
  if (!open_screen_html(o, page, error)) return setup_error(err, error);
  std::unique_ptr<ChangeLogFile> log;
  if (!open_log(o, log, error)) return setup_error(err, error);
  std::unique_ptr<Journal> journal;
  if (!open_journal(o.journal, setup.config.dos, journal, error)) return setup_error(err, error);
  Machine m(setup.config);
  enter_start_directory(m, setup);
  if (!program_on_its_drive(o, m, error)) return setup_error(err, error);
  TerminalFrontEnd front(caps, setup.config.mouse_present, out, err);
  attach_observers(log.get(), journal.get(), m.dos, [&front](const std::string& line) { front.notice(line); });
  if (record) front.record_to(record->stream());
  // Both lambdas capture this variable by reference. The hot key callback is registered while it
  // is null, and sees the real Run once settings.attach has stored it during run_program.
  const Run* run = nullptr;
  front.html_to(page.get(), [&run](uint16_t key) { return script_has_hotkey(run, key); });
  m.set_front_end(&front);
  RunSettings settings = run_settings(o, out, trace.get());
  settings.attach = [&run](const Run* r) { run = r; };
  const int installer_code = run_program(m, command_table(), o.installer_args, settings);
  explain_start_up_failure(o, setup, installer_code, front);
  front.restore(m, screen ? &screen->stream() : nullptr, o.screen_attrs);
  finish_log(log.get(), m.dos);
  const auto say = [&front](const std::string& line) { front.notice(line); };
  int code = report_output_failures({log_output(log.get()), screen.get(), record.get(), trace.get()}, installer_code, say);
  code = report_page_failure(page.get(), code, installer_code, say);
  code = journal_exit_code(journal.get(), code);
  // Stays behind the reporting steps above, which hand their messages to front through say.
  front.write_messages();
  m.set_front_end(nullptr);
  return code;
}

}  // namespace

// The order of the tests decides which option wins: --help and --version answer before conflicts
// are looked at, so --help with --force still prints the help. Options that do not parse end the
// run before either.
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
  // Undo returns before set_up_host, so it works from the journal directory and the two flags
  // without mapping drives.
  if (o.undo) {
    if (o.journal) return setup_error(err, "--undo reverses a journal; it cannot go with --journal");
    return run_undo({*o.undo, o.force, o.dry_run}, out, err);
  }
  // Reached without --undo only. When both flags are given, the message names --force.
  if (o.force || o.dry_run) return setup_error(err, std::string(o.force ? "--force" : "--dry-run") + " goes with --undo");
  if (o.keys_file && !o.headless) return setup_error(err, "--keys needs --headless");
  if (o.record_file && o.headless) return setup_error(err, "--record records the terminal; it cannot go with --headless");
  std::error_code ec;
  // With an error code argument current_path does not throw; on failure it returns an empty path,
  // and cwd is then empty.
  const std::string cwd = std::filesystem::current_path(ec).string();
  HostSetup setup;
  if (!set_up_host(o, cwd, process_environment(), setup, error)) return setup_error(err, error);
  if (o.check) return run_check(o, setup, out, err);
  try {
    return o.headless ? run_headless(o, setup, out, err) : run_terminal(o, setup, out, err);
  } catch (const ProgramExit& e) {
    return e.code;  // an end outside the run (the run itself returns its code)
  }
}

}  // namespace dosinst
