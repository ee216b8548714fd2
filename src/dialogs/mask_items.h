// The four kinds of items a mask is made of: an input field bound to a
// string variable, a check box and a group of choices bound to numeric
// variables, and a button that ends the mask with its number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/dialog.h"

namespace dosinst {

class FieldTemplate;
class Interpreter;

// The display copy of a field holds at most this many characters, so a
// template is cut after this many positions.
inline constexpr int MASK_FIELD_MAX = 83;

// One-line input field, always in insert mode, editing the bound variable's
// text in place. Column x1 shows 11h when the view is scrolled, column x2
// shows 10h when the value goes on beyond the last visible cell.
class MaskField : public DialogItem {
 public:
  MaskField(Screen& screen, FieldTemplate& templates, int x, int y, int length, std::string tmpl,
            std::string& value);

  void draw(int mode) override;
  int handle_key(uint16_t& key) override;

  int capacity() const { return capacity_; }
  int cursor() const { return cursor_; }
  int scroll() const { return scroll_; }

 private:
  int length() const { return x2 - x1 + 1; }
  int visible() const { return length() - 2; }
  void bring_into_range();
  int insert(uint8_t character);

  FieldTemplate& templates_;
  std::string template_;
  std::string& value_;
  int capacity_ = 0;
  int cursor_ = 0;  // offset inside the visible part
  int scroll_ = 0;  // index of the first visible character
};

// "[X] caption"; any nonzero value shows the mark, activation flips bit 0.
class MaskCheck : public DialogItem {
 public:
  MaskCheck(Screen& screen, Interpreter& interp, int x, int y, std::string caption, std::string variable);

  void draw(int mode) override;
  int result() override;
  int handle_key(uint16_t& key) override;

 private:
  int32_t value() const;

  Interpreter& interp_;
  std::string caption_;
  std::string variable_;
};

// A caption over a column of "(•) choice" rows; the variable holds the
// index of the marked choice.
class MaskSelect : public DialogItem {
 public:
  MaskSelect(Screen& screen, Interpreter& interp, int x, int y, std::string caption, std::string variable);

  void add_choice(std::string text);
  void draw(int mode) override;
  int activate(int x, int y) override;
  int handle_key(uint16_t& key) override;

  int count() const { return static_cast<int>(choices_.size()); }

 private:
  int32_t value() const;
  void set_value(int32_t v);

  Interpreter& interp_;
  std::string caption_;
  std::string variable_;
  std::vector<std::string> choices_;
};

// A push button with its own copy of the caption, no hot key, and a face
// as wide as the caption (its "~" signs counted).
class MaskButton : public PushButton {
 public:
  MaskButton(Screen& screen, int x, int y, std::string_view caption, uint8_t background, int result)
      : PushButton(screen, x, y, static_cast<int>(caption.size()), caption, 0, background, result) {}
};

}  // namespace dosinst
