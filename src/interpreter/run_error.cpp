// The fatal-error service: the " FEHLER " box, its copy on standard error,
// and the end of the run with the error's exit code.
#include "interpreter/run_error.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "screen/message_box.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// The message text is built in a 1000-byte buffer and the box shows at most
// 794 characters of it.
constexpr size_t MESSAGE_BUFFER = 1000;
constexpr size_t BOX_TEXT = 794;

std::string format_args(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string line_prefix(Run& run, uint16_t flags) {
  char buffer[32];
  if ((flags & ERR_LINE) != 0) {
    std::snprintf(buffer, sizeof buffer, "Zeile %i: ", run.interp.current_line());
  } else if ((flags & ERR_NEAR_LINE) != 0) {
    std::snprintf(buffer, sizeof buffer, "N\x84he Zeile %i: ", run.interp.current_line());
  } else {
    return {};
  }
  return buffer;
}

// The message as the box shows it, on one line, for standard error: the
// front end writes it (the terminal after restoring itself), and the
// run's own sink gets it in UTF-8 with the program's name.
void write_error_line(Run& run, std::string text, const std::string& note) {
  if (!text.empty() && text[0] == '\x01') text.replace(0, 1, "RUNTIME: ");
  if (text.size() > BOX_TEXT) text.resize(BOX_TEXT);
  if (!note.empty()) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    text += " (" + note + ")";
  }
  text.insert(0, error_place(run));
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  if (FrontEnd* front = run.machine.front_end()) front->fatal_error(run.machine, text);
  if (run.error_line) run.error_line("dosinst: " + cp437_to_utf8(text));
}

int show_and_end(Run& run, uint16_t flags, const std::string& note, std::string text) {
  if (text.size() > MESSAGE_BUFFER - 1) text.resize(MESSAGE_BUFFER - 1);

  write_error_line(run, text, note);

  MessageBoxStyle style;
  style.window_attr = run.screen.colour_of(0);
  style.frame_style = 1;
  style.frame_attr = run.screen.colour_of(1);
  style.title = " FEHLER ";
  style.title_attr = run.screen.colour_of(2);
  int chosen = 1;
  const int depth = run.screen.window_depth();
  try {
    chosen = message_box(run.screen, run.input, run.levels, style, text, {MessageButton{" Abbruch ", 0}});
  } catch (const KeysExhausted&) {
    // An unattended run closes the box as its button would, so the screen
    // left behind is the one beneath the box.
    if (run.screen.window_depth() > depth) run.screen.close_window();
    chosen = 1;
  }
  const int code = flags & 0xFF;
  if (code != 0) throw ProgramExit{code};
  return chosen;
}

}  // namespace

std::string error_place(const Run& run) {
  if (run.script_name.empty()) return {};
  return run.script_name + ":" + std::to_string(run.interp.file_line(run.interp.command_line())) + ": ";
}

void blank_current_window(Run& run) {
  run.screen.set_attr(7);
  run.screen.clear_window();
}

int run_error(Run& run, uint16_t flags, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = line_prefix(run, flags) + format_args(format, args);
  va_end(args);
  return show_and_end(run, flags, {}, std::move(text));
}

int run_error_noting(Run& run, const std::string& note, uint16_t flags, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = line_prefix(run, flags) + format_args(format, args);
  va_end(args);
  return show_and_end(run, flags, note, std::move(text));
}

}  // namespace dosinst
