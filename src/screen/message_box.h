// The centred message box with an optional frame and title, text lines and
// a row of push buttons (or a close box when there are none).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dosinst {

class Screen;
class Input;
class ItemLevels;

struct MessageButton {
  std::string caption;  // "~" marks the highlighted letter
  uint16_t key = 0;     // 0: no key of its own
};

struct MessageBoxStyle {
  uint8_t window_attr = 0x70;
  int frame_style = 1;  // -1: no frame and no title
  uint8_t frame_attr = 0x70;
  std::optional<std::string> title;
  uint8_t title_attr = 0x70;
};

// The box's text holds at most 794 characters; longer texts are cut.
inline constexpr size_t MESSAGE_TEXT_MAX = 794;

// printf-style formatting into a box text (cut to MESSAGE_TEXT_MAX).
std::string format_message_text(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// `text` is the formatted text ("\n" separates lines); it is cut to 794
// characters and a leading 01h byte becomes "RUNTIME: ". Returns the number
// (1..n) of the chosen button, or -1 for a box without buttons.
// Should the wait for input end by an exception (the end of the run, an
// exhausted key script), the box's window is left open, so that the
// screen still shows it; whoever catches the exception may close it.
int message_box(Screen& screen, Input& input, ItemLevels& levels, const MessageBoxStyle& style,
                std::string text, const std::vector<MessageButton>& buttons);

}  // namespace dosinst
