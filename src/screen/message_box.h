// The centred message box with an optional frame and title, text lines and
// a row of push buttons (or a close box when there are none).
#pragma once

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

// `text` is the formatted text ("\n" separates lines); it is cut to 794
// characters and a leading 01h byte becomes "RUNTIME: ". Returns the number
// (1..n) of the chosen button, or -1 for a box without buttons.
int message_box(Screen& screen, Input& input, ItemLevels& levels, const MessageBoxStyle& style,
                std::string text, const std::vector<MessageButton>& buttons);

}  // namespace dosinst
