/*
 * Shows a numeric script variable as a box to tick. The variable is the only state: drawing looks
 * it up again by name, and activation writes it and redraws, so a value changed elsewhere shows at
 * the next drawing.
 */
#include "dialogs/mask_items.h"
#include "interpreter/interpreter.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst {

MaskCheck::MaskCheck(Screen& screen, Interpreter& interp, int x, int y, std::string caption, std::string variable)
    : DialogItem(screen, x, y, x + static_cast<int>(caption.size()) + 3, y),
      interp_(interp),
      caption_(std::move(caption)),
      variable_(std::move(variable)) {}

int32_t MaskCheck::value() const {
  const int32_t* v = interp_.get_number_var(variable_);
  return v ? *v : 0;
}

void MaskCheck::draw(int /*mode*/) {
  Screen& s = screen();
  const uint8_t attr = s.colour_of(focused ? 41 : 42);
  const uint8_t saved = s.get_attr();
  s.set_attr(attr);
  s.put_chars(x1, y1, '[', 1);
  s.put_chars(x1 + 1, y1, value() != 0 ? 'X' : ' ', 1);
  s.put_chars(x1 + 2, y1, ']', 1);
  s.put_chars(x1 + 3, y1, ' ', 1);
  // The constructor reserves four cells before the caption: five characters at x1 = 10 give x2 =
  // 18, and 18 - 10 - 3 leaves exactly five.
  s.put_text_left(x1 + 4, y1, x2 - x1 - 3, caption_, attr, attr);
  s.set_attr(saved);
}

// Only bit 0 flips, so a box holding 2 becomes 3 and stays marked.
int MaskCheck::result() {
  interp_.set_number_var(variable_, static_cast<int32_t>(static_cast<uint32_t>(value()) ^ 1u));
  draw(DRAW_NORMAL);
  // Zero keeps the mask open after the flip.
  return 0;
}

int MaskCheck::handle_key(uint16_t& key) {
  if (key == KEY_UP) key = KEY_SHIFT_TAB;
  if (key == KEY_DOWN) key = KEY_TAB;
  return KEY_HANDLED;
}

}  // namespace dosinst
