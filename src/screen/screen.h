// The screen driver: every cell the system shows goes through here into the
// emulated video memory. One current window with its own cursor and
// attribute; a stack of four saved windows, each holding a copy of the whole
// screen; frames, shadows, titles, highlighted texts, buttons and teletype
// output with wrap and scroll.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

class Machine;
class ItemLevels;

using Cell = uint16_t;  // low byte character (code page 437), high byte attribute

// The 43 UI elements of the colour table; colour_of(n) picks the colour or
// the monochrome column.
inline constexpr int COLOUR_ELEMENTS = 43;
inline constexpr int FRAME_STYLES = 5;
inline constexpr int SCREEN_COLUMNS = 80, SCREEN_ROWS = 25;
// At most four windows are open at once; the whole screen is depth 0.
inline constexpr int MAX_WINDOWS = 4;
inline constexpr uint16_t CURSOR_HIDDEN = 0x2020, CURSOR_UNDERLINE = 0x0708;
inline constexpr int PUT_CHARS_MAX = 80;      // cells of one put_chars run
inline constexpr int WRITE_FORMAT_MAX = 199;  // characters of one write_format

// The 15 characters of each frame style: corners and sides for frames,
// tees and lines for the row and column dividers, and the crossing.
extern const std::array<std::array<uint8_t, 15>, FRAME_STYLES> FRAME_STYLE_CHARS;

class Screen {
 public:
  Screen(Machine& machine, ItemLevels& levels);

  // Called when a fifth window is asked for. The run wires it to the fatal
  // error report (which ends the run); while it runs, one extra window is
  // allowed so that the report's own box can be shown. If it returns, the
  // open is refused and the matching close_window is ignored, so the stack
  // stays intact.
  std::function<void()> on_too_many_windows;

  // Start-up and exit hooks.
  void screen_init();
  void screen_exit();

  uint16_t video_segment() const { return segment_; }
  void set_video_segment(uint16_t s);
  bool colour() const { return colour_; }
  void set_colour(bool c) { colour_ = c; }
  uint8_t colour_of(int element) const;

  void open_window(int x, int y, int width, int height, uint8_t attribute);
  void close_window();
  int window_depth() const { return depth_; }
  void draw_frame(int style, uint8_t attribute);
  void draw_shadow();
  void draw_title(std::string_view text, uint8_t attribute);
  void draw_row_divider(int style, uint8_t attribute, int row);
  void draw_column_divider(int style, uint8_t attribute, int column);
  void put_chars(int column, int row, uint8_t character, int count);
  void set_attr(uint8_t a) { attr_ = a; }
  uint8_t get_attr() const { return attr_; }
  void move_cursor(int column, int row);
  void set_cursor_shape(uint16_t shape);
  uint16_t cursor_shape() const { return shape_; }
  void clear_window();
  void scroll_window();
  void write_char(uint8_t c);
  void write_text(std::string_view text);
  void write_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  static int text_width(std::string_view text);
  void put_text_centred(int x, int y, int w, std::string_view text, uint8_t a, uint8_t h);
  void put_text_left(int x, int y, int w, std::string_view text, uint8_t a, uint8_t h);
  void put_text_right(int x, int y, int w, std::string_view text, uint8_t a, uint8_t h);
  void draw_button(bool pressed, int x, int y, int w, std::string_view text, uint8_t a, uint8_t h);
  // Absolute 1-based rectangles, bounds inclusive, clipped to the screen.
  void read_cells(int x1, int y1, int x2, int y2, Cell* buffer) const;
  void write_cells(int x1, int y1, int x2, int y2, const Cell* buffer);
  struct Area { int x, y, width, height; };
  Area window_area() const;

  // Current window (0-based absolute bounds) and cursor (window-relative).
  int top() const { return top_; }
  int left() const { return left_; }
  int bottom() const { return bottom_; }
  int right() const { return right_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int cursor_column() const { return cur_col_; }
  int cursor_row() const { return cur_row_; }

  // True until something other than teletype output has been drawn; while
  // it holds, teletype output is also console text for the front end.
  bool console_mode() const { return console_; }
  void end_console_mode() { console_ = false; }

 private:
  struct Saved {
    int top, left, bottom, right, col, row;
    uint16_t shape;
    uint8_t attr;
    std::array<Cell, 2000> cells;
  };
  void store_run(int x, int y, const Cell* cells, int n);  // 0-based, clipped; tells the front end
  void store_cells(int x, int y, const Cell* cells, int n);
  uint8_t* video_base();
  const uint8_t* video_base() const;
  bool video_contiguous() const;
  void scroll_up();
  void sync_hardware_cursor();
  void put_text(int x, int y, int w, std::string_view text, uint8_t a, uint8_t h, int lead,
                bool fill);
  void choose_video_from_bios_mode();
  void choose_video();

  Machine& m_;
  ItemLevels& levels_;
  uint16_t segment_ = 0xB800;
  bool colour_ = true;
  int top_ = 0, left_ = 0, bottom_ = 24, right_ = 79, width_ = 80, height_ = 25;
  int cur_col_ = 1, cur_row_ = 1;
  uint16_t shape_ = 0x0607, startup_shape_ = 0x0607;
  uint8_t attr_ = 0x07;
  int depth_ = 0;
  // One spare entry beyond MAX_WINDOWS, used only by the box that reports
  // the overflow.
  std::array<Saved, MAX_WINDOWS + 1> stack_{};
  bool reporting_overflow_ = false;
  int refused_opens_ = 0;
  bool console_ = true;
};

}  // namespace dosinst
