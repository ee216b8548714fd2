/*
 * Cuts a text to size, fits a window around it, waits for an answer and restores the screen. The
 * widest of the text lines, title and button row sets the window's width. Opening the window also
 * pushes an item level, so the buttons or close box are added after that, and closing it pops the
 * level again.
 */
#include "screen/message_box.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "screen/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst {

namespace {

constexpr char RUNTIME_MARK = '\x01';
constexpr std::string_view RUNTIME_PREFIX = "RUNTIME: ";

std::string prepare_text(std::string text) {
  if (text.size() > MESSAGE_TEXT_MAX) text.resize(MESSAGE_TEXT_MAX);
  if (!text.empty() && text.front() == RUNTIME_MARK) text.replace(0, 1, RUNTIME_PREFIX);
  // The prefix is eight characters longer than the mark it replaces, so 790 characters can grow to
  // 798 and need this second cut.
  if (text.size() > MESSAGE_TEXT_MAX) text.resize(MESSAGE_TEXT_MAX);
  return text;
}

// The views point into the caller's text, which must outlive them unchanged. Empty text gives one
// empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

}  // namespace

std::string format_message_text(const char* format, va_list args) {
  std::string text(MESSAGE_TEXT_MAX + 1, '\0');
  const int n = std::vsnprintf(text.data(), text.size(), format, args);
  // vsnprintf returns the uncut length, so 1000 becomes 794 here; a negative result gives an empty
  // text.
  text.resize(n < 0 ? 0 : std::min(static_cast<size_t>(n), MESSAGE_TEXT_MAX));
  return text;
}

int message_box(Screen& screen, Input& input, ItemLevels& levels, const MessageBoxStyle& style,
                std::string text, const std::vector<MessageButton>& buttons) {
  const int n = static_cast<int>(buttons.size());
  int bw = 0;
  for (const MessageButton& b : buttons) bw = std::max(bw, Screen::text_width(b.caption));
  // Each button takes its face, a shadow column and a gap, less the last gap: two buttons of width
  // 6 need 15.
  int m = n * (bw + 2) - 1;

  text = prepare_text(std::move(text));
  const std::vector<std::string_view> lines = split_lines(text);
  const int line_count = static_cast<int>(lines.size());
  int h = line_count + (n > 0 ? 2 : 0);

  const bool framed = style.frame_style >= 0;
  const bool titled = framed && style.title.has_value();
  for (std::string_view line : lines) m = std::max(m, static_cast<int>(line.size()));
  if (titled) m = std::max(m, static_cast<int>(style.title->size()));
  if (framed) {
    h += 2;
    m += 2;
  }

  screen.open_window((80 - m) / 2, (25 - h) / 2, m + 2, h + 2, style.window_attr);
  screen.set_cursor_shape(CURSOR_HIDDEN);
  // The shadow comes before the frame because draw_frame shrinks the window bounds that
  // draw_shadow measures from.
  screen.draw_shadow();
  if (framed) {
    screen.draw_frame(style.frame_style, style.frame_attr);
    if (titled) screen.draw_title(*style.title, style.title_attr);
    m -= 2;
  }
  for (int i = 0; i < line_count; ++i)
    screen.put_text_centred(2, 2 + i, m, lines[static_cast<size_t>(i)], style.window_attr,
                            style.window_attr);

  // Keys typed before the box appeared must not choose a button.
  while (input.key_waiting()) input.get_key();

  if (n > 0) {
    const int row = 2 + line_count + 1;
    // With m 15 and two buttons of width 6, -1 / 2 truncates to 0, giving columns 2 and 10.
    int x = (m - n * (bw + 2)) / 2 + 2;
    for (int j = 0; j < n; ++j, x += bw + 2) {
      const MessageButton& b = buttons[static_cast<size_t>(j)];
      levels.add_item(std::make_unique<PushButton>(screen, x, row, bw, b.caption, b.key,
                                                   style.window_attr, j + 1));
    }
  } else {
    levels.add_item(std::make_unique<CloseBox>(screen));
  }
  const int result = run_dialog(levels, screen, input);
  screen.close_window();
  return result;
}

}  // namespace dosinst
