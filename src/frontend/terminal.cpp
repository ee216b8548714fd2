#include "frontend/terminal.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <ostream>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include <curses.h>
#include <term.h>
// The terminal description names a capability "buttons", which clashes
// with the mouse state's field.
#undef buttons

#include "frontend/snapshot.h"
#include "platform/program_exit.h"

namespace dosinst {

namespace {

constexpr int ROWS = 25, COLUMNS = 80;

// Any-motion mouse reports, which the curses library does not switch on
// itself, and the reset a fatal signal writes: attributes, mouse reports
// off, cursor visible, normal screen.
constexpr const char* MOTION_ON = "\033[?1003h";
constexpr const char* MOTION_OFF = "\033[?1003l";
constexpr const char* FATAL_RESET = "\033[0m\033[?1003l\033[?1006l\033[?1002l\033[?1000l\033[?25h\033[?1049l\r\n";

bool valid_string(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != 0; }

}  // namespace

TerminalCaps probe_terminal() {
  TerminalCaps caps;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) {
    caps.problem = "TERM is not set";
    return caps;
  }
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) {
    caps.problem = "cannot open the terminal device /dev/tty";
    return caps;
  }
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) {
    ::close(fd);
    caps.problem = std::string("the terminal type '") + term + "' is unknown";
    return caps;
  }
  if (!valid_string(tigetstr(const_cast<char*>("cup")))) {
    del_curterm(cur_term);
    ::close(fd);
    caps.problem = std::string("the terminal type '") + term + "' cannot move the cursor, so it cannot show the screen";
    return caps;
  }
  const int colours = tigetnum(const_cast<char*>("colors"));
  const char* no_colour = std::getenv("NO_COLOR");
  caps.colour = colours >= 8 && !(no_colour != nullptr && *no_colour != 0);
  caps.mouse = valid_string(tigetstr(const_cast<char*>("kmous")));
  del_curterm(cur_term);
  ::close(fd);
  caps.usable = true;
  return caps;
}

TerminalFrontEnd::TerminalFrontEnd(const TerminalCaps& caps, bool mouse, std::ostream& out, std::ostream& err)
    : caps_(caps), mouse_(mouse), console_(out), err_(err) {}

TerminalFrontEnd::~TerminalFrontEnd() { release_screen(); }

void TerminalFrontEnd::take_screen() {
  if (taken_) return;
  console_.stop();
  tty_ = std::fopen("/dev/tty", "r+");
  if (tty_ == nullptr) throw ProgramExit{EXIT_SETUP_ERROR};
  signals_.arm_reset(fileno(tty_), FATAL_RESET);
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  screen_ = newterm(nullptr, tty_, tty_);
  if (screen_ == nullptr) {
    signals_.disarm_reset();
    std::fclose(tty_);
    tty_ = nullptr;
    throw ProgramExit{EXIT_SETUP_ERROR};
  }
  set_term(screen_);
  taken_ = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  if (caps_.colour) start_color();
  cells_.set_up(caps_.colour, utf8);
  keys_.learn_terminal_keys();
  if (mouse_) {
    mouseinterval(0);
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  }
  erase();
  refresh();
  if (mouse_) {
    std::fputs(MOTION_ON, tty_);
    std::fflush(tty_);
  }
  shown_valid_ = false;
}

void TerminalFrontEnd::release_screen() {
  if (!taken_) return;
  taken_ = false;
  if (mouse_) {
    mousemask(0, nullptr);
    std::fputs(MOTION_OFF, tty_);
    std::fflush(tty_);
  }
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  std::fclose(tty_);
  tty_ = nullptr;
  signals_.disarm_reset();
}

void TerminalFrontEnd::check_signal() {
  if (quit_requested_) throw ProgramExit{128 + 3};  // as SIGQUIT, which Ctrl-\ sends elsewhere
  if (interrupt_requested_) throw ProgramExit{128 + 2};  // as SIGINT: Ctrl-C twice
  if (const int s = signals_.pending()) throw ProgramExit{128 + s};
}

void TerminalFrontEnd::draw_too_small() {
  erase();
  attrset(A_NORMAL);
  mvaddstr(0, 0, "dosinst needs a terminal of at least 80 x 25 characters.");
  mvaddstr(1, 0, ("This one has " + std::to_string(COLS) + " x " + std::to_string(LINES) + "; please make it larger.").c_str());
  curs_set(0);
  refresh();
}

void TerminalFrontEnd::show_cursor(Machine& m) {
  const uint16_t pos = m.cursor_position(m.displayed_page());
  const uint16_t shape = m.cursor_shape();
  const int row = pos >> 8, col = pos & 0xFF;
  if (pos == shown_cursor_ && shape == shown_shape_) return;
  shown_cursor_ = pos;
  shown_shape_ = shape;
  const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  if ((shape & 0x2000) || row >= ROWS || col >= COLUMNS || start > end) {
    curs_set(0);
    return;
  }
  curs_set(start >= 5 ? 1 : 2);  // underline, else block
  move(row, col);
}

bool TerminalFrontEnd::draw(Machine& m, bool force) {
  if (!taken_) return false;
  if (LINES < ROWS || COLS < COLUMNS) {
    const bool update = !too_small_ || force;
    if (update) draw_too_small();
    too_small_ = true;
    shown_valid_ = false;
    return update;
  }
  if (too_small_) {
    too_small_ = false;
    erase();
    shown_valid_ = false;
  }
  const uint8_t* s = m.displayed_screen();
  bool changed = !shown_valid_;
  for (int i = 0; i < ROWS * COLUMNS; ++i) {
    const uint8_t ch = s[i * 2], at = s[i * 2 + 1];
    if (shown_valid_ && shown_[i * 2] == ch && shown_[i * 2 + 1] == at) continue;
    cells_.put(i / COLUMNS, i % COLUMNS, ch, at);
    shown_[i * 2] = ch;
    shown_[i * 2 + 1] = at;
    changed = true;
  }
  shown_valid_ = true;
  if (changed) shown_cursor_ = 0xFFFF;  // drawing moved the terminal's cursor
  const uint16_t cursor_before = shown_cursor_, shape_before = shown_shape_;
  show_cursor(m);
  last_draw_ = std::chrono::steady_clock::now();
  // Nothing to send: a waiting program asks for a draw at every poll.
  if (!changed && !force && cursor_before == shown_cursor_ && shape_before == shown_shape_) return false;
  const uint16_t pos = m.cursor_position(m.displayed_page());
  if ((pos >> 8) < ROWS && (pos & 0xFF) < COLUMNS) move(pos >> 8, pos & 0xFF);
  wnoutrefresh(stdscr);
  doupdate();
  return true;
}

void TerminalFrontEnd::draw_if_due(Machine& m) {
  if (std::chrono::steady_clock::now() - last_draw_ >= FRAME) draw(m, false);
}

bool TerminalFrontEnd::screen_moved(Machine& m) {
  const uint8_t* s = m.displayed_screen();
  const uint32_t cursor = static_cast<uint32_t>(m.cursor_position(m.displayed_page())) << 16 | m.cursor_shape();
  const bool moved = cursor != looked_cursor_ || std::memcmp(s, looked_.data(), looked_.size()) != 0;
  if (moved) {
    std::memcpy(looked_.data(), s, looked_.size());
    looked_cursor_ = cursor;
  }
  return moved;
}

void TerminalFrontEnd::poll_input(Machine& m, bool waiting) {
  if (screen_moved(m)) waiting = false;
  if (!waiting) {
    draw_if_due(m);
    read_input(m, 0);
    return;
  }
  // Always show the screen before sleeping on it.
  draw(m, false);
  if (!pending_mouse_.empty() || held_back_ || interrupted_ || input_ready(0)) {
    interrupted_ = false;
    read_input(m, 0);  // also what the curses library makes of a resize
    return;
  }
  // What arrives during the sleep is read by the next poll, not this one:
  // this poll answers for the moment it was made. A program that empties
  // the keyboard of typed-ahead keys (a message box as it opens) so never
  // loses a key typed after the screen showed it.
  input_ready(IDLE_SLEEP_MS);
}

bool TerminalFrontEnd::input_ready(int timeout_ms) {
  struct pollfd p = {fileno(tty_), POLLIN, 0};
  const int r = ::poll(&p, 1, timeout_ms);
  if (r < 0 && errno == EINTR) interrupted_ = true;  // a resize or a signal
  return r > 0;
}

// A key the full buffer drops (as the BIOS does) never reached the
// program, so it is not recorded either.
void TerminalFrontEnd::type(Machine& m, uint16_t word) {
  if (too_small_) return;  // nobody can see what the key would do at the notice
  if (word == SNAPSHOT_KEY && html_ && !(script_key_ && script_key_(word))) {
    html_->add(m, "F12");
    return;
  }
  if (word == TerminalKeys::CTRL_F4 && change_disks(m)) return;
  const size_t before = m.keys_buffered();
  m.push_key(word);
  if (recorder_ && m.keys_buffered() > before) recorder_->key(word);
}

// Ctrl-F4 puts the next disk of every disk set in its drive, as the
// emulator people know does; the program never sees the key then. A run
// without disk sets gets the key.
bool TerminalFrontEnd::change_disks(Machine& m) {
  bool any = false;
  for (int drive = 0; drive < 26; ++drive) {
    const int count = m.dos.disk_count(drive);
    if (count < 2) continue;
    any = true;
    const int next = m.dos.disk_number(drive) % count + 1;
    m.dos.change_disk(drive, next);
    if (recorder_) recorder_->disk(drive, next);
  }
  return any;
}

namespace {

// One mouse report as the state after it (a click as two states).
void queue_mouse(const MEVENT& ev, MouseState& state, std::deque<MouseState>& pending) {
  const int col = ev.x < 0 ? 0 : (ev.x >= COLUMNS ? COLUMNS - 1 : ev.x);
  const int row = ev.y < 0 ? 0 : (ev.y >= ROWS ? ROWS - 1 : ev.y);
  state.x = static_cast<uint16_t>(col * 8);
  state.y = static_cast<uint16_t>(row * 8);
  const mmask_t b = ev.bstate;
  // A click the library put together from press and release is both.
  const uint16_t clicked = (b & BUTTON1_CLICKED ? 1 : 0) | (b & BUTTON3_CLICKED ? 2 : 0) | (b & BUTTON2_CLICKED ? 4 : 0);
  if (clicked) {
    state.buttons |= clicked;
    pending.push_back(state);
    state.buttons &= static_cast<uint16_t>(~clicked);
  }
  if (b & BUTTON1_PRESSED) state.buttons |= 1;
  if (b & BUTTON3_PRESSED) state.buttons |= 2;
  if (b & BUTTON2_PRESSED) state.buttons |= 4;
  if (b & BUTTON1_RELEASED) state.buttons &= ~1u;
  if (b & BUTTON3_RELEASED) state.buttons &= ~2u;
  if (b & BUTTON2_RELEASED) state.buttons &= ~4u;
  pending.push_back(state);
}

}  // namespace

// Reports that came together (a quick click) are queued and handed to the
// machine one per poll, so the program sees every state, as it would with
// a real mouse. The curses library hands out its queued reports newest
// first, so they are taken all at once and put back in order.
void TerminalFrontEnd::handle_mouse() {
  std::vector<MEVENT> reports;
  MEVENT ev;
  while (getmouse(&ev) == OK) reports.push_back(ev);
  for (auto it = reports.rbegin(); it != reports.rend(); ++it) queue_mouse(*it, mouse_state_, pending_mouse_);
}


bool TerminalFrontEnd::deliver_mouse(Machine& m) {
  if (too_small_) pending_mouse_.clear();  // clicks on the notice go nowhere
  if (pending_mouse_.empty()) return false;
  m.set_mouse(pending_mouse_.front());
  if (recorder_) recorder_->mouse(pending_mouse_.front());
  pending_mouse_.pop_front();
  return true;
}

// After Esc O one character ends a sequence; after Esc [ the first of
// 40h-7Eh. False when nothing followed at once (Alt with "[" or "O").
bool TerminalFrontEnd::skip_sequence(bool control_sequence) {
  wtimeout(stdscr, 0);
  wint_t ch = 0;
  bool any = false;
  while (wget_wch(stdscr, &ch) == OK) {
    any = true;
    if (!control_sequence || (ch >= 0x40 && ch <= 0x7E)) break;
  }
  return any;
}

bool TerminalFrontEnd::read_input(Machine& m, int timeout_ms) {
  if (deliver_mouse(m)) return true;
  held_back_ = false;
  wtimeout(stdscr, timeout_ms);
  wint_t ch = 0;
  const int r = wget_wch(stdscr, &ch);
  if (r == ERR) return false;
  // The library reads the device byte by byte and may hold the rest of
  // what came (the tail of a key sequence, a character put back): the
  // next waiting poll looks there before it sleeps on the device.
  held_back_ = true;
  if (r == KEY_CODE_YES) {
    if (ch == KEY_MOUSE) {
      handle_mouse();
      deliver_mouse(m);
    } else if (ch == KEY_RESIZE) {
      shown_valid_ = false;
      draw(m, true);
    } else if (auto w = keys_.pad_key(static_cast<int>(ch))) {
      type(m, *w);
    }
    return true;
  }
  const char32_t c = static_cast<char32_t>(ch);
  if (c == TerminalKeys::CTRL_BACKSLASH) {
    quit_requested_ = true;
    return true;
  }
  if (c == TerminalKeys::CTRL_C && ctrl_c_.pressed_again(std::chrono::steady_clock::now())) {
    interrupt_requested_ = true;
    return true;
  }
  if (c == 0x1B) {
    // Esc at once followed by a letter is Alt with that letter.
    wtimeout(stdscr, 0);
    wint_t next = 0;
    const int r2 = wget_wch(stdscr, &next);
    if (r2 == OK) {
      // A key sequence the terminal description does not know is dropped
      // whole: its Esc would close a dialog and its rest would be typed.
      if ((next == '[' || next == 'O') && skip_sequence(next == '[')) return true;
      if (auto alt = TerminalKeys::alt(static_cast<char32_t>(next))) {
        type(m, *alt);
        return true;
      }
      unget_wch(static_cast<wchar_t>(next));
    } else if (r2 == KEY_CODE_YES) {
      ungetch(static_cast<int>(next));
    }
  }
  if (auto w = TerminalKeys::typed(c)) type(m, *w);
  return true;
}

void TerminalFrontEnd::wait_key(Machine& m) {
  take_screen();
  draw(m, false);
  while (m.keys_buffered() == 0) {
    check_signal();
    read_input(m, KEY_WAIT_SLICE_MS);
  }
}

// The first empty poll after a key may be a program clearing typed-ahead
// keys; the polls after it on an unchanged screen are a wait.
void TerminalFrontEnd::key_poll_empty(Machine& m, unsigned streak) {
  take_screen();
  check_signal();
  key_polled_ = true;
  poll_input(m, streak >= 2);
}

// A dialog loop reads the mouse and polls the keyboard on every pass; the
// key poll sleeps for both. A loop that reads only the mouse (waiting for
// a held button's release) sleeps here.
void TerminalFrontEnd::mouse_read(Machine& m, unsigned reads) {
  take_screen();
  check_signal();
  if (key_polled_) {
    key_polled_ = false;
    return;
  }
  poll_input(m, reads >= 2);
}

void TerminalFrontEnd::tick_unchanged(Machine& m) {
  take_screen();
  check_signal();
  draw(m, false);
  m.sleep_until_next_tick();
}

void TerminalFrontEnd::tone_changed(Machine& /*m*/, const Tone& t) {
  if (taken_ && t.end == 0) beep();
}

void TerminalFrontEnd::console_text(Machine& /*m*/, uint8_t c) {
  if (!taken_) console_.put(c);
}

void TerminalFrontEnd::screen_drawn(Machine& m) {
  take_screen();
  check_signal();
  draw_if_due(m);
  look_at_input(m);
}

void TerminalFrontEnd::busy(Machine& m) {
  if (taken_) look_at_input(m);
  check_signal();
}

void TerminalFrontEnd::look_at_input(Machine& m) {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_look_ < FRAME) return;
  last_look_ = now;
  // Mouse states are handed over one per read, so reading stops at one.
  constexpr int MOST_READS = 32;
  for (int i = 0; i < MOST_READS && pending_mouse_.empty() && read_input(m, 0); ++i) {
  }
  check_signal();
}

void TerminalFrontEnd::fatal_error(Machine& /*m*/, const std::string& message) {
  fatal_message_ = message;
  has_fatal_ = true;
}

void TerminalFrontEnd::notice(const std::string& line) {
  if (!taken_) {
    err_ << "dosinst: " << line << "\n";
    err_.flush();
    return;
  }
  notices_.push_back(line);
}

void TerminalFrontEnd::restore(Machine& m, std::ostream* snapshot, bool with_attributes) {
  if (recorder_) recorder_->finish();
  release_screen();
  console_.finish();
  if (snapshot) {
    *snapshot << machine_snapshot(m, with_attributes);
    snapshot->flush();
  }
  if (html_) html_->add(m, "final screen");
}

void TerminalFrontEnd::write_messages() {
  for (const std::string& line : notices_) err_ << "dosinst: " << line << "\n";
  notices_.clear();
  if (has_fatal_) err_ << fatal_error_line(fatal_message_);
  has_fatal_ = false;
  err_.flush();
}

int TerminalFrontEnd::finish(Machine& m, int code, std::ostream* snapshot, bool with_attributes) {
  restore(m, snapshot, with_attributes);
  write_messages();
  return code;
}

}  // namespace dosinst
