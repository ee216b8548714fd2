// Scroll bars on their own: thumb placement, keys of both orientations and
// the position notification.
#include <gtest/gtest.h>

#include "dialogs/scroll_bar.h"
#include "platform/machine.h"
#include "screen/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst {
namespace {

// Counts the calls of the notification hook, so that the tests can tell a real move from a call
// that left the position alone.
class CountingBar : public VScrollBar {
 public:
  using VScrollBar::VScrollBar;
  void position_changed() override { ++notified; }
  int notified = 0;
};

// The screen is built from machine and levels, so both must be declared before it: members are
// initialised in the order of their declaration.
struct BarFixture : ::testing::Test {
  Machine machine;
  ItemLevels levels;
  Screen screen{machine, levels};
};

using ScrollBars = BarFixture;

TEST_F(ScrollBars, ThumbPlacement) {
  // The length counts the two arrows, so 19 leaves 17 track cells; start and end are track cells,
  // with end just behind the thumb. The third case fits 17 * 41 / 101 = 6 and 17 * (41 + 19) / 101
  // = 10, both rounded down. A thumb that would vanish is kept one cell long, as at position 0 of
  // 1000.
  const struct {
    int length;
    int32_t total, page, position;
    int start, end;
  } cases[] = {
      {19, 101, 19, 0, 0, 3},  {19, 101, 19, 82, 13, 17}, {19, 101, 19, 41, 6, 10},
      {19, 5, 19, 0, 0, 17},   {3, 100, 1, 50, 0, 1},     {10, 1000, 1, 999, 7, 8},
      {10, 1000, 1, 0, 0, 1},  {76, 100, 74, 26, 19, 74},
  };
  for (const auto& c : cases) {
    VScrollBar bar(screen, 1, 1, c.length, c.total, c.page, c.position);
    bar.draw(DRAW_NORMAL);
    EXPECT_EQ(bar.thumb_start(), c.start) << c.total << "/" << c.position;
    EXPECT_EQ(bar.thumb_end(), c.end) << c.total << "/" << c.position;
  }
}

TEST_F(ScrollBars, TotalIsRaisedToThePage) {
  // Without the raise the last position, total less page, would be 3 - 8 = -5.
  VScrollBar bar(screen, 1, 1, 10, 3, 8, 0);
  EXPECT_EQ(bar.total(), 8);
}

TEST_F(ScrollBars, KeysOfBothBars) {
  // The last position is 100 - 19 = 81 for the vertical bar and 100 - 74 = 26 for the horizontal
  // one, and page steps stop there: 70 + 19 gives 81. A bar consumes its own keys even when it
  // cannot move; keys of the other direction answer 0 and leave the position alone.
  struct KeyCase {
    bool vertical;
    int32_t position;
    uint16_t key;
    int32_t expected;
    int answer;
  };
  // total 100, page 19 (vertical) or 74 (horizontal)
  const KeyCase cases[] = {
      {true, 0, KEY_UP, 0, KEY_CONSUMED},         {true, 5, KEY_UP, 4, KEY_CONSUMED},
      {true, 81, KEY_DOWN, 81, KEY_CONSUMED},     {true, 80, KEY_DOWN, 81, KEY_CONSUMED},
      {true, 10, KEY_PGUP, 0, KEY_CONSUMED},      {true, 70, KEY_PGDN, 81, KEY_CONSUMED},
      {true, 30, KEY_PGDN, 49, KEY_CONSUMED},     {true, 50, KEY_CTRL_PGUP, 0, KEY_CONSUMED},
      {true, 0, KEY_CTRL_PGDN, 81, KEY_CONSUMED}, {true, 5, KEY_LEFT, 5, 0},
      {true, 5, KEY_HOME, 5, 0},                  {false, 5, KEY_LEFT, 4, KEY_CONSUMED},
      {false, 25, KEY_RIGHT, 26, KEY_CONSUMED},   {false, 26, KEY_RIGHT, 26, KEY_CONSUMED},
      {false, 10, KEY_CTRL_RIGHT, 26, KEY_CONSUMED}, {false, 20, KEY_CTRL_LEFT, 0, KEY_CONSUMED},
      {false, 9, KEY_HOME, 0, KEY_CONSUMED},      {false, 0, KEY_END, 26, KEY_CONSUMED},
      {false, 5, KEY_DOWN, 5, 0},                 {false, 5, KEY_PGDN, 5, 0},
  };
  for (const KeyCase& c : cases) {
    uint16_t key = c.key;
    if (c.vertical) {
      VScrollBar bar(screen, 1, 1, 19, 100, 19, c.position);
      EXPECT_EQ(bar.handle_key(key), c.answer) << std::hex << c.key;
      EXPECT_EQ(bar.position(), c.expected) << std::hex << c.key;
    } else {
      HScrollBar bar(screen, 1, 1, 74, 100, 74, c.position);
      EXPECT_EQ(bar.handle_key(key), c.answer) << std::hex << c.key;
      EXPECT_EQ(bar.position(), c.expected) << std::hex << c.key;
    }
  }
}

TEST_F(ScrollBars, LastPositionWithAShortContentIsZero) {
  VScrollBar bar(screen, 1, 1, 19, 5, 19, 0);
  uint16_t key = KEY_CTRL_PGDN;
  bar.handle_key(key);
  EXPECT_EQ(bar.position(), 0);
}

TEST_F(ScrollBars, NotifiesOnFirstDrawingAndOnEveryMove) {
  // The rows given to activate count from 0 at the bar's first cell: 0 is the up arrow, 1 the
  // first track cell and 18 the down arrow.
  CountingBar bar(screen, 1, 1, 19, 100, 19, 0);
  bar.draw(DRAW_NORMAL);
  EXPECT_EQ(bar.notified, 1);
  bar.draw(DRAW_NORMAL);
  EXPECT_EQ(bar.notified, 1);
  uint16_t down = KEY_DOWN;
  bar.handle_key(down);
  EXPECT_EQ(bar.notified, 2);
  // A click on the thumb moves nothing and tells nothing new.
  bar.activate(0, 1);
  EXPECT_EQ(bar.position(), 1);
  EXPECT_EQ(bar.notified, 2);
  // A click on the last arrow steps on.
  bar.activate(0, 18);
  EXPECT_EQ(bar.position(), 2);
  EXPECT_EQ(bar.notified, 3);
}

TEST_F(ScrollBars, DraggingFollowsThePointer) {
  VScrollBar bar(screen, 1, 1, 19, 101, 19, 0);
  bar.draw(DRAW_NORMAL);
  bar.mouse_press();
  bar.mouse_move(0, 2);   // still on the thumb: the drag starts
  EXPECT_EQ(bar.position(), 0);
  // The pointer's cell is scaled to the positions 0 to 82, so cell 8 gives 8 * 82 / 16 = 41. Rows
  // outside the track are held to its ends.
  bar.mouse_move(0, 9);   // track cell 8 of 16
  EXPECT_EQ(bar.position(), 41);
  bar.mouse_move(0, 40);  // far below: the last position
  EXPECT_EQ(bar.position(), 82);
  bar.mouse_move(0, -5);  // far above: the first
  EXPECT_EQ(bar.position(), 0);
  // During a drag the release counts as one last drag step. Taken as a click on the track, it
  // would only page from 0 to 19.
  bar.activate(0, 17);    // released at the track's last cell
  EXPECT_EQ(bar.position(), 82);
  // After the release the bar is idle again: a move changes nothing.
  bar.mouse_move(0, 3);
  EXPECT_EQ(bar.position(), 82);
}

}  // namespace
}  // namespace dosinst
