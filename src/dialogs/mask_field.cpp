#include <algorithm>

#include "dialogs/mask_items.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/templates.h"

namespace dosinst {

namespace {

// A field needs its two mark columns and at least one cell for the value;
// shorter fields are widened to that.
constexpr int MIN_FIELD_LENGTH = 3;
constexpr uint8_t MARK_LEFT = 0x11, MARK_RIGHT = 0x10;

}  // namespace

MaskField::MaskField(Screen& screen, FieldTemplate& templates, int x, int y, int length, std::string tmpl,
                     std::string& value)
    : DialogItem(screen, x, y, x + std::max(length, MIN_FIELD_LENGTH) - 1, y),
      templates_(templates),
      template_(std::move(tmpl)),
      value_(value) {
  capacity_ = std::min(templates_.template_length(template_), MASK_FIELD_MAX);
  if (static_cast<int>(value_.size()) > capacity_) value_.resize(static_cast<size_t>(capacity_));
}

// Cursor first, then the scroll follows it; the value's end pulls both
// back so the cursor never stands more than one cell behind the text.
void MaskField::bring_into_range() {
  const int last = visible() - 1;
  const int size = static_cast<int>(value_.size());
  if (cursor_ < 0) {
    scroll_ += cursor_;
    cursor_ = 0;
  }
  if (cursor_ > last) {
    scroll_ += cursor_ - last;
    cursor_ = last;
  }
  if (size < scroll_ + cursor_) {
    cursor_ = std::min(cursor_, size);
    scroll_ = size - cursor_;
  }
  if (scroll_ < 0) scroll_ = 0;
}

void MaskField::draw(int /*mode*/) {
  Screen& s = screen();
  bring_into_range();
  const uint8_t saved = s.get_attr();
  s.set_attr(s.colour_of(focused ? 39 : 40));
  const int size = static_cast<int>(value_.size());
  s.put_chars(x1, y1, scroll_ > 0 ? MARK_LEFT : ' ', 1);
  for (int i = 0; i < visible(); ++i) {
    const int index = scroll_ + i;
    s.put_chars(x1 + 1 + i, y1, index < size ? static_cast<uint8_t>(value_[static_cast<size_t>(index)]) : ' ', 1);
  }
  s.put_chars(x2, y1, scroll_ + visible() < size ? MARK_RIGHT : ' ', 1);
  s.set_attr(saved);
  s.move_cursor(x1 + cursor_ + 1, y1);
  s.set_cursor_shape(focused ? CURSOR_UNDERLINE : CURSOR_HIDDEN);
}

// The character goes in at the cursor in the case its position asks for;
// the whole new text must still fit the template, else nothing changes.
int MaskField::insert(uint8_t character) {
  const int p = scroll_ + cursor_;
  if (static_cast<int>(value_.size()) >= capacity_) return 0;
  std::string text = value_;
  const uint8_t converted = templates_.template_case(template_, p, character);
  text.insert(text.begin() + std::min(p, static_cast<int>(text.size())), static_cast<char>(converted));
  if (!templates_.template_accepts(template_, text)) return 0;
  value_ = std::move(text);
  ++cursor_;
  draw(DRAW_NORMAL);
  return KEY_CONSUMED;
}

int MaskField::handle_key(uint16_t& key) {
  if (!focused) return 0;
  // A help or hot-key label may have changed the variable since the last
  // drawing; the cursor must stand inside the value as it now is.
  bring_into_range();
  const int p = scroll_ + cursor_;
  switch (key) {
    case KEY_BACKSPACE:
      if (p > 0) {
        --cursor_;
        value_.erase(static_cast<size_t>(p - 1), 1);
        draw(DRAW_NORMAL);
      }
      return KEY_CONSUMED;
    case KEY_DEL:
      if (p < static_cast<int>(value_.size())) {
        value_.erase(static_cast<size_t>(p), 1);
        draw(DRAW_NORMAL);
      }
      return KEY_CONSUMED;
    case KEY_LEFT: --cursor_; break;
    case KEY_RIGHT: ++cursor_; break;
    case KEY_HOME: cursor_ = 0; scroll_ = 0; break;
    case KEY_END:
      // Past any value; the drawing pulls both back behind the last character.
      cursor_ = MASK_FIELD_MAX + 1;
      scroll_ = MASK_FIELD_MAX + 1;
      break;
    case KEY_UP: key = KEY_SHIFT_TAB; return KEY_HANDLED;
    case KEY_DOWN: key = KEY_TAB; return KEY_HANDLED;
    default:
      return key >= 1 && key <= 254 ? insert(static_cast<uint8_t>(key)) : 0;
  }
  draw(DRAW_NORMAL);
  return KEY_CONSUMED;
}

}  // namespace dosinst
