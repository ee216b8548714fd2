// The terminal front end: shows the emulated 80x25 screen in the terminal
// (the terminal device, not standard output, in its alternate screen) and
// turns typed keys and mouse reports into the emulated PC's keyboard and
// mouse. The screen is taken only when the program first draws or waits,
// so console text before that stays plain output on standard output.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "frontend/console_echo.h"
#include "frontend/ctrl_c_twice.h"
#include "frontend/key_recorder.h"
#include "frontend/screen_html.h"
#include "frontend/terminal_cells.h"
#include "frontend/terminal_keys.h"
#include "frontend/terminal_signals.h"
#include "platform/machine.h"

struct screen;

namespace dosinst {

// What the terminal can do, found without taking it over.
struct TerminalCaps {
  bool usable = false;
  std::string problem;  // why not, when not usable
  bool colour = false;  // colours wanted and available (NO_COLOR turns them off)
  bool mouse = false;   // the terminal reports the mouse
};

TerminalCaps probe_terminal();

class TerminalFrontEnd : public FrontEnd {
 public:
  TerminalFrontEnd(const TerminalCaps& caps, bool mouse, std::ostream& out, std::ostream& err);
  ~TerminalFrontEnd() override;

  void wait_key(Machine& m) override;
  void key_poll_empty(Machine& m, unsigned streak) override;
  void mouse_read(Machine& m, unsigned reads) override;
  void tick_unchanged(Machine& m) override;
  int input_fd() const override { return tty_ != nullptr ? fileno(tty_) : -1; }
  void tone_changed(Machine& m, const Tone& t) override;
  void console_text(Machine& m, uint8_t c) override;
  void screen_drawn(Machine& m) override;
  void busy(Machine& m) override;
  void fatal_error(Machine& m, const std::string& message) override;
  void notice(const std::string& line) override;

  // Writes everything typed and clicked from now on as a key script.
  void record_to(std::ostream& out) { recorder_ = std::make_unique<KeyRecorder>(out); }

  // The final screen goes to this page (--screen-html), and F12 adds a
  // snapshot to it unless `script_key` says the script has a hot key for
  // F12 (8600h); then F12 is typed as any key.
  void html_to(ScreenHtmlFile* page, std::function<bool(uint16_t)> script_key) {
    html_ = page;
    script_key_ = std::move(script_key);
  }
  static constexpr uint16_t SNAPSHOT_KEY = 0x8600;  // F12

  // Restores the terminal, writes the final snapshot (when asked for; also
  // to the page), then the messages; returns the exit code to use.
  int finish(Machine& m, int code, std::ostream* snapshot, bool with_attributes);
  // The two halves of finish, for a host that has notices of its own to
  // add once the terminal is restored (a failed output file).
  void restore(Machine& m, std::ostream* snapshot, bool with_attributes);
  // The notices in their order, then the fatal-error line.
  void write_messages();

  // Updates at most this often while the program draws without waiting.
  static constexpr std::chrono::milliseconds FRAME{16};
  // A program that polls an unchanged screen is waiting: it sleeps until
  // the next input, but at most one BIOS timer tick (65536 / 1193180 s),
  // so a loop that also watches the clock still sees every tick.
  static constexpr int IDLE_SLEEP_MS = 55;
  // A blocking key read sleeps in slices this long, to notice signals.
  static constexpr int KEY_WAIT_SLICE_MS = 250;

 private:
  void take_screen();
  void release_screen();
  void check_signal();
  // Shows what changed; true when the terminal was updated.
  bool draw(Machine& m, bool force);
  void draw_if_due(Machine& m);
  // True when video memory or the cursor differ from the previous look:
  // the program is working, not waiting.
  bool screen_moved(Machine& m);
  // A poll that found nothing: sleeps until input (at most IDLE_SLEEP_MS)
  // when the program is plainly waiting, otherwise only reads what input
  // is there.
  void poll_input(Machine& m, bool waiting);
  // Whether terminal input can be read, waiting up to `timeout_ms`.
  bool input_ready(int timeout_ms);
  void draw_too_small();
  // While the program works without waiting (a copy with its progress
  // window): reads what was typed, at most once a frame, so a stop asked
  // for at the terminal is seen; ends the run when one was.
  void look_at_input(Machine& m);
  // Reads terminal input for up to `timeout_ms` (0: what is there, -1:
  // until something arrives); true when something was read.
  bool read_input(Machine& m, int timeout_ms);
  // Reads and drops the rest of an unknown key sequence after Esc [ or
  // Esc O; false when nothing followed.
  bool skip_sequence(bool control_sequence);
  void handle_mouse();
  bool change_disks(Machine& m);
  bool deliver_mouse(Machine& m);  // the oldest queued mouse state
  void type(Machine& m, uint16_t word);
  void show_cursor(Machine& m);

  TerminalCaps caps_;
  bool mouse_;
  ConsoleEcho console_;
  std::ostream& err_;
  std::string fatal_message_;
  bool has_fatal_ = false;
  std::vector<std::string> notices_;  // held while the terminal is taken
  TerminalSignals signals_;
  TerminalKeys keys_;
  TerminalCells cells_;
  FILE* tty_ = nullptr;
  struct screen* screen_ = nullptr;
  bool taken_ = false;
  bool too_small_ = false;
  std::array<uint8_t, 4000> shown_{};
  bool shown_valid_ = false;
  uint16_t shown_cursor_ = 0xFFFF, shown_shape_ = 0xFFFF;
  std::chrono::steady_clock::time_point last_draw_{};
  std::chrono::steady_clock::time_point last_look_{};
  std::array<uint8_t, 4000> looked_{};
  uint32_t looked_cursor_ = 0xFFFFFFFF;
  bool key_polled_ = false;  // an empty key poll since the last mouse read
  bool interrupted_ = false;  // a signal (a resize) ended the last sleep
  bool held_back_ = false;    // the last read found input; the library may hold more
  MouseState mouse_state_{};
  std::deque<MouseState> pending_mouse_;
  std::unique_ptr<KeyRecorder> recorder_;  // --record
  ScreenHtmlFile* html_ = nullptr;          // --screen-html
  std::function<bool(uint16_t)> script_key_;
  bool quit_requested_ = false;
  CtrlCTwice ctrl_c_;  // the first Ctrl-C is a key, a second soon after ends the run
  bool interrupt_requested_ = false;
};

}  // namespace dosinst
