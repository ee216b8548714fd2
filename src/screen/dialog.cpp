#include "screen/dialog.h"

#include <algorithm>

#include "platform/machine.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst {

// --- item levels ---------------------------------------------------------

namespace {
const std::vector<std::unique_ptr<DialogItem>> NO_ITEMS;
}

const std::vector<std::unique_ptr<DialogItem>>& ItemLevels::items() const {
  if (current_ < 0) return NO_ITEMS;
  return levels_[static_cast<size_t>(current_)];
}

// The covered dialog is drawn inactive before its window saves the screen.
void ItemLevels::push_item_level() {
  if (current_ + 1 >= MAX_ITEM_LEVELS) {
    ++overflow_;
    return;
  }
  if (current_ >= 0)
    for (auto& item : levels_[static_cast<size_t>(current_)]) item->draw(DRAW_INACTIVE);
  ++current_;
  levels_[static_cast<size_t>(current_)].clear();
}

void ItemLevels::pop_item_level() {
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  if (current_ < 0) return;
  auto& level = levels_[static_cast<size_t>(current_)];
  // Destroy from first to last, each item unlinked before the next goes.
  while (!level.empty()) {
    std::unique_ptr<DialogItem> first = std::move(level.front());
    level.erase(level.begin());
    first.reset();
  }
  --current_;
  if (current_ >= 0)
    for (auto& item : levels_[static_cast<size_t>(current_)]) item->draw(DRAW_NORMAL);
}

DialogItem* ItemLevels::add_item(std::unique_ptr<DialogItem> item) {
  if (!item) return nullptr;
  if (current_ < 0) push_item_level();  // before the start-up hook: level 0
  DialogItem* raw = item.get();
  levels_[static_cast<size_t>(current_)].push_back(std::move(item));
  raw->draw(DRAW_NORMAL);
  return raw;
}

void ItemLevels::destroy_item(DialogItem* item) {
  if (current_ < 0 || !item) return;
  auto& level = levels_[static_cast<size_t>(current_)];
  auto it = std::find_if(level.begin(), level.end(), [item](const auto& p) { return p.get() == item; });
  if (it == level.end()) return;
  std::unique_ptr<DialogItem> owned = std::move(*it);
  level.erase(it);
}

// --- software mouse cursor -----------------------------------------------

void toggle_mouse_cell(Screen& screen, int column, int row) {
  if (column < 0 || column >= SCREEN_COLUMNS || row < 0 || row >= SCREEN_ROWS) return;
  Cell c = 0;
  screen.read_cells(column + 1, row + 1, column + 1, row + 1, &c);
  c = static_cast<Cell>(c ^ 0x7700);
  screen.write_cells(column + 1, row + 1, column + 1, row + 1, &c);
}

// --- the event loop ------------------------------------------------------

namespace {

// Remembers whether the toggled cursor cell is on the screen, so that every
// draw is matched by exactly one erase. The help key served while the loop
// asks for a waiting key runs a whole dialog with the cursor drawn; closing
// it redraws this level's items, possibly over the cursor cell. A cell that
// no longer holds what the cursor made of it is then left alone by the
// erase (toggling it would leave a stray inverted cell) and drawn again.
class MouseCursor {
 public:
  explicit MouseCursor(Screen& s) : s_(s) {}
  void draw(int column, int row) {
    erase();
    column_ = column;
    row_ = row;
    toggle_mouse_cell(s_, column_, row_);
    drawn_ = cell();
    shown_ = true;
  }
  void erase() {
    if (!shown_) return;
    if (intact()) toggle_mouse_cell(s_, column_, row_);
    shown_ = false;
  }
  bool shown() const { return shown_; }
  // Still showing: the cell holds what the cursor made of it.
  bool intact() const { return !shown_ || cell() == drawn_; }

 private:
  Cell cell() const {
    Cell c = 0;
    if (column_ >= 0 && column_ < SCREEN_COLUMNS && row_ >= 0 && row_ < SCREEN_ROWS)
      s_.read_cells(column_ + 1, row_ + 1, column_ + 1, row_ + 1, &c);
    return c;
  }

  Screen& s_;
  int column_ = -1, row_ = -1;
  bool shown_ = false;
  Cell drawn_ = 0;
};

class DialogLoop {
 public:
  DialogLoop(ItemLevels& levels, Screen& screen, Input& input)
      : items_(levels.items()), screen_(screen), input_(input), cursor_(screen) {}

  int run() {
    place_first_focus();
    while (result_ == 0) pass();
    cursor_.erase();
    return result_;
  }

 private:
  void place_first_focus() {
    for (auto& item : items_) {
      if (item->can_focus()) {
        focus_ = item.get();
        focus_->focused = true;
        focus_->draw(DRAW_NORMAL);
        return;
      }
    }
  }

  void pass() {
    const int old_column = column_, old_row = row_;
    const bool was_down = down_;
    read_mouse();
    DialogItem* hit = hit_item();
    if (column_ != old_column || row_ != old_row) {
      cursor_.erase();
      if (down_ && was_down && pressed_) {
        pressed_->mouse_move(rel_column() - pressed_->x1, rel_row() - pressed_->y1);
        pressed_->draw(hit == pressed_ ? DRAW_PRESSED : DRAW_NORMAL);
      }
      cursor_.draw(column_, row_);
    } else if (!cursor_.shown() || !cursor_.intact()) {
      cursor_.draw(column_, row_);  // hidden by a press, or drawn over by the help key
    }
    if (down_ != was_down) button_changed(hit);
    if (result_ != 0) return;
    if (!input_.key_waiting() || down_) return;
    cursor_.erase();
    uint16_t key = input_.get_key();
    route_key(key);
    cursor_.draw(column_, row_);
    if (result_ == KEY_HANDLED || result_ == KEY_CONSUMED) result_ = 0;
  }

  void read_mouse() {
    if (!input_.mouse_present()) {
      column_ = row_ = -1;
      down_ = false;
      return;
    }
    const MouseState m = input_.mouse_state();
    column_ = m.x / 8;
    row_ = m.y / 8;
    down_ = (m.buttons & 1) != 0;
  }

  int rel_column() const { return column_ - screen_.left() + 1; }
  int rel_row() const { return row_ - screen_.top() + 1; }

  DialogItem* hit_item() const {
    if (column_ < 0 || row_ < 0) return nullptr;
    for (auto& item : items_)
      if (item->contains(rel_column(), rel_row())) return item.get();
    return nullptr;
  }

  void button_changed(DialogItem* hit) {
    cursor_.erase();
    if (down_) {
      pressed_ = hit;
      if (pressed_) {
        pressed_->draw(DRAW_PRESSED);
        pressed_->mouse_press();
      }
      return;  // the cursor comes back on the next pass
    }
    if (pressed_) {
      if (hit == pressed_) {
        if (pressed_->can_focus()) move_focus_to(pressed_);
        result_ = pressed_->activate(rel_column() - pressed_->x1, rel_row() - pressed_->y1);
      }
      pressed_->draw(DRAW_NORMAL);
      pressed_ = nullptr;
    }
    cursor_.draw(column_, row_);
  }

  void move_focus_to(DialogItem* item) {
    if (focus_ && focus_ != item) {
      focus_->focused = false;
      focus_->draw(DRAW_NORMAL);
    }
    focus_ = item;
    focus_->focused = true;
    focus_->draw(DRAW_NORMAL);
  }

  void route_key(uint16_t& key) {
    if (focus_) result_ = focus_->handle_key(key);
    if (result_ != KEY_HANDLED && result_ != KEY_CONSUMED) {
      for (size_t i = 0; i < items_.size() && result_ == 0; ++i)
        if (items_[i].get() != focus_) result_ = items_[i]->handle_key(key);
    }
    if (result_ == KEY_CONSUMED) return;
    if (key == KEY_TAB && focus_) {
      step_focus(1);
    } else if (key == KEY_SHIFT_TAB && focus_) {
      step_focus(-1);
    } else if ((key == KEY_ENTER || key == KEY_SPACE) && focus_) {
      focus_->draw(DRAW_PRESSED);
      result_ = focus_->activate(0, 0);
      focus_->draw(DRAW_NORMAL);
    }
  }

  // Walks from the focus item in `direction`, wrapping, to the next item
  // that takes focus, or back to the focus item itself.
  void step_focus(int direction) {
    const int n = static_cast<int>(items_.size());
    int index = 0;
    while (index < n && items_[static_cast<size_t>(index)].get() != focus_) ++index;
    if (index == n) return;
    DialogItem* reached = focus_;
    do {
      index = (index + direction + n) % n;
      reached = items_[static_cast<size_t>(index)].get();
    } while (reached != focus_ && !reached->can_focus());
    focus_->focused = false;
    focus_->draw(DRAW_NORMAL);
    if (reached->can_focus()) {
      focus_ = reached;
      focus_->focused = true;
      focus_->draw(DRAW_NORMAL);
    }
  }

  const std::vector<std::unique_ptr<DialogItem>>& items_;
  Screen& screen_;
  Input& input_;
  MouseCursor cursor_;
  int column_ = -1, row_ = -1;
  bool down_ = false;
  DialogItem* pressed_ = nullptr;
  DialogItem* focus_ = nullptr;
  int result_ = 0;
};

}  // namespace

int run_dialog(ItemLevels& levels, Screen& screen, Input& input) {
  return DialogLoop(levels, screen, input).run();
}

}  // namespace dosinst
