#include "screen/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst {

PushButton::PushButton(Screen& screen, int x, int y, int width, std::string_view text, uint16_t key,
                       uint8_t background, int result)
    : DialogItem(screen, x, y, x + width, y + 1),
      text_(text),
      background_(background),
      key_(key),
      result_(result) {}

// Disabled buttons and buttons under a covering window look the same:
// grey, not pressed, without a highlighted letter.
void PushButton::draw(int mode) {
  Screen& s = screen();
  const int width = x2 - x1;
  if (!enabled_ || mode == DRAW_INACTIVE) {
    s.draw_button(false, x1, y1, width, text_, s.colour_of(8), s.colour_of(8));
    return;
  }
  const uint8_t text_attr = s.colour_of(focused ? 11 : 9);
  const uint8_t highlight = s.colour_of(focused ? 12 : 10);
  s.draw_button(mode == DRAW_PRESSED, x1, y1, width, text_, text_attr, highlight);
}

// The button's own key presses it; the arrow keys become focus steps, so
// a row of buttons is walked with the cursor keys.
int PushButton::handle_key(uint16_t& key) {
  if (!enabled_) return 0;
  if (key_ != 0 && key == key_) {
    draw(DRAW_PRESSED);
    const int r = result();
    draw(DRAW_NORMAL);
    return r;
  }
  if (key == KEY_LEFT || key == KEY_UP) {
    key = KEY_SHIFT_TAB;
    return KEY_HANDLED;
  }
  if (key == KEY_RIGHT || key == KEY_DOWN) {
    key = KEY_TAB;
    return KEY_HANDLED;
  }
  return 0;
}

void PushButton::enable() {
  enabled_ = true;
  draw(DRAW_NORMAL);
}

void PushButton::disable() {
  enabled_ = false;
  draw(DRAW_NORMAL);
}

}  // namespace dosinst
