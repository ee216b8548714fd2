/*
 * Lets the user pick one of several rows and keeps the index of the pick in a numeric script
 * variable. The item starts as the caption row alone and grows by one row for each choice, so the
 * choices are added before it joins the dialog. Clicks and the left and right keys write the
 * variable, and drawing reads it back to place the mark.
 */
#include <algorithm>

#include "dialogs/mask_items.h"
#include "interpreter/interpreter.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst {

namespace {
constexpr uint8_t CHOICE_MARK = 0x07;
constexpr int CHOICE_INDENT = 4;  // "(•) "
}  // namespace

MaskSelect::MaskSelect(Screen& screen, Interpreter& interp, int x, int y, std::string caption, std::string variable)
    : DialogItem(screen, x, y, x + std::max(static_cast<int>(caption.size()), 1) - 1, y),
      interp_(interp),
      caption_(std::move(caption)),
      variable_(std::move(variable)) {}

void MaskSelect::add_choice(std::string text) {
  const int width = static_cast<int>(text.size()) + CHOICE_INDENT;
  // Only a wider choice moves the right edge: a six-character caption at x1 = 10 ends at 15, and a
  // five-character choice needs nine cells and moves it to 18.
  if (width > x2 - x1 + 1) x2 = x1 + width - 1;
  ++y2;
  choices_.push_back(std::move(text));
}

int32_t MaskSelect::value() const {
  const int32_t* v = interp_.get_number_var(variable_);
  return v ? *v : 0;
}

void MaskSelect::set_value(int32_t v) { interp_.set_number_var(variable_, v); }

void MaskSelect::draw(int /*mode*/) {
  Screen& s = screen();
  const int width = x2 - x1 + 1;
  const uint8_t saved = s.get_attr();
  s.put_text_left(x1, y1, width, caption_, s.colour_of(36), s.colour_of(36));
  const uint8_t attr = s.colour_of(focused ? 41 : 42);
  s.set_attr(attr);
  // A value outside 0 .. count() - 1 marks no row.
  const int32_t marked = value();
  for (int i = 0; i < count(); ++i) {
    const int row = y1 + 1 + i;
    s.put_chars(x1, row, '(', 1);
    s.put_chars(x1 + 1, row, i == marked ? CHOICE_MARK : ' ', 1);
    s.put_chars(x1 + 2, row, ')', 1);
    s.put_chars(x1 + 3, row, ' ', 1);
    s.put_text_left(x1 + CHOICE_INDENT, row, width - CHOICE_INDENT, choices_[static_cast<size_t>(i)], attr, attr);
  }
  s.set_attr(saved);
}

// A click on a choice's row marks it; the caption row changes nothing.
int MaskSelect::activate(int /*x*/, int y) {
  if (y > 0 && y <= count()) set_value(y - 1);
  return 0;
}

int MaskSelect::handle_key(uint16_t& key) {
  if (!focused) return 0;
  const int32_t v = value();
  switch (key) {
    case KEY_LEFT:
      // The mark stops at both ends instead of wrapping round.
      if (v > 0) set_value(v - 1);
      break;
    case KEY_RIGHT:
      if (v < count() - 1) set_value(v + 1);
      break;
    case KEY_UP: key = KEY_SHIFT_TAB; return KEY_HANDLED;
    case KEY_DOWN: key = KEY_TAB; return KEY_HANDLED;
    default: return 0;
  }
  draw(DRAW_NORMAL);
  return KEY_CONSUMED;
}

}  // namespace dosinst
