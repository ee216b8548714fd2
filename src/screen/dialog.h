// Dialog items, the item levels that tie them to windows, and the event
// loop that runs them.
//
// How to write a dialog item:
//  - Derive from DialogItem, pass the Screen and the item's rectangle (in
//    window-relative coordinates of the window it is created in) to the
//    base constructor, and override draw(mode) plus whichever of the other
//    six operations the item needs. Draw through `screen()`; the current
//    window is the item's window whenever the machinery calls an item.
//  - Items that need more than the screen (the keyboard, the run) take it
//    in their own constructor. Classes that add operations of their own
//    (a scroll bar's position callback, for example) add further virtual
//    functions in their own class.
//  - Hand the item to the current level with ItemLevels::add_item, which
//    takes ownership and draws it; the level destroys it when its window
//    closes. Keep the returned raw pointer only while the window is open.
//  - run_dialog(levels, screen, input) runs the items of the current level
//    until one of them produces a result.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

class Screen;
class Input;

// Results of handle_key besides 0 (not handled) and a dialog result.
inline constexpr int KEY_HANDLED = 666;   // taken, the loop's own keys still act
inline constexpr int KEY_CONSUMED = 667;  // used up, nothing else happens

// Modes of DialogItem::draw.
inline constexpr int DRAW_NORMAL = 0;
inline constexpr int DRAW_INACTIVE = 1;  // a window covers the dialog
inline constexpr int DRAW_PRESSED = 2;

inline constexpr int MAX_ITEM_LEVELS = 10;

class DialogItem {
 public:
  DialogItem(Screen& screen, int x1, int y1, int x2, int y2)
      : x1(x1), y1(y1), x2(x2), y2(y2), screen_(screen) {}
  virtual ~DialogItem() = default;  // the derived release runs first
  DialogItem(const DialogItem&) = delete;
  DialogItem& operator=(const DialogItem&) = delete;

  virtual void draw(int mode) = 0;
  // Mouse released over the item it was pressed on (offset from the item's
  // top-left cell), or Enter/Space on the focused item with (0, 0).
  virtual int activate(int /*x*/, int /*y*/) { return result(); }
  // Mouse moved with the button held after a press on this item.
  virtual void mouse_move(int /*x*/, int /*y*/) {}
  virtual int result() { return 0; }
  virtual void mouse_press() {}
  // May change the key; returns 0, KEY_HANDLED, KEY_CONSUMED or a result.
  virtual int handle_key(uint16_t& /*key*/) { return 0; }
  virtual bool can_focus() { return true; }

  bool contains(int column, int row) const {
    return column >= x1 && column <= x2 && row >= y1 && row <= y2;
  }

  int x1, y1, x2, y2;    // window-relative, bounds inclusive
  bool focused = false;  // set only by the event loop

 protected:
  Screen& screen() { return screen_; }

 private:
  Screen& screen_;
};

// Item levels: level 0 belongs to the whole screen, each open window adds
// one. A level owns its items, in the order they were added.
class ItemLevels {
 public:
  void push_item_level();
  void pop_item_level();
  // Appends to the current level and draws it; returns the item, which the
  // level now owns.
  DialogItem* add_item(std::unique_ptr<DialogItem> item);
  template <typename T>
  T* add(std::unique_ptr<T> item) {
    T* raw = item.get();
    add_item(std::move(item));
    return raw;
  }
  void destroy_item(DialogItem* item);

  int current_level() const { return current_; }
  // The current level's items in order (empty before the first level).
  const std::vector<std::unique_ptr<DialogItem>>& items() const;

 private:
  std::array<std::vector<std::unique_ptr<DialogItem>>, MAX_ITEM_LEVELS> levels_;
  int current_ = -1;
  // Pushes past the last level are counted, not stored, so that the
  // matching pops leave the real levels alone.
  int overflow_ = 0;
};

// A push button: a face of `width` cells at (x, y) with its shadow; its
// rectangle covers both, (x, y) to (x + width, y + 1).
class PushButton : public DialogItem {
 public:
  PushButton(Screen& screen, int x, int y, int width, std::string_view text, uint16_t key,
             uint8_t background, int result);

  void draw(int mode) override;
  int result() override { return enabled_ ? result_ : 0; }
  int handle_key(uint16_t& key) override;
  bool can_focus() override { return enabled_; }

  void enable();
  void disable();
  bool enabled() const { return enabled_; }
  uint8_t background() const { return background_; }
  uint16_t key() const { return key_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  uint8_t background_;
  bool enabled_ = true;
  uint16_t key_;
  int result_;
};

// "[■]" on columns 1 to 3 of the top frame line; Esc or a click ends the
// dialog with -1.
class CloseBox : public DialogItem {
 public:
  explicit CloseBox(Screen& screen) : DialogItem(screen, 1, 0, 3, 0) {}
  void draw(int mode) override;
  int result() override { return -1; }
  int handle_key(uint16_t& key) override;
  bool can_focus() override { return false; }
};

// The software mouse cursor: XORs the attribute of a 0-based screen cell
// with 77h (swapping foreground and background); off-screen cells are left.
void toggle_mouse_cell(Screen& screen, int column, int row);

// The event loop over the current level's items, in the current window.
int run_dialog(ItemLevels& levels, Screen& screen, Input& input);

}  // namespace dosinst
