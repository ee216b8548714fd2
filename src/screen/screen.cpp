#include "screen/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/machine.h"
#include "platform/regs.h"
#include "screen/detect.h"
#include "screen/dialog.h"

namespace dosinst {

namespace {

constexpr int SCREEN_CELLS = SCREEN_COLUMNS * SCREEN_ROWS;
constexpr int ROW_BYTES = SCREEN_COLUMNS * 2;
constexpr int SCREEN_BYTES = SCREEN_CELLS * 2;
constexpr uint8_t BLANK = ' ';
constexpr uint8_t HALF_BLOCK_LOWER = 0xDC;  // button shadow beside the face
constexpr uint8_t HALF_BLOCK_UPPER = 0xDF;  // button shadow below the face

Cell make_cell(uint8_t ch, uint8_t attr) { return static_cast<Cell>(ch | (attr << 8)); }

// Colour and monochrome attribute of each UI element, by element number.
struct ColourPair {
  uint8_t colour, mono;
};
constexpr std::array<ColourPair, COLOUR_ELEMENTS> COLOUR_TABLE = {{
    {0x4F, 0x70}, {0x4C, 0x70}, {0x4E, 0x70},  // 0-2 run-time error box
    {0x70, 0x70}, {0x71, 0x70}, {0x70, 0x70},  // 3-5 background screen
    {0x1F, 0x70}, {0x19, 0x70},                // 6-7 echo and program-run window
    {0x78, 0x70},                              // 8 inactive or disabled button
    {0x20, 0x7F}, {0x2E, 0x07},                // 9-10 button text, highlight
    {0x3F, 0x07}, {0x3E, 0x7F},                // 11-12 focused button
    {0x1B, 0x70}, {0x31, 0x70}, {0x31, 0x70},  // 13-15 scroll bar
    {0x1E, 0x70}, {0x19, 0x70}, {0x1F, 0x70},  // 16-18 list window
    {0x1B, 0x70},                              // 19 close box
    {0x70, 0x70}, {0x78, 0x70}, {0x7F, 0x70},  // 20-22 progress window
    {0x2A, 0x7F}, {0x4C, 0x07},                // 23-24 progress bar
    {0x70, 0x70}, {0x78, 0x70}, {0x7F, 0x70},  // 25-27 msg box, disk chooser
    {0x20, 0x70}, {0x2A, 0x70}, {0x2E, 0x7F},  // 28-30 menu
    {0x2F, 0x07}, {0x28, 0x70},                // 31-32 menu item
    {0x4E, 0x07}, {0x4F, 0x7F},                // 33-34 focused menu item
    {0x4F, 0x70},                              // 35 waitkey prompt
    {0x70, 0x70}, {0x78, 0x70}, {0x7F, 0x70},  // 36-38 mask
    {0x2E, 0x07}, {0x28, 0x7F},                // 39-40 mask input field
    {0x1B, 0x07}, {0x13, 0x7F},                // 41-42 mask check/select item
}};

}  // namespace

const std::array<std::array<uint8_t, 15>, FRAME_STYLES> FRAME_STYLE_CHARS = {{
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9, 0xC3, 0xC4, 0xB4, 0xC2, 0xB3, 0xC1, 0xC5},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC, 0xCC, 0xCD, 0xB9, 0xCB, 0xBA, 0xCA, 0xCE},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE, 0xC6, 0xCD, 0xB5, 0xD1, 0xB3, 0xCF, 0xD8},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD, 0xC7, 0xC4, 0xB6, 0xD2, 0xBA, 0xD0, 0xD7},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9, 0xC3, 0xC4, 0xB4, 0xC2, 0xB3, 0xC1, 0xC5},
}};

Screen::Screen(Machine& machine, ItemLevels& levels) : m_(machine), levels_(levels) {}

// --- video memory access -------------------------------------------------

bool Screen::video_contiguous() const {
  return Memory::linear(segment_, 0) + SCREEN_BYTES <= Memory::SIZE;
}

uint8_t* Screen::video_base() { return m_.memory.at(Memory::linear(segment_, 0)); }
const uint8_t* Screen::video_base() const { return m_.memory.at(Memory::linear(segment_, 0)); }

// Writes n cells from absolute 0-based (x, y) rightwards; cells off the
// screen are dropped, so nothing lands outside the 4000 bytes.
void Screen::store_run(int x, int y, const Cell* cells, int n) {
  store_cells(x, y, cells, n);
  // The front end decides when to show it (a terminal at most about 60
  // times a second), so long work without waits, such as a copy with its
  // progress window, is still seen as it goes. Console text is not drawing.
  if (!console_ && m_.front_end() != nullptr) m_.front_end()->screen_drawn(m_);
}

void Screen::store_cells(int x, int y, const Cell* cells, int n) {
  if (y < 0 || y >= SCREEN_ROWS) return;
  int first = std::max(0, -x);
  int last = std::min(n, SCREEN_COLUMNS - x);  // exclusive
  if (first >= last) return;
  uint16_t offset = static_cast<uint16_t>(y * ROW_BYTES + (x + first) * 2);
  if (video_contiguous()) {
    uint8_t* p = video_base() + offset;
    for (int i = first; i < last; ++i) {
      *p++ = static_cast<uint8_t>(cells[i]);
      *p++ = static_cast<uint8_t>(cells[i] >> 8);
    }
    return;
  }
  for (int i = first; i < last; ++i, offset = static_cast<uint16_t>(offset + 2))
    m_.memory.write16(segment_, offset, cells[i]);
}

void Screen::read_cells(int x1, int y1, int x2, int y2, Cell* buffer) const {
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, SCREEN_COLUMNS);
  y2 = std::min(y2, SCREEN_ROWS);
  if (x1 > x2 || y1 > y2) return;
  const bool contiguous = video_contiguous();
  for (int y = y1; y <= y2; ++y) {
    uint16_t offset = static_cast<uint16_t>((y - 1) * ROW_BYTES + (x1 - 1) * 2);
    for (int x = x1; x <= x2; ++x, offset = static_cast<uint16_t>(offset + 2)) {
      *buffer++ = contiguous ? make_cell(video_base()[offset], video_base()[offset + 1])
                             : m_.memory.read16(segment_, offset);
    }
  }
}

// The buffer holds the rows of the clipped rectangle one after another.
void Screen::write_cells(int x1, int y1, int x2, int y2, const Cell* buffer) {
  console_ = false;
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, SCREEN_COLUMNS);
  y2 = std::min(y2, SCREEN_ROWS);
  if (x1 > x2 || y1 > y2) return;
  const int n = x2 - x1 + 1;
  for (int y = y1; y <= y2; ++y, buffer += n) store_run(x1 - 1, y - 1, buffer, n);
}

// --- start-up and exit ---------------------------------------------------

// The machine is told too: its front end watches what the driver draws.
void Screen::set_video_segment(uint16_t s) {
  segment_ = s;
  m_.set_drawing_segment(s);
}

// Fallback used while the adapter is unidentified: mode 7 is the
// monochrome text mode, every other mode is taken as colour.
void Screen::choose_video_from_bios_mode() {
  Regs r;
  r.set_ah(0x0F);
  m_.int10(r);
  const bool mono = r.al() == 7;
  set_video_segment(mono ? MONO_SEGMENT : COLOUR_SEGMENT);
  colour_ = !mono;
}

// Monochrome adapters (MDA 3, Hercules 4) live at B000h, and so does an EGA
// (2) driving a monochrome display (1): it runs in mode 7, whose text
// buffer is at B000h; writing to B800h there would show a blank screen.
namespace {
bool uses_mono_segment(const DetectedVideo& v) {
  return v.adapter == 3 || v.adapter == 4 || (v.adapter == 2 && v.display == 1);
}
}  // namespace

// Only a colour or analog colour display gets the colour column; an EGA's enhanced colour
// display is taken as monochrome.
void Screen::choose_video() {
  const DetectedVideo v = detect_video(m_);
  if (v.adapter == 0) {
    choose_video_from_bios_mode();
    return;
  }
  set_video_segment(uses_mono_segment(v) ? MONO_SEGMENT : COLOUR_SEGMENT);
  colour_ = v.display == 2 || v.display == 5;
}

void Screen::screen_init() {
  choose_video();
  top_ = 0;
  left_ = 0;
  bottom_ = SCREEN_ROWS - 1;
  right_ = SCREEN_COLUMNS - 1;
  width_ = SCREEN_COLUMNS;
  height_ = SCREEN_ROWS;
  attr_ = 0x07;
  depth_ = 0;
  refused_opens_ = 0;
  Regs r;
  r.set_ah(0x03);
  r.set_bh(0);
  m_.int10(r);
  cur_col_ = std::clamp(r.dl() + 1, 1, SCREEN_COLUMNS);
  cur_row_ = std::clamp(r.dh() + 1, 1, SCREEN_ROWS);
  shape_ = startup_shape_ = r.cx;
}

void Screen::screen_exit() { set_cursor_shape(startup_shape_); }

uint8_t Screen::colour_of(int element) const {
  if (element < 0 || element >= COLOUR_ELEMENTS) return 0x07;
  const ColourPair& p = COLOUR_TABLE[static_cast<size_t>(element)];
  return colour_ ? p.colour : p.mono;
}

// --- windows -------------------------------------------------------------

void Screen::open_window(int x, int y, int width, int height, uint8_t attribute) {
  const int capacity = reporting_overflow_ ? MAX_WINDOWS + 1 : MAX_WINDOWS;
  if (depth_ >= capacity) {
    if (!reporting_overflow_ && on_too_many_windows) {
      reporting_overflow_ = true;
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{reporting_overflow_};
      on_too_many_windows();
    }
    ++refused_opens_;
    return;
  }
  levels_.push_item_level();
  Saved& s = stack_[static_cast<size_t>(depth_)];
  s.top = top_;
  s.left = left_;
  s.bottom = bottom_;
  s.right = right_;
  s.col = cur_col_;
  s.row = cur_row_;
  s.shape = shape_;
  s.attr = attr_;
  read_cells(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, s.cells.data());
  ++depth_;

  // The arguments are 16-bit numbers; anything wider is clamped to them
  // first, so that the sums below cannot overflow.
  x = std::clamp(x, 1, INT16_MAX);
  y = std::clamp(y, 1, INT16_MAX);
  width = std::clamp(width, 1, INT16_MAX);
  height = std::clamp(height, 1, INT16_MAX);
  if (x + width > SCREEN_COLUMNS + 1) width = SCREEN_COLUMNS - x;
  if (y + height > SCREEN_ROWS + 1) height = SCREEN_ROWS - y;
  left_ = x - 1;
  top_ = y - 1;
  right_ = x + width - 2;
  bottom_ = y + height - 2;
  width_ = width;
  height_ = height;
  attr_ = attribute;
  console_ = false;
  clear_window();
}

void Screen::close_window() {
  if (refused_opens_ > 0) {
    --refused_opens_;
    return;
  }
  if (depth_ == 0) return;
  --depth_;
  const Saved& s = stack_[static_cast<size_t>(depth_)];
  write_cells(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, s.cells.data());
  top_ = s.top;
  left_ = s.left;
  bottom_ = s.bottom;
  right_ = s.right;
  width_ = right_ - left_ + 1;
  height_ = bottom_ - top_ + 1;
  cur_col_ = s.col;
  cur_row_ = s.row;
  attr_ = s.attr;
  sync_hardware_cursor();
  set_cursor_shape(s.shape);
  levels_.pop_item_level();
}

Screen::Area Screen::window_area() const { return {left_ + 1, top_ + 1, width_, height_}; }

// --- cursor --------------------------------------------------------------

void Screen::sync_hardware_cursor() {
  Regs r;
  r.set_ah(0x02);
  r.set_bh(0);
  r.set_dh(static_cast<uint8_t>(top_ + cur_row_ - 1));
  r.set_dl(static_cast<uint8_t>(left_ + cur_col_ - 1));
  m_.int10(r);
}

void Screen::move_cursor(int column, int row) {
  if (column < 1 || column > width_ || row < 1 || row > height_) return;
  cur_col_ = column;
  cur_row_ = row;
  sync_hardware_cursor();
}

void Screen::set_cursor_shape(uint16_t shape) {
  shape_ = shape;
  Regs r;
  r.set_ah(0x01);
  r.cx = shape;
  m_.int10(r);
}

// --- filling and scrolling -----------------------------------------------

void Screen::clear_window() {
  console_ = false;
  std::array<Cell, SCREEN_COLUMNS> run;
  run.fill(make_cell(BLANK, attr_));
  const int n = std::min(width_, SCREEN_COLUMNS);
  for (int row = 0; row < height_; ++row) store_run(left_, top_ + row, run.data(), n);
  move_cursor(1, 1);
}

void Screen::scroll_up() {
  if (width_ < 1 || height_ < 1) return;
  const int n = std::min(width_, SCREEN_COLUMNS);
  std::array<Cell, SCREEN_COLUMNS> row_cells;
  for (int row = 1; row < height_; ++row) {
    read_cells(left_ + 1, top_ + row + 1, left_ + n, top_ + row + 1, row_cells.data());
    store_run(left_, top_ + row - 1, row_cells.data(), n);
  }
  row_cells.fill(make_cell(BLANK, attr_));
  store_run(left_, bottom_, row_cells.data(), n);
}

void Screen::scroll_window() {
  console_ = false;
  scroll_up();
}

// --- teletype output -----------------------------------------------------

void Screen::write_char(uint8_t c) {
  if (console_ && m_.front_end()) m_.front_end()->console_text(m_, c);
  if (c == '\n') {
    cur_col_ = 1;
    ++cur_row_;
  } else {
    Cell cell = make_cell(c, attr_);
    store_run(left_ + cur_col_ - 1, top_ + cur_row_ - 1, &cell, 1);
    if (++cur_col_ > width_) {
      cur_col_ = 1;
      ++cur_row_;
    }
  }
  if (cur_row_ > height_) {
    cur_row_ = height_;
    scroll_up();
  }
  if (cur_col_ >= 1 && cur_col_ <= width_ && cur_row_ >= 1 && cur_row_ <= height_)
    sync_hardware_cursor();
}

void Screen::write_text(std::string_view text) {
  for (char c : text) write_char(static_cast<uint8_t>(c));
}

void Screen::write_format(const char* format, ...) {
  std::array<char, WRITE_FORMAT_MAX + 1> buffer{};
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  if (n < 0) return;
  write_text(std::string_view(buffer.data(), std::min(n, WRITE_FORMAT_MAX)));
}

// --- runs and texts ------------------------------------------------------

void Screen::put_chars(int column, int row, uint8_t character, int count) {
  console_ = false;
  count = std::clamp(count, 0, PUT_CHARS_MAX);
  std::array<Cell, PUT_CHARS_MAX> run;
  run.fill(make_cell(character, attr_));
  store_run(left_ + column - 1, top_ + row - 1, run.data(), count);
}

int Screen::text_width(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != '~'; }));
}

// One field row: `lead` blanks, the text with "~" switching between a and
// h until at most w characters are shown, then (with `fill`) blanks to the
// field's end in the attribute then in force.
void Screen::put_text(int x, int y, int w, std::string_view text, uint8_t a, uint8_t h, int lead,
                      bool fill) {
  console_ = false;
  const int n = std::max(0, std::min(text_width(text), w));
  std::vector<Cell> run;
  run.reserve(static_cast<size_t>(std::max(w, 0)) + 1);
  for (int i = 0; i < lead; ++i) run.push_back(make_cell(BLANK, a));
  bool highlight = false;
  uint8_t current = a;
  int shown = 0;
  for (size_t i = 0; i < text.size() && shown < n; ++i) {
    if (text[i] == '~') {
      highlight = !highlight;
      current = highlight ? h : a;
      continue;
    }
    run.push_back(make_cell(static_cast<uint8_t>(text[i]), current));
    ++shown;
  }
  if (fill)
    while (static_cast<int>(run.size()) < w) run.push_back(make_cell(BLANK, current));
  store_run(left_ + x - 1, top_ + y - 1, run.data(), static_cast<int>(run.size()));
}

void Screen::put_text_centred(int x, int y, int w, std::string_view text, uint8_t a, uint8_t h) {
  const int n = std::max(0, std::min(text_width(text), w));
  put_text(x, y, w, text, a, h, std::max(0, (w - n) / 2), true);
}

void Screen::put_text_left(int x, int y, int w, std::string_view text, uint8_t a, uint8_t h) {
  put_text(x, y, w, text, a, h, 0, true);
}

void Screen::put_text_right(int x, int y, int w, std::string_view text, uint8_t a, uint8_t h) {
  const int n = std::max(0, std::min(text_width(text), w));
  put_text(x, y, w, text, a, h, std::max(0, w - n), false);
}

void Screen::draw_button(bool pressed, int x, int y, int w, std::string_view text, uint8_t a,
                         uint8_t h) {
  const uint8_t saved = attr_;
  if (pressed) {
    put_text_centred(x + 1, y, w, text, a, h);
    put_chars(x, y, BLANK, 1);
    put_chars(x, y + 1, BLANK, w + 1);
    return;
  }
  put_text_centred(x, y, w, text, a, h);
  attr_ = static_cast<uint8_t>(saved & 0x70);
  put_chars(x + w, y, HALF_BLOCK_LOWER, 1);
  put_chars(x + 1, y + 1, HALF_BLOCK_UPPER, w);
  attr_ = saved;
}

// --- frames, dividers, shadow, title -------------------------------------

void Screen::draw_frame(int style, uint8_t attribute) {
  if (style < 0 || style >= FRAME_STYLES) return;
  const auto& f = FRAME_STYLE_CHARS[static_cast<size_t>(style)];
  const uint8_t saved = attr_;
  attr_ = attribute;
  const int inner = std::max(0, width_ - 2);
  put_chars(1, 1, f[0], 1);
  put_chars(2, 1, f[1], inner);
  put_chars(width_, 1, f[2], 1);
  for (int row = 2; row <= height_ - 1; ++row) {
    put_chars(1, row, f[3], 1);
    put_chars(width_, row, f[4], 1);
  }
  put_chars(1, height_, f[5], 1);
  put_chars(2, height_, f[6], inner);
  put_chars(width_, height_, f[7], 1);
  width_ -= 2;
  height_ -= 2;
  ++top_;
  ++left_;
  --bottom_;
  --right_;
  move_cursor(1, 1);
  attr_ = saved;
}

void Screen::draw_row_divider(int style, uint8_t attribute, int row) {
  if (style < 0 || style >= FRAME_STYLES) return;
  const auto& f = FRAME_STYLE_CHARS[static_cast<size_t>(style)];
  const uint8_t saved = attr_;
  attr_ = attribute;
  put_chars(0, row, f[8], 1);
  put_chars(1, row, f[9], std::max(0, width_));
  put_chars(width_ + 1, row, f[10], 1);
  attr_ = saved;
}

void Screen::draw_column_divider(int style, uint8_t attribute, int column) {
  if (style < 0 || style >= FRAME_STYLES) return;
  const auto& f = FRAME_STYLE_CHARS[static_cast<size_t>(style)];
  const uint8_t saved = attr_;
  attr_ = attribute;
  put_chars(column, 0, f[11], 1);
  for (int row = 1; row <= height_; ++row) put_chars(column, row, f[12], 1);
  put_chars(column, height_ + 1, f[13], 1);
  attr_ = saved;
}

// A cell on a coloured background keeps its character and loses its
// background and intensity; one already on black becomes an empty cell.
void Screen::draw_shadow() {
  console_ = false;
  auto darken = [this](int x, int y) {  // 0-based absolute
    if (x < 0 || x >= SCREEN_COLUMNS || y < 0 || y >= SCREEN_ROWS) return;
    Cell c;
    read_cells(x + 1, y + 1, x + 1, y + 1, &c);
    const uint8_t attr = static_cast<uint8_t>(c >> 8);
    c = (attr & 0x70) ? make_cell(static_cast<uint8_t>(c), attr & 0x07) : 0;
    store_run(x, y, &c, 1);
  };
  for (int x = left_ + 2; x <= right_ + 2; ++x) darken(x, bottom_ + 1);
  for (int y = top_ + 1; y <= bottom_; ++y) {
    darken(right_ + 1, y);
    darken(right_ + 2, y);
  }
}

void Screen::draw_title(std::string_view text, uint8_t attribute) {
  console_ = false;
  const int n = std::max(0, std::min(static_cast<int>(text.size()), width_));
  std::vector<Cell> run;
  run.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) run.push_back(make_cell(static_cast<uint8_t>(text[static_cast<size_t>(i)]), attribute));
  store_run(left_ + (width_ - n) / 2, top_ - 1, run.data(), n);
}

}  // namespace dosinst
