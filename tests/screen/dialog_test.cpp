/*
 * Runs dialogs with scripted keys and mouse states and checks the result, the focus and the
 * colours on the screen. A rig opens a window, items are added to its level, the front end is
 * given a queue of events and probes, and run_dialog then works through them in order, so the
 * script is complete before the run starts. Probes look at the screen between two events, while
 * the dialog is still running. The level tests at the end use no script and watch items come and
 * go with their windows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scripted_front_end.h"

namespace dosinst::test {
namespace {

// Scan code high, ASCII code low. Items get just the ASCII code where there is one: Tab, 0x0F09,
// arrives as 9, while Shift-Tab, 0x0F00, arrives as the whole word, 3840.
constexpr uint16_t W_RIGHT = 0x4D00, W_LEFT = 0x4B00, W_UP = 0x4800, W_DOWN = 0x5000,
                   W_TAB = 0x0F09, W_SHIFT_TAB = 0x0F00, W_ENTER = 0x1C0D, W_SPACE = 0x3920,
                   W_ESC = 0x011B;

uint16_t letter(char c) { return static_cast<uint8_t>(c); }

// An item that logs what the loop asks of it and answers as configured.
class RecordingItem : public DialogItem {
 public:
  // log is held by reference and shared between items, so it must outlive them and shows the order
  // in which they were asked.
  RecordingItem(Screen& s, std::string name, std::vector<std::string>& log, bool focusable,
                int answer_result)
      : DialogItem(s, 30, 1, 32, 1), name_(std::move(name)), log_(log), focusable_(focusable),
        result_(answer_result) {}
  void draw(int mode) override { modes.push_back(mode); }
  int result() override { return result_; }
  bool can_focus() override { return focusable_; }
  // Logs the key before on_key can change it. A return of 0 passes the key on to the next item;
  // KEY_HANDLED and KEY_CONSUMED stop that without ending the dialog, and another value, such as
  // the 5 used below, ends it as the result.
  int handle_key(uint16_t& key) override {
    log_.push_back(name_ + ":" + std::to_string(key));
    if (on_key) return on_key(key);
    return 0;
  }
  std::function<int(uint16_t&)> on_key;
  std::vector<int> modes;

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool focusable_;
  int result_;
};

// A dialog window at column 10, row 5 (drawing area from there), 40 x 10.
struct DialogRig : ScreenRig {
  explicit DialogRig(bool mouse = false) : ScreenRig(mouse) {
    screen.open_window(10, 5, 40, 10, 0x70);
  }
  // Positions are relative to the window and start at 1: x = 2 in the window at column 10 is
  // column 10 + 2 - 1 = 11, and y = 2 is row 6. The level owns the button; the returned pointer is
  // good until the window closes.
  PushButton* button(int x, int y, const char* text, uint16_t key, int result) {
    return levels.add(std::make_unique<PushButton>(screen, x, y, 6, text, key, 0x70, result));
  }
  int run() { return run_dialog(levels, screen, input); }
};

TEST(DialogFocus, ArrowsAndTabsStepBetweenTwoButtons) {
  struct Case {
    std::vector<uint16_t> keys;
    int chosen;
  };
  // Without keys the result is 1, as the first focusable item starts with the focus. With two
  // buttons, one step back wraps to the second.
  const Case cases[] = {
      {{}, 1},
      {{W_RIGHT}, 2},
      {{W_DOWN}, 2},
      {{W_TAB}, 2},
      {{W_RIGHT, W_RIGHT}, 1},  // wraps back to the first
      {{W_TAB, W_TAB}, 1},
      {{W_LEFT}, 2},
      {{W_UP}, 2},
      {{W_SHIFT_TAB}, 2},
      {{W_UP, W_UP}, 1},
      {{W_RIGHT, W_LEFT}, 1},
  };
  for (const Case& c : cases) {
    for (uint16_t activate : {W_ENTER, W_SPACE}) {
      DialogRig rig;
      PushButton* b1 = rig.button(2, 2, " ~A~ ", 'a', 1);
      PushButton* b2 = rig.button(12, 2, " ~B~ ", 'b', 2);
      for (uint16_t k : c.keys) rig.front.key(k);
      // The focused button shows the focus colours before it is chosen.
      PushButton* expected = c.chosen == 1 ? b1 : b2;
      // Runs after the focus keys and before the activating key. expected is captured by value and
      // the rest by reference, so run has to be called within this scope.
      rig.front.probe([&, expected] {
        const int column = expected == b1 ? 11 : 21;
        EXPECT_EQ(rig.attr(column, 6), rig.screen.colour_of(11));
        EXPECT_EQ(rig.attr(column + 2, 6), rig.screen.colour_of(12));
        EXPECT_EQ(rig.attr(expected == b1 ? 21 : 11, 6), rig.screen.colour_of(9));
      });
      rig.front.key(activate);
      EXPECT_EQ(rig.run(), c.chosen);
      EXPECT_TRUE(rig.front.done());
      EXPECT_EQ(expected->focused, true);
    }
  }
}

TEST(DialogKeys, ButtonKeyCodesAreCompareExactly) {
  DialogRig rig;
  rig.button(2, 2, " ~w~ ", 'w', 1);
  rig.button(12, 2, " ~x~ ", 'x', 2);
  rig.front.key(0x1157);  // "W" is not "w"
  rig.front.key(0x2D78);  // "x" chooses the second, without focus
  EXPECT_EQ(rig.run(), 2);
}

TEST(DialogKeys, EscWithoutCloseBoxDoesNothing) {
  DialogRig rig;
  rig.button(2, 2, " OK ", 0, 1);
  rig.front.key(W_ESC);
  rig.front.key(W_ENTER);
  EXPECT_EQ(rig.run(), 1);
}

TEST(DialogKeys, DisabledButtonIsSkippedIgnoredAndGrey) {
  DialogRig rig;
  rig.button(2, 2, " ~A~ ", 'a', 1);
  PushButton* b2 = rig.button(10, 2, " ~B~ ", 'b', 2);
  rig.button(18, 2, " ~C~ ", 'c', 3);
  b2->disable();
  // disable repaints at once, since the colours are checked before the dialog runs. x = 10 puts
  // the face at column 19 and its letter at column 21.
  EXPECT_EQ(rig.attr(19, 6), rig.screen.colour_of(8));
  EXPECT_EQ(rig.attr(21, 6), rig.screen.colour_of(8));  // no highlighted letter
  rig.front.key(letter('b'));
  rig.front.key(W_TAB);  // from the first straight to the third
  rig.front.key(W_ENTER);
  EXPECT_EQ(rig.run(), 3);
  EXPECT_FALSE(b2->focused);
  b2->enable();
  EXPECT_EQ(rig.attr(19, 6), rig.screen.colour_of(9));
}

TEST(DialogKeys, WithoutFocusableItemsKeysGoToEveryItem) {
  DialogRig rig;
  std::vector<std::string> log;
  auto* r1 = rig.levels.add(std::make_unique<RecordingItem>(rig.screen, "r1", log, false, 0));
  rig.levels.add(std::make_unique<CloseBox>(rig.screen));
  rig.levels.add(std::make_unique<RecordingItem>(rig.screen, "r2", log, false, 0));
  for (uint16_t k : {W_TAB, W_SHIFT_TAB, W_ENTER, W_SPACE, letter('x'), W_ESC}) rig.front.key(k);
  EXPECT_EQ(rig.run(), -1);
  // The close box ends the dialog at Esc, so r2 is not asked for it.
  const std::vector<std::string> expected = {"r1:9",  "r2:9",  "r1:3840", "r2:3840", "r1:13",
                                             "r2:13", "r1:32", "r2:32",   "r1:120",  "r2:120",
                                             "r1:27"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(r1->modes, (std::vector<int>{DRAW_NORMAL}));  // never focused, never pressed
}

TEST(DialogKeys, RoutingOrderAndHandledOrConsumedKeys) {
  DialogRig rig;
  std::vector<std::string> log;
  auto* r1 = rig.levels.add(std::make_unique<RecordingItem>(rig.screen, "r1", log, true, 11));
  auto* r2 = rig.levels.add(std::make_unique<RecordingItem>(rig.screen, "r2", log, false, 22));
  auto* r3 = rig.levels.add(std::make_unique<RecordingItem>(rig.screen, "r3", log, true, 33));
  // r2 turns "q" into Tab: the loop then moves the focus as for Tab.
  r2->on_key = [](uint16_t& k) {
    if (k != 'q') return 0;
    k = KEY_TAB;
    return KEY_HANDLED;
  };
  // r3, once focused, uses up Shift-Tab.
  r3->on_key = [](uint16_t& k) { return k == KEY_SHIFT_TAB ? KEY_CONSUMED : 0; };
  // "q" reaches the focused r1, then r2, which turns it into Tab; the focus passes over r2 and
  // lands on r3. Shift-Tab is used up by r3, so the focus stays. Enter is declined by r3, r1 and
  // r2 in that order, so the loop presses the focused r3 and returns 33.
  rig.front.key(letter('q'));
  rig.front.key(W_SHIFT_TAB);
  rig.front.key(W_ENTER);
  EXPECT_EQ(rig.run(), 33);
  const std::vector<std::string> expected = {"r1:113", "r2:113", "r3:3840", "r3:13", "r1:13", "r2:13"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(r3->focused);
  EXPECT_FALSE(r1->focused);
  // Enter on the focused item: pressed, then normal again.
  ASSERT_GE(r3->modes.size(), 2u);
  EXPECT_EQ(r3->modes[r3->modes.size() - 2], DRAW_PRESSED);
  EXPECT_EQ(r3->modes.back(), DRAW_NORMAL);
}

TEST(DialogMouse, PressMoveReleaseOnAButton) {
  DialogRig rig(true);
  PushButton* b1 = rig.button(2, 2, " ~A~ ", 'a', 1);  // face at columns 11..16 of row 6
  PushButton* b2 = rig.button(12, 2, " ~B~ ", 'b', 2);  // face at columns 21..26
  const uint8_t face_focused = rig.screen.colour_of(11);
  // Queues a probe; the check itself happens later, at this place in the script. When pressed, the
  // face sits one column to the right, so column 11 shows a blank, 0x20, in the window's colour
  // 0x70.
  auto expect_pressed = [&](bool pressed, const char* when) {
    rig.front.probe([&, pressed, when] {
      if (pressed) {
        EXPECT_EQ(rig.cell(11, 6), 0x7020) << when;  // the face moved right
        EXPECT_EQ(rig.attr(12, 6), face_focused) << when;
        EXPECT_EQ(rig.ch(12, 7), ' ') << when;  // its shadow is gone
      } else {
        EXPECT_EQ(rig.attr(11, 6), face_focused) << when;
        EXPECT_EQ(rig.ch(12, 7), 0xDF) << when;
      }
    });
  };
  rig.front.mouse(30, 12, false);
  rig.front.mouse(12, 6, true);
  expect_pressed(true, "pressed on the face");
  // While the button is held, the face follows the pointer off and back on. Letting go outside
  // chooses nothing, so the dialog runs on to the click on b2.
  rig.front.mouse(30, 12, true);
  expect_pressed(false, "moved off");
  rig.front.mouse(13, 7, true);
  expect_pressed(true, "moved back onto the shadow row");
  rig.front.mouse(30, 12, false);
  expect_pressed(false, "released off the button");
  rig.front.mouse(22, 6, true);
  rig.front.mouse(22, 6, false);
  EXPECT_EQ(rig.run(), 2);
  EXPECT_TRUE(rig.front.done());
  EXPECT_TRUE(b2->focused);
  EXPECT_FALSE(b1->focused);
}

TEST(DialogMouse, CursorIsTheCellWithSwappedColours) {
  DialogRig rig(true);
  rig.button(2, 2, " OK ", 0, 1);
  rig.front.mouse(30, 12, false);
  rig.front.probe([&] {
    // The cursor swaps the two halves of the attribute, 0x70 to 0x07; when it moves on, the old
    // cell gets its colours back.
    EXPECT_EQ(rig.attr(30, 12), 0x07);
    EXPECT_EQ(rig.attr(31, 12), 0x70);
  });
  rig.front.mouse(31, 12, false);
  rig.front.probe([&] {
    EXPECT_EQ(rig.attr(30, 12), 0x70);
    EXPECT_EQ(rig.attr(31, 12), 0x07);
  });
  rig.front.key(W_ENTER);
  EXPECT_EQ(rig.run(), 1);
  EXPECT_EQ(rig.attr(31, 12), 0x70);  // erased when the dialog ends
  EXPECT_EQ(rig.attr(30, 12), 0x70);
}

TEST(DialogMouse, KeyIsNotReadWhileTheButtonIsHeld) {
  DialogRig rig(true);
  std::vector<std::string> log;
  rig.button(2, 2, " OK ", 0, 1);
  auto* r = rig.levels.add(std::make_unique<RecordingItem>(rig.screen, "r", log, false, 0));
  // Starts at a value other than 0, so the check at the end also shows that the handler ran.
  uint16_t buttons_at_key = 0xFFFF;
  r->on_key = [&](uint16_t&) {
    buttons_at_key = rig.front.buttons();
    return 5;
  };
  rig.front.mouse(30, 12, true);  // held on no item
  // The key is queued while the button is down, but reaches r only after the release that follows
  // it in the script.
  rig.front.key(letter('k'));
  rig.front.mouse(30, 12, false);
  EXPECT_EQ(rig.run(), 5);
  EXPECT_EQ(buttons_at_key, 0);
}

TEST(DialogMouse, ClickOnTheCloseBoxEndsWithMinusOne) {
  DialogRig rig(true);
  rig.screen.draw_frame(1, 0x70);  // drawing area from column 11, row 6
  rig.levels.add(std::make_unique<CloseBox>(rig.screen));
  EXPECT_EQ(rig.text(11, 5, 3), "[\xFE]");
  EXPECT_EQ(rig.attr(12, 5), rig.screen.colour_of(19));
  rig.front.mouse(13, 5, true);
  rig.front.mouse(13, 5, false);
  EXPECT_EQ(rig.run(), -1);
}

TEST(DialogLevels, CoveringWindowShowsTheDialogInactive) {
  DialogRig rig;
  rig.button(2, 2, " ~A~ ", 'a', 1);
  EXPECT_EQ(rig.attr(11, 6), rig.screen.colour_of(9));
  EXPECT_EQ(rig.attr(13, 6), rig.screen.colour_of(10));
  EXPECT_EQ(rig.levels.current_level(), 1);
  // open_window raises the level by itself, and the button below is repainted in colour 8, face
  // and letter alike; closing brings back 9 and 10.
  rig.screen.open_window(40, 15, 10, 5, 0x1F);
  EXPECT_EQ(rig.levels.current_level(), 2);
  EXPECT_EQ(rig.attr(11, 6), rig.screen.colour_of(8));
  EXPECT_EQ(rig.attr(13, 6), rig.screen.colour_of(8));
  rig.screen.close_window();
  EXPECT_EQ(rig.levels.current_level(), 1);
  EXPECT_EQ(rig.attr(11, 6), rig.screen.colour_of(9));
  EXPECT_EQ(rig.attr(13, 6), rig.screen.colour_of(10));
  rig.screen.close_window();
  EXPECT_EQ(rig.levels.current_level(), 0);
  EXPECT_TRUE(rig.levels.items().empty());
}

// Counts live instances so that destruction by the levels can be seen.
struct Counted : DialogItem {
  Counted(Screen& s, int& live) : DialogItem(s, 1, 1, 1, 1), live_(live) { ++live_; }
  ~Counted() override { --live_; }
  void draw(int) override {}
  int& live_;
};

TEST(DialogLevels, ItemsLiveUntilTheirWindowClosesOrAreDestroyed) {
  ScreenRig rig;
  int live = 0;
  rig.screen.open_window(1, 1, 10, 5, 0x07);
  DialogItem* a = rig.levels.add(std::make_unique<Counted>(rig.screen, live));
  rig.levels.add(std::make_unique<Counted>(rig.screen, live));
  DialogItem* c = rig.levels.add(std::make_unique<Counted>(rig.screen, live));
  EXPECT_EQ(live, 3);
  rig.levels.destroy_item(a);
  EXPECT_EQ(live, 2);
  EXPECT_EQ(rig.levels.items().size(), 2u);
  EXPECT_EQ(rig.levels.items().back().get(), c);
  rig.screen.open_window(5, 5, 10, 5, 0x07);
  rig.levels.add(std::make_unique<Counted>(rig.screen, live));
  EXPECT_EQ(live, 3);
  // Destroys the one item of the upper window and leaves the two below: 3 goes to 2.
  rig.screen.close_window();
  EXPECT_EQ(live, 2);
  rig.screen.close_window();
  EXPECT_EQ(live, 0);
}

TEST(DialogLevels, PushesBeyondTenLevelsAreAbsorbed) {
  ItemLevels levels;
  // Three of the 13 pushes go past the top level and are counted without raising it. Three pops
  // take these back, and the fourth is the first to leave the top.
  for (int i = 0; i < 13; ++i) levels.push_item_level();
  EXPECT_EQ(levels.current_level(), MAX_ITEM_LEVELS - 1);
  for (int i = 0; i < 3; ++i) levels.pop_item_level();
  EXPECT_EQ(levels.current_level(), MAX_ITEM_LEVELS - 1);
  levels.pop_item_level();
  EXPECT_EQ(levels.current_level(), MAX_ITEM_LEVELS - 2);
}

}  // namespace
}  // namespace dosinst::test
