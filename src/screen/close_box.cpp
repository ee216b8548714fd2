/*
 * Paints the close box and turns Esc into a dialog result, provided the focused item left that key
 * unhandled.
 */
#include "screen/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst {

namespace {
constexpr uint8_t SMALL_SQUARE = 0xFE;
}

void CloseBox::draw(int /*mode*/) {
  Screen& s = screen();
  const uint8_t saved = s.get_attr();
  s.set_attr(s.colour_of(19));
  s.put_chars(1, 0, '[', 1);
  s.put_chars(2, 0, SMALL_SQUARE, 1);
  s.put_chars(3, 0, ']', 1);
  // The Screen is shared, so the caller's attribute is put back.
  s.set_attr(saved);
}

int CloseBox::handle_key(uint16_t& key) { return key == KEY_ESC ? -1 : 0; }

}  // namespace dosinst
