/*
 * Runs the program directly on a Machine built from the test's options and collects what it
 * produced. Both public entry points share one template that configures the machine, attaches the
 * front end, calls the given start function and then copies out the screen. They differ in the
 * start function and in drive C:, which is either the caller's folder or an empty one. Trace and
 * error text arrive through callbacks during the run, while console text is taken from the front
 * end afterwards.
 */
#include "support/in_process_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/command_table.h"
#include "platform/program_exit.h"
#include "startup/startup.h"

namespace dosinst::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "dosinst-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Errors are swallowed because a destructor must not throw.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ScratchDir::put(const std::string& relative, const std::string& bytes) const {
  fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

void QuietFrontEnd::wait_key(Machine&) { throw KeysExhausted{}; }
// One empty poll is let through, so a program may check for a key once and carry on. A streak of 2
// ends the run, as a polling loop would never get a key.
void QuietFrontEnd::key_poll_empty(Machine&, unsigned streak) {
  if (streak > 1) throw KeysExhausted{};
}
void QuietFrontEnd::mouse_read(Machine&, unsigned) {}
// Moves the clock one tick, so a loop waiting for time to pass can finish.
void QuietFrontEnd::tick_unchanged(Machine& m) { m.advance_ticks(1); }
void QuietFrontEnd::console_text(Machine&, uint8_t c) { console.push_back(static_cast<char>(c)); }

// Searches row by row, so text that wraps onto the next row is not found.
bool InProcessResult::screen_has(const std::string& text) const {
  for (const std::string& r : rows) {
    if (r.find(text) != std::string::npos) return true;
  }
  return false;
}

namespace {

MachineConfig config_for(const std::string& c_dir, const InProcessOptions& o) {
  MachineConfig c;
  // C: goes first, and the extra drives follow in the order given.
  c.dos.drives.push_back(DriveMapping{'C', c_dir, DriveType::hard_disk, "", false});
  for (const DriveMapping& d : o.extra_drives) c.dos.drives.push_back(d);
  c.dos.environment = o.env;
  c.dos.program_path = o.program_path;
  c.dos.version_major = o.dos_major;
  c.dos.version_minor = o.dos_minor;
  return c;
}

template <typename Start>
InProcessResult run_with(const std::string& c_dir, const InProcessOptions& o, Start start) {
  Machine m(config_for(c_dir, o));
  for (const DosFault& f : o.faults) m.dos.inject_fault(f);
  QuietFrontEnd front;
  m.set_front_end(&front);
  InProcessResult r;
  RunSettings s;
  s.max_steps = o.max_steps;
  // The callbacks hold references to `r`, which therefore has to outlive the start call.
  s.trace = [&r](char c) { r.trace.push_back(c); };
  s.error_line = [&r](const std::string& line) { r.error_line = line; };
  r.exit_code = start(m, s);
  // Detached because `front` is a local declared after the machine and is destroyed before it.
  m.set_front_end(nullptr);
  r.console = front.console;
  const uint8_t* cells = m.displayed_screen();
  for (int row = 0; row < 25; ++row) {
    std::string line;
    // Each cell takes two bytes, character first, so row 1, column 2 is read at (80 + 2) * 2 =
    // 164.
    for (int col = 0; col < 80; ++col) line.push_back(static_cast<char>(cells[(row * 80 + col) * 2]));
    r.rows.push_back(line);
  }
  return r;
}

}  // namespace

InProcessResult run_in_process(const ScratchDir& c_drive, const InProcessOptions& o) {
  return run_with(c_drive.path(), o, [&o](Machine& m, const RunSettings& s) { return run_program(m, command_table(), o.args, s); });
}

InProcessResult run_text_in_process(const std::string& script, const InProcessOptions& o) {
  ScratchDir c;
  // The script comes from memory, so `o.args` is not used here.
  return run_with(c.path(), o, [&script](Machine& m, const RunSettings& s) { return run_script_text(m, command_table(), script, s); });
}

}  // namespace dosinst::test
