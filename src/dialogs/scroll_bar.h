// Scroll bars: an arrow at each end and a track with a thumb that shows
// which part of the content is visible. Keys, clicks on the arrows or the
// track and dragging the thumb move the position; position_changed() tells
// the owner. The vertical and horizontal bars differ only in orientation
// and in their keys.
#pragma once

#include <cstdint>

#include "screen/dialog.h"

namespace dosinst {

class ScrollBar : public DialogItem {
 public:
  void draw(int mode) override;
  // Mouse release at an offset along the bar.
  int activate(int x, int y) override;
  void mouse_move(int x, int y) override;
  int result() override { return 0; }
  void mouse_press() override { drag_ = DRAG_ARMED; }
  int handle_key(uint16_t& key) override;
  bool can_focus() override { return false; }
  // Runs whenever the drawn position differs from the one last shown.
  virtual void position_changed() {}

  int32_t position() const { return position_; }
  int32_t total() const { return total_; }
  int32_t page() const { return page_; }
  int thumb_start() const { return thumb_start_; }
  int thumb_end() const { return thumb_end_; }

 protected:
  struct Keys {
    uint16_t back, forward, page_back, page_forward, first, last;
  };
  ScrollBar(Screen& screen, bool vertical, int x, int y, int length, int32_t total, int32_t page,
            int32_t position, const Keys& keys);

 private:
  static constexpr int DRAG_IDLE = 0, DRAG_ARMED = 1, DRAG_THUMB = 2;
  int length() const { return vertical_ ? y2 - y1 + 1 : x2 - x1 + 1; }
  int track() const { return length() - 2; }
  void place_thumb();
  void draw_cell(int offset, uint8_t character);
  int32_t drag_position(int cell) const;
  void step_back();
  void step_forward();
  void page_back();
  void page_forward();
  void show();

  bool vertical_;
  Keys keys_;
  int32_t total_, page_, position_, last_shown_;
  int thumb_start_ = 0, thumb_end_ = 0;
  int drag_ = DRAG_IDLE;
};

class VScrollBar : public ScrollBar {
 public:
  VScrollBar(Screen& screen, int x, int y, int length, int32_t total, int32_t page, int32_t position);
};

class HScrollBar : public ScrollBar {
 public:
  HScrollBar(Screen& screen, int x, int y, int length, int32_t total, int32_t page, int32_t position);
};

}  // namespace dosinst
