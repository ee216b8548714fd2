#include "dialogs/exec.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "dialogs/child_output.h"
#include "dialogs/child_process.h"
#include "dialogs/dos_screen.h"
#include "dialogs/dosbox_runner.h"
#include "dialogs/program_choice.h"
#include "dialogs/messages.h"
#include "dialogs/program_lookup.h"
#include "interpreter/run_error.h"
#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "startup/run.h"

extern char** environ;

namespace dosinst {

namespace {

constexpr uint16_t HIDDEN_CURSOR = bda::CURSOR_POS + 2 * HIDDEN_PAGE;  // 0054h

struct ExecArguments {
  std::string program;
  std::string arguments;
};

ExecArguments read_program_and_arguments(Interpreter& in) {
  ExecArguments a;
  a.program = in.string_argument();
  if (in.starts_string()) a.arguments = in.string_argument();
  return a;
}

void show_page(Machine& m, uint8_t page, uint16_t offset) {
  m.memory.write8(BDA_SEGMENT, bda::ACTIVE_PAGE, page);
  m.memory.write16(BDA_SEGMENT, bda::PAGE_OFFSET, offset);
}

// The hidden page is the BIOS's active page while the program runs; the
// vector and page 0 come back however the run ends.
class HiddenPageRun {
 public:
  HiddenPageRun(Run& run, const ExecView& view) : m_(run.machine), previous_(m_.int10_vector()) {
    show_page(m_, HIDDEN_PAGE, HIDDEN_PAGE_OFFSET);
    m_.set_int10_vector(make_display_hook(run, previous_, view));
  }
  ~HiddenPageRun() {
    m_.set_int10_vector(previous_);
    show_page(m_, 0, 0);
  }
  HiddenPageRun(const HiddenPageRun&) = delete;
  HiddenPageRun& operator=(const HiddenPageRun&) = delete;

 private:
  Machine& m_;
  InterruptHandler previous_;
};

std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "COLUMNS" || name == "LINES") continue;
    env.push_back(entry);
  }
  env.push_back("TERM=dumb");
  env.push_back("COLUMNS=80");
  env.push_back("LINES=25");
  return env;
}

// The host folder of the current DOS directory.
std::string working_folder(const Dos& dos) {
  std::string dir;
  if (dos.current_dir(0, dir) != doserr::OK) return "";
  const std::string dos_path = std::string(1, static_cast<char>('A' + dos.current_drive())) + ":\\" + dir;
  std::string host;
  if (dos.host_path(dos_path, host) != doserr::OK) return "";
  return host;
}

// The command that starts a host program: the program itself, or the DOS
// runner command with the DOS program's host path in front of the
// arguments. Both are host programs, allowed only by the user.
bool build_command(Run& run, const ExecArguments& a, const std::string& found, ChildSpec& command) {
  const ExecSettings& exec = run.dialogs.exec;
  const std::vector<std::string> args = split_arguments(a.arguments);
  if (is_dos_program(found)) {
    const std::vector<std::string>& runner = exec.runner_command;
    if (runner.empty()) return false;
    std::optional<std::string> runner_path = runner[0];
    if (runner[0].find('/') == std::string::npos) runner_path = find_on_host_path(runner[0], host_search_path());
    if (!runner_path) return false;
    command.path = *runner_path;
    command.argv = runner;
    command.argv.push_back(found);
  } else {
    if (access(found.c_str(), X_OK) != 0) return false;
    command.path = found;
    command.argv = {found};
  }
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  command.env = child_environment();
  command.cwd = working_folder(run.machine.dos);
  return true;
}

// A person at a terminal types to the program; a headless run (on the
// virtual clock) gives it no input at all.
bool interactive(const Machine& m) { return !m.virtual_clock(); }

void teletype(Run& run, uint8_t c) {
  Machine& m = run.machine;
  Regs r;
  r.ax = static_cast<uint16_t>(0x0E00 | c);
  r.set_bh(m.memory.read8(BDA_SEGMENT, bda::ACTIVE_PAGE));
  r.set_bl(0x07);
  m.int10(r);
}

// Tabs go to the next column that is a multiple of eight.
void teletype_tab(Run& run) {
  Machine& m = run.machine;
  Regs q;
  q.ax = 0x0300;
  q.set_bh(m.memory.read8(BDA_SEGMENT, bda::ACTIVE_PAGE));
  m.int10(q);
  const int spaces = 8 - q.dl() % 8;
  for (int i = 0; i < spaces; ++i) teletype(run, ' ');
}

void show_output(Run& run, const std::string& shown) {
  for (char ch : shown) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == '\t') teletype_tab(run);
    else teletype(run, c);
  }
}

// A typed key as the bytes a terminal sends: characters in UTF-8,
// Backspace as DEL (the terminal's erase character); keys without a
// character are not passed on.
std::string terminal_bytes(uint16_t word) {
  const auto c = static_cast<uint8_t>(word & 0xFF);
  if (c == 0) return "";
  if (c == 0x08) return "\x7F";
  return cp437_to_utf8(std::string(1, static_cast<char>(c)));
}

void pass_typed_keys(Run& run, ChildProcess& child) {
  Machine& m = run.machine;
  while (m.peek_key()) child.type(terminal_bytes(m.read_key()));
}

// Tells the change observer (--log) which program ran and how it ended.
void report_program_run(Run& run, const ExecArguments& a, const std::string& program_host, uint16_t code) {
  const Dos& dos = run.machine.dos;
  DosChange c;
  c.kind = DosChange::Kind::ran;
  c.dos_path = dos.dos_path_of_host(program_host).value_or(a.program);
  c.host_path = program_host;
  c.arguments = a.arguments;
  c.exit_code = code;
  dos.report_change(c);
}

// Tells the intent hook (--journal) that a program is about to run: what
// it changes is its own and cannot be reversed, but the journal says so.
void announce_program_run(Run& run, const ExecArguments& a, const std::string& program_host) {
  const Dos& dos = run.machine.dos;
  DosIntent i;
  i.kind = DosIntent::Kind::run;
  i.dos_path = dos.dos_path_of_host(program_host).value_or(a.program);
  i.host_path = program_host;
  i.exists = true;
  dos.announce_change(i);
}

// How long a wait for the program lasts. After output the next wait is
// one quiet frame, longer than the front end's refresh interval (about
// 1/60 s), so that the screen shown afterwards holds the last output.
// Otherwise the program's output, its end and typed keys all wake the
// wait; the limit only lets a terminal notice signals now and then.
constexpr int QUIET_FRAME_MS = 25;
constexpr int IDLE_WAIT_MS = 500;

// Shows what the program wrote, sequences dropped and text in code page
// 437; true when there was anything.
bool show_chunk(Run& run, ChildOutputFilter& filter, const std::string& raw) {
  if (raw.empty()) return false;
  std::string shown;
  filter.feed(raw, shown);
  show_output(run, shown);
  return true;
}

// Until the program has ended: its output goes to the BIOS teletype
// through the INT 10h vector, typed keys go to its terminal, and the
// front end is told when the screen changed. `visible`: the output
// reaches the screen (all but execquiet).
void follow_child(Run& run, ChildProcess& child, bool typing, bool visible) {
  Machine& m = run.machine;
  FrontEnd* front = m.front_end();
  int input_fd = typing ? front->input_fd() : -1;
  ChildOutputFilter filter;
  std::string raw;
  bool fresh_output = false;  // shown since the last quiet frame
  for (;;) {
    raw.clear();
    const ChildProcess::Waited w = child.wait(raw, fresh_output ? QUIET_FRAME_MS : IDLE_WAIT_MS, input_fd);
    const bool output = show_chunk(run, filter, raw);
    if (w.input_lost) input_fd = -1;
    // Keys may also have come while the front end showed the screen.
    if (w.input || m.keys_buffered() > 0) pass_typed_keys(run, child);
    const bool quiet = !output && !w.input;
    // The front end shows the screen as it is now; a terminal also notices
    // signals meant for the installer.
    const bool drawn = visible && (output || (fresh_output && quiet));
    if (front != nullptr && (typing || drawn)) front->screen_drawn(m);
    if (output) fresh_output = true;
    else if (quiet) fresh_output = false;
    // A terminating signal ends the run (the program is killed as it
    // unwinds); a program that never ends is ended so.
    const volatile std::sig_atomic_t* stop = run.interp.stop_signal;
    if (stop != nullptr && *stop != 0) throw ProgramExit{128 + *stop};
    if (!w.running) return;
  }
}

// A DOS program in DOSBox: what it wrote is seen afterwards, and its
// final text screen is shown where the command shows output.
std::optional<uint16_t> run_in_dosbox(Run& run, const ExecArguments& a, const std::string& program_host,
                                      bool visible) {
  Machine& m = run.machine;
  const std::optional<std::string> dos_path = m.dos.dos_path_of_host(program_host);
  if (!dos_path) return std::nullopt;
  m.dos.host_files_changed();
  const std::optional<DosProgramEnd> end = run_dos_program(run, *dos_path, a.arguments);
  m.dos.host_files_changed();
  if (!end) return std::nullopt;
  if (visible && end->screen) show_dos_screen(run, *end->screen);
  report_program_run(run, a, program_host, end->code);
  return end->code;
}

// A host program (or the DOS runner command) on its own terminal.
std::optional<uint16_t> run_host_program(Run& run, const ExecArguments& a, const std::string& program_host,
                                         bool visible) {
  ChildSpec command;
  if (!build_command(run, a, program_host, command)) return std::nullopt;
  Machine& m = run.machine;
  const bool typing = interactive(m) && m.front_end() != nullptr;
  command.terminal_input = typing;
  announce_program_run(run, a, program_host);
  // The program finds every byte written through open DOS handles.
  m.dos.host_files_changed();
  ChildProcess child;
  std::string error;
  if (!child.start(command, error)) return std::nullopt;
  // In a terminal the front end takes the screen now if nothing had taken
  // it yet, so that typed keys reach the program from the start.
  if (typing) {
    m.front_end()->screen_drawn(m);
    pass_typed_keys(run, child);
  }
  follow_child(run, child, typing, visible);
  child.end_descendants();
  // Handles that read ahead of the program read on in what it left.
  m.dos.host_files_changed();
  const uint16_t code = dos_return_code(child.status());
  report_program_run(run, a, program_host, code);
  return code;
}

// Runs the program to its end. Returns the DOS return code, or none when
// the program could not be started: not found, or of a kind the user has
// not allowed (standard error says once why).
std::optional<uint16_t> run_child(Run& run, const ExecArguments& a, bool visible) {
  const std::optional<ProgramChoice> choice = choose_program(run, a.program);
  if (!choice) return std::nullopt;
  if (choice->way == StartWay::dosbox) return run_in_dosbox(run, a, choice->host_path, visible);
  return run_host_program(run, a, choice->host_path, visible);
}

void report_not_started(Run& run, const ExecArguments& a) {
  if (run.interp.gosub_if_label("ErrExec")) return;
  run_error(run, ERR_NEAR_LINE | 20, "ERROR: Exec(%s)", a.program.c_str());
}

void set_retcode(Run& run, uint16_t code) { run.interp.set_number_var("retcode&", code); }

// exec and execp: the program on a full-screen window cleared to light
// grey on black, which keeps the installer's screen for afterwards.
void exec_full_screen(Run& run, bool prompt) {
  Interpreter& in = run.interp;
  in.next_token();
  const ExecArguments a = read_program_and_arguments(in);
  run.screen.open_window(1, 1, 80, 25, 0x07);
  const std::optional<uint16_t> code = run_child(run, a, true);
  if (!code) {
    run.screen.close_window();
    report_not_started(run, a);
    return;
  }
  set_retcode(run, *code);
  if (prompt) wait_for_key_prompt(run);
  run.screen.close_window();
}

void clear_hidden_page(Machine& m, uint16_t segment) {
  for (uint16_t i = 0; i < 2048; ++i)
    m.memory.write16(segment, static_cast<uint16_t>(HIDDEN_PAGE_OFFSET + 2 * i), 0x0700);
  m.memory.write16(BDA_SEGMENT, HIDDEN_CURSOR, 0);
}

int16_t window_number(Interpreter& in) { return static_cast<int16_t>(in.number_expression()); }

}  // namespace

void cmd_exec(Run& run) { exec_full_screen(run, false); }

void cmd_execp(Run& run) { exec_full_screen(run, true); }

void cmd_execwin(Run& run) {
  Interpreter& in = run.interp;
  Screen& s = run.screen;
  in.next_token();
  ExecView view;
  view.column = window_number(in);
  view.row = window_number(in);
  view.width = window_number(in);
  view.height = window_number(in);
  view.mirror = true;
  const ExecArguments a = read_program_and_arguments(in);

  s.open_window(view.column - 1, view.row - 1, view.width + 2, view.height + 2, s.colour_of(6));
  s.draw_shadow();
  s.draw_frame(0, s.colour_of(7));
  s.set_cursor_shape(0x0708);
  std::optional<uint16_t> code;
  {
    clear_hidden_page(run.machine, s.video_segment());
    HiddenPageRun hidden(run, view);
    code = run_child(run, a, true);
  }
  s.set_cursor_shape(0x2020);
  s.close_window();
  if (!code) {
    report_not_started(run, a);
    return;
  }
  set_retcode(run, *code);
}

void cmd_execquiet(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const ExecArguments a = read_program_and_arguments(in);
  std::optional<uint16_t> code;
  {
    HiddenPageRun hidden(run, ExecView{});
    code = run_child(run, a, false);
  }
  if (!code) {
    report_not_started(run, a);
    return;
  }
  set_retcode(run, *code);
}

InterruptHandler make_display_hook(Run& run, InterruptHandler previous, const ExecView& view) {
  return [&run, previous = std::move(previous), view](Machine& m, Regs& r) {
    switch (r.ah()) {
      case 0x00: {  // a mode change only clears the hidden page
        Regs clear;
        clear.ax = 0x0600;
        clear.bx = 0x0000;
        clear.cx = 0x0000;
        clear.dx = 0x184F;
        previous(m, clear);
        break;
      }
      case 0x01:  // cursor shape and display page stay the installer's
      case 0x05:
        break;
      case 0x02:
      case 0x03:
      case 0x08:
      case 0x09:
      case 0x0A:
      case 0x0E:
        r.set_bh(HIDDEN_PAGE);
        previous(m, r);
        break;
      default:
        previous(m, r);
        break;
    }
    if (view.mirror) mirror_hidden_page(run, previous, view);
  };
}

void mirror_hidden_page(Run& run, const InterruptHandler& previous, const ExecView& view) {
  const int width = view.width, height = view.height;
  if (width <= 0 || height <= 0) return;
  Machine& m = run.machine;
  const uint16_t cursor = m.memory.read16(BDA_SEGMENT, HIDDEN_CURSOR);
  const int c = cursor & 0xFF;
  const int r = cursor >> 8;
  const int sx = std::max(0, std::min(c - width / 2, 80 - width));
  const int sy = std::max(0, std::min(r - height / 2, 25 - height));
  const uint16_t segment = run.screen.video_segment();
  const int columns = std::min(width, 80 - sx);
  std::vector<Cell> row_cells(static_cast<size_t>(columns));
  for (int i = 0; i < height && sy + i < 25; ++i) {
    for (int j = 0; j < columns; ++j) {
      const int cell = (sy + i) * 80 + sx + j;
      row_cells[static_cast<size_t>(j)] = m.memory.read16(segment, static_cast<uint16_t>(HIDDEN_PAGE_OFFSET + 2 * cell));
    }
    run.screen.write_cells(view.column, view.row + i, view.column + columns - 1, view.row + i, row_cells.data());
  }
  show_page(m, 0, 0);
  Regs place;
  place.ax = 0x0200;
  place.bx = 0;
  place.set_dh(static_cast<uint8_t>(r - sy + view.row - 1));
  place.set_dl(static_cast<uint8_t>(c - sx + view.column - 1));
  previous(m, place);
  show_page(m, HIDDEN_PAGE, HIDDEN_PAGE_OFFSET);
}

}  // namespace dosinst
