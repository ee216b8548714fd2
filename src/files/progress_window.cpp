/*
 * Paints the whole window once in the constructor, then repaints only the percentage and the bar
 * as bytes are reported. update() turns the byte counts into both figures and compares them with
 * the last ones shown, which start at 0 to match the empty bar and "000%" painted at opening.
 * open_ guards drawing and closing, so update() after close() does nothing.
 */
#include "files/progress_window.h"

#include <cstdio>
#include <exception>
#include <string>

#include "screen/screen.h"

namespace dosinst {

namespace {

// Colour table elements of the window.
constexpr int C_WINDOW = 20;
constexpr int C_FRAME = 21;
constexpr int C_TITLE = 22;
constexpr int C_BAR_DONE = 23;
constexpr int C_BAR_REST = 24;

constexpr uint8_t BAR_CHAR = 177;  // medium shade
constexpr int BAR_ROW = 5;
constexpr int PERCENT_ROW = 6;

}  // namespace

ProgressWindow::ProgressWindow(Screen& screen, std::string_view title, std::string_view from,
                               std::string_view to)
    : screen_(screen), exceptions_at_open_(std::uncaught_exceptions()) {
  Screen& s = screen_;
  s.open_window(15, 9, 52, 9, s.colour_of(C_WINDOW));
  open_ = true;
  s.set_cursor_shape(0x2020);
  s.draw_shadow();
  s.draw_frame(0, s.colour_of(C_FRAME));
  s.draw_title(title, s.colour_of(C_TITLE));
  s.move_cursor(2, 2);
  s.write_text("von");
  s.move_cursor(2, 3);
  s.write_text("nach");
  s.put_text_left(7, 2, 42, from, s.colour_of(C_WINDOW), s.colour_of(C_WINDOW));
  s.put_text_left(7, 3, 42, to, s.colour_of(C_WINDOW), s.colour_of(C_WINDOW));
  s.set_attr(s.colour_of(C_BAR_REST));
  s.put_chars(2, BAR_ROW, BAR_CHAR, BAR_CELLS);
  s.set_attr(s.colour_of(C_WINDOW));
  s.put_text_centred(11, PERCENT_ROW, 30, "000% fertig", s.colour_of(C_WINDOW), s.colour_of(C_WINDOW));
}

// A run that ends inside the copy (a fatal error, the end of the key script)
// leaves the screen as the program left it, window included; only the
// normal way out of the copy closes it.
ProgressWindow::~ProgressWindow() {
  // Compared with the count at opening, not with zero, so a window made while another exception is
  // already unwinding still closes in the normal way.
  if (std::uncaught_exceptions() > exceptions_at_open_) return;
  close();
}

void ProgressWindow::close() {
  if (!open_) return;
  open_ = false;
  screen_.close_window();
}

int32_t ProgressWindow::percent_of(uint32_t done, uint32_t total) {
  if (total == 0) return 0;
  // Rounds down, so 100 appears only once done reaches total: 999 of 1000 gives 99.
  return static_cast<int32_t>(static_cast<uint64_t>(done) * 100u / total);
}

int ProgressWindow::filled_cells(uint32_t done, uint32_t total) {
  if (total == 0) return 0;
  return static_cast<int>(static_cast<uint64_t>(done) * BAR_CELLS / total);
}

void ProgressWindow::update(uint32_t done, uint32_t total) {
  if (!open_ || total == 0) return;
  // Without this, 150 of 100 bytes would fill 72 cells, past the 48 of the bar.
  if (done > total) done = total;
  const int32_t percent = percent_of(done, total);
  const int filled = filled_cells(done, total);
  // Either figure can change alone: of 10000 bytes, 200 and 210 both show 2%, but fill 0 and 1
  // cells.
  if (percent == shown_percent_ && filled == shown_filled_) return;
  draw_percent(percent);
  draw_bar(filled);
  shown_percent_ = percent;
  shown_filled_ = filled;
}

void ProgressWindow::draw_percent(int32_t percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%03li%% fertig", static_cast<long>(percent));
  screen_.set_attr(screen_.colour_of(C_WINDOW));
  screen_.put_text_centred(11, PERCENT_ROW, 30, text, screen_.colour_of(C_WINDOW), screen_.colour_of(C_WINDOW));
}

void ProgressWindow::draw_bar(int filled) {
  screen_.set_attr(screen_.colour_of(C_BAR_DONE));
  if (filled > 0) screen_.put_chars(2, BAR_ROW, BAR_CHAR, filled);
  screen_.set_attr(screen_.colour_of(C_BAR_REST));
  // The bar starts at column 2, so with 12 cells filled the other 36 are drawn from column 14.
  if (filled < BAR_CELLS) screen_.put_chars(filled + 2, BAR_ROW, BAR_CHAR, BAR_CELLS - filled);
}

}  // namespace dosinst
