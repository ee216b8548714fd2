#include "dialogs/list_viewer.h"

#include <algorithm>
#include <memory>

#include "dialogs/scroll_bar.h"
#include "interpreter/run_error.h"
#include "screen/screen.h"
#include "startup/linked_file.h"
#include "startup/run.h"

namespace dosinst {

namespace {

constexpr int LIST_INSIDE = 16, LIST_FRAME = 17, LIST_TITLE = 18;
constexpr int LIST_FRAME_STYLE = 4;
constexpr int DEFAULT_WIDTH = 74, DEFAULT_HEIGHT = 19;
constexpr uint8_t CR = 0x0D, LF = 0x0A, TAB = 0x09;
constexpr int TAB_WIDTH = 8;

// What the viewer shows; the two bars move it.
struct ListView {
  Screen& screen;
  const ListText& text;
  int top = 0;
  int column = 0;
  void redraw() const { draw_list_text(screen, text, top, column); }
};

class ListVBar : public VScrollBar {
 public:
  ListVBar(Screen& s, ListView& view, int x, int y, int length, int32_t total, int32_t page)
      : VScrollBar(s, x, y, length, total, page, 0), view_(view) {}
  void position_changed() override {
    view_.top = position();
    view_.redraw();
  }

 private:
  ListView& view_;
};

class ListHBar : public HScrollBar {
 public:
  ListHBar(Screen& s, ListView& view, int x, int y, int length, int32_t total, int32_t page)
      : HScrollBar(s, x, y, length, total, page, 0), view_(view) {}
  void position_changed() override {
    view_.column = position();
    view_.redraw();
  }

 private:
  ListView& view_;
};

// Closes the handle on every way out of the command.
struct LinkedGuard {
  Run& run;
  LinkedFile& file;
  ~LinkedGuard() { linked_close(run, &file); }
};

// The rest of a row's bytes, as far as the line goes. A zero byte inside a
// file ends the line as the end of the text does.
bool ends_line(uint8_t c) { return c == CR || c == LF || c == 0; }

std::vector<Cell> lay_out_row(const ListText& text, size_t p, int column, int width, uint8_t attr) {
  std::vector<Cell> row(static_cast<size_t>(width), static_cast<Cell>(attr << 8 | ' '));
  const std::string& b = text.bytes;
  if (p >= b.size()) return row;
  if (b[p] == CR || b[p] == LF) ++p;
  int col = 0;
  auto put = [&](int logical, uint8_t ch) {
    const int cell = logical - column;
    if (cell >= 0 && cell < width) row[static_cast<size_t>(cell)] = static_cast<Cell>(attr << 8 | ch);
  };
  for (; p < b.size() && !ends_line(static_cast<uint8_t>(b[p])); ++p) {
    const auto ch = static_cast<uint8_t>(b[p]);
    if (ch == TAB) {
      const int next = (col / TAB_WIDTH + 1) * TAB_WIDTH;
      for (; col < next; ++col) put(col, ' ');
    } else {
      put(col++, ch);
    }
    if (col - column >= width) break;  // nothing more of this line is visible
  }
  return row;
}

// A read that stops early leaves the text as far as it was read.
void read_whole(Run& run, LinkedFile& file, std::string& out) {
  const uint32_t size = linked_length(file);
  out.assign(size, '\0');
  uint32_t done = 0;
  while (done < size) {
    const auto chunk = static_cast<uint16_t>(std::min<uint32_t>(size - done, 0x4000));
    const int16_t got = linked_read(run, file, out.data() + done, chunk);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  out.resize(done);
}

// Sends the script to its error label, or ends the run with the message.
void list_failed(Run& run, const std::string& name, const char* label, const char* message) {
  run.interp.set_string_var("_p1", name);
  if (run.interp.gosub_if_label(label)) return;
  run_error(run, 0x214, message, name.c_str());
}

void run_viewer(Run& run, const std::string& name, const ListText& text, int width, int height) {
  Screen& s = run.screen;
  s.open_window((80 - width) / 2, (25 - height) / 2, width + 2, height + 2, s.colour_of(LIST_INSIDE));
  s.set_cursor_shape(CURSOR_HIDDEN);
  s.draw_shadow();
  s.draw_frame(LIST_FRAME_STYLE, s.colour_of(LIST_FRAME));
  s.draw_title(name, s.colour_of(LIST_TITLE));
  ListView view{s, text};
  const auto lines = static_cast<int32_t>(text.starts.size());
  run.levels.add(std::make_unique<ListVBar>(s, view, width + 1, 1, height, lines, height));
  run.levels.add(std::make_unique<ListHBar>(s, view, 1, height + 1, width, text.longest, width));
  run.levels.add(std::make_unique<CloseBox>(s));
  run_dialog(run.levels, s, run.input);
  s.close_window();
}

}  // namespace

ListText index_list_text(std::string file, int height) {
  ListText t;
  const auto size = static_cast<uint32_t>(file.size());
  t.bytes = std::move(file);
  t.bytes.push_back('\0');
  t.starts.push_back(0);
  for (uint32_t i = 0; i <= size; ++i) {
    if (static_cast<uint8_t>(t.bytes[i]) != CR) continue;
    t.longest = std::max(t.longest, static_cast<int32_t>(i - t.starts.back()));
    // A file of more than 1000 lines shows its first 1000.
    if (t.starts.size() >= static_cast<size_t>(LIST_MAX_LINES)) break;
    t.starts.push_back(static_cast<uint16_t>(i + 1));
  }
  while (t.starts.size() < static_cast<size_t>(std::max(height, 0))) t.starts.push_back(static_cast<uint16_t>(size + 1));
  return t;
}

void draw_list_text(Screen& screen, const ListText& text, int top, int column) {
  const Screen::Area area = screen.window_area();
  const uint8_t attr = screen.colour_of(LIST_INSIDE);
  for (int i = 0; i < area.height; ++i) {
    const auto line = static_cast<size_t>(top + i);
    const size_t p = line < text.starts.size() ? text.starts[line] : text.bytes.size();
    const std::vector<Cell> row = lay_out_row(text, p, column, area.width, attr);
    screen.write_cells(area.x, area.y + i, area.x + area.width - 1, area.y + i, row.data());
  }
}

void cmd_list(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const std::string name = in.string_argument();
  int width = DEFAULT_WIDTH, height = DEFAULT_HEIGHT;
  if (in.starts_number()) {
    // 16-bit, as every window size of the screen driver: a larger one
    // would overflow the window's sums and ask for a line table of
    // billions of empty rows.
    width = static_cast<int16_t>(in.number_expression());
    height = static_cast<int16_t>(in.number_expression());
  }
  LinkedFile file;
  linked_open(run, name, file);
  LinkedGuard guard{run, file};
  if (!linked_is_open(file)) {
    list_failed(run, name, "ErrList", "RUNTIME: list(%s) failed");
    return;
  }
  if (linked_length(file) >= LIST_MAX_BYTES) {
    list_failed(run, name, "ErrListNoMem", "RUNTIME: not enough memory for list");
    return;
  }
  std::string bytes;
  read_whole(run, file, bytes);
  const ListText text = index_list_text(std::move(bytes), height);
  run_viewer(run, name, text, width, height);
}

}  // namespace dosinst
