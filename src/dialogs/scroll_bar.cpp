/*
 * Keeps a scroll position within its content and draws it as a thumb on a track between two
 * arrows. Keys, clicks and drags change position_ and then call show(), and draw() works out the
 * thumb anew and calls position_changed() if the position differs from the one last shown. A mouse
 * action runs from mouse_press(), which arms a drag, through mouse_move(), which settles whether
 * it is one, to activate() on release, which ends it.
 */
#include "dialogs/scroll_bar.h"

#include <algorithm>

#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst {

namespace {

constexpr int BAR_ARROWS = 13, BAR_TRACK = 14, BAR_THUMB = 15;
constexpr uint8_t TRACK_CHAR = 0xB1;
constexpr uint8_t UP_ARROW = 0x1E, DOWN_ARROW = 0x1F, LEFT_ARROW = 0x11, RIGHT_ARROW = 0x10;

}  // namespace

// The total is raised to at least one page, so total_ - page_ cannot go below zero. last_shown_
// starts one off the position, which makes the first draw report it to the owner.
ScrollBar::ScrollBar(Screen& screen, bool vertical, int x, int y, int length, int32_t total, int32_t page,
                     int32_t position, const Keys& keys)
    : DialogItem(screen, x, y, vertical ? x : x + length - 1, vertical ? y + length - 1 : y),
      vertical_(vertical),
      keys_(keys),
      total_(std::max(total, page)),
      page_(page),
      position_(position),
      last_shown_(position + 1) {}

VScrollBar::VScrollBar(Screen& screen, int x, int y, int length, int32_t total, int32_t page, int32_t position)
    : ScrollBar(screen, true, x, y, length, total, page, position,
                {KEY_UP, KEY_DOWN, KEY_PGUP, KEY_PGDN, KEY_CTRL_PGUP, KEY_CTRL_PGDN}) {}

HScrollBar::HScrollBar(Screen& screen, int x, int y, int length, int32_t total, int32_t page, int32_t position)
    : ScrollBar(screen, false, x, y, length, total, page, position,
                {KEY_LEFT, KEY_RIGHT, KEY_CTRL_LEFT, KEY_CTRL_RIGHT, KEY_HOME, KEY_END}) {}

// The thumb covers the visible share of the track, at least one cell.
// Products are taken in 64 bits so that no total can overflow them.
void ScrollBar::place_thumb() {
  const int t = std::max(track(), 0);
  if (total_ <= 0) {
    thumb_start_ = 0;
    thumb_end_ = t;
    return;
  }
  // With total 100, page 20, position 40 and a track of 10 cells the thumb covers cells 4 and 5:
  // start 4, end 6 (exclusive).
  thumb_start_ = static_cast<int>(int64_t{position_} * t / total_);
  thumb_end_ = static_cast<int>((int64_t{position_} + page_) * t / total_);
  // A small page can round to nothing: with total 1000, page 10 and 10 cells, start and end are
  // both 0 at the top, so the end becomes 1.
  if (thumb_end_ <= thumb_start_) thumb_end_ = thumb_start_ + 1;
  if (thumb_end_ > t) thumb_end_ = t;
}

void ScrollBar::draw_cell(int offset, uint8_t character) {
  if (vertical_) {
    screen().put_chars(x1, y1 + offset, character, 1);
  } else {
    screen().put_chars(x1 + offset, y1, character, 1);
  }
}

void ScrollBar::draw(int /*mode*/) {
  Screen& s = screen();
  place_thumb();
  const uint8_t saved = s.get_attr();
  s.set_attr(s.colour_of(BAR_ARROWS));
  draw_cell(0, vertical_ ? UP_ARROW : LEFT_ARROW);
  draw_cell(length() - 1, vertical_ ? DOWN_ARROW : RIGHT_ARROW);
  for (int t = 0; t < track(); ++t) {
    const bool thumb = t >= thumb_start_ && t < thumb_end_;
    s.set_attr(s.colour_of(thumb ? BAR_THUMB : BAR_TRACK));
    draw_cell(t + 1, thumb ? ' ' : TRACK_CHAR);
  }
  s.set_attr(saved);
  if (position_ != last_shown_) {
    // Stored before the call, so that a redraw from within position_changed() does not report the
    // same position again.
    last_shown_ = position_;
    position_changed();
  }
}

// Redraw; the owner hears of every move through the drawing.
void ScrollBar::show() { draw(DRAW_NORMAL); }

void ScrollBar::step_back() {
  if (position_ > 0) --position_;
}

void ScrollBar::step_forward() {
  if (position_ + page_ < total_) ++position_;
}

void ScrollBar::page_back() { position_ = std::max(position_ - page_, int32_t{0}); }

void ScrollBar::page_forward() { position_ = std::min(position_ + page_, total_ - page_); }

// The bar's own keys count as consumed even when the position is already at its limit and cannot
// move.
int ScrollBar::handle_key(uint16_t& key) {
  if (key == keys_.back) {
    step_back();
  } else if (key == keys_.forward) {
    step_forward();
  } else if (key == keys_.page_back) {
    page_back();
  } else if (key == keys_.page_forward) {
    page_forward();
  } else if (key == keys_.first) {
    position_ = 0;
  } else if (key == keys_.last) {
    position_ = std::max(total_ - page_, int32_t{0});
  } else {
    return 0;
  }
  show();
  return KEY_CONSUMED;
}

// The thumb's middle follows the pointer, kept inside the content.
int32_t ScrollBar::drag_position(int cell) const {
  // The span is the track length less one, so the last track cell stands for the whole total. With
  // length 13, total 100 and page 20 the span is 10: cell 5 gives 50 - 10 = 40, and cell 10 gives
  // 90, cut back to 80.
  const int32_t span = std::max(length() - 3, 1);
  int32_t p = static_cast<int32_t>(int64_t{total_} * cell / span) - page_ / 2;
  if (p < 0) p = 0;
  if (p + page_ > total_) p = total_ - page_;
  return p;
}

int ScrollBar::activate(int x, int y) {
  const int a = vertical_ ? y : x;
  if (drag_ == DRAG_THUMB) {
    position_ = drag_position(a - 1);
  } else {
    // Without a thumb drag the release is a click: the arrows move one step, the track before or
    // behind the thumb one page, and the thumb itself nothing.
    place_thumb();
    if (a == 0) {
      step_back();
    } else if (a == length() - 1) {
      step_forward();
    } else if (a - 1 < thumb_start_) {
      page_back();
    } else if (a - 1 >= thumb_end_) {
      page_forward();
    }
  }
  drag_ = DRAG_IDLE;
  show();
  return 0;
}

void ScrollBar::mouse_move(int x, int y) {
  const int a = vertical_ ? y : x;
  // The first move after the press decides: off the thumb the drag goes idle, later moves are
  // ignored, and the release still acts as a click where it happens.
  if (drag_ == DRAG_ARMED) {
    const bool on_thumb = a > 0 && a < length() - 1 && a - 1 >= thumb_start_ && a - 1 < thumb_end_;
    drag_ = on_thumb ? DRAG_THUMB : DRAG_IDLE;
  }
  if (drag_ != DRAG_THUMB) return;
  position_ = drag_position(a - 1);
  show();
}

}  // namespace dosinst
