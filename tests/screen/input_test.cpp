/*
 * Feeds the Input object of a ScreenRig with raw keystroke words, clock ticks and mouse states,
 * and checks what it reports. Keys pass the F1 and hot-key hooks on their way out of get_key, so
 * the key tests look at both the returned code and the hook calls. The timer tests compare the
 * machine's tick counter before and after wait_ticks, and the mouse test runs with and without a
 * mouse.
 */
#include <gtest/gtest.h>

#include "scripted_front_end.h"

namespace dosinst::test {
namespace {

TEST(InputKeys, KeystrokeWordsBecomeKeyCodes) {
  struct Case {
    uint16_t word, code;
  };
  // A nonzero low byte is the character and becomes the whole result, so 0x1C0D gives 0x000D. With
  // a low byte of zero the word is kept with its scan code, so 0x4800 stays 0x4800.
  const Case cases[] = {
      {0x1E61, 0x0061},  // a
      {0x1E41, 0x0041},  // A
      {0x0F00, 0x0F00},  // Shift-Tab
      {0x4800, 0x4800},  // Up
      {0x1C0D, 0x000D},  // Enter
      {0x0F09, 0x0009},  // Tab
      {0x0084, 0x0084},  // a umlaut typed
      {0x48E0, 0x00E0},  // character byte wins over the scan code
      {0x8400, 0x8400},  // Ctrl-PgUp
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.machine.push_key(c.word);
    EXPECT_EQ(rig.input.get_key(), c.code) << std::hex << c.word;
  }
}

TEST(InputKeys, F1RunsTheHelpHookAndIsNeverReturned) {
  ScreenRig rig;
  int helps = 0;
  rig.input.help_hook = [&] { ++helps; };
  rig.machine.push_key(0x3B00);
  rig.machine.push_key(0x3B00);
  rig.machine.push_key(0x1E61);
  EXPECT_EQ(rig.input.get_key(), 'a');
  EXPECT_EQ(helps, 2);
}

TEST(InputKeys, KeyWaitingServesWaitingF1Keys) {
  ScreenRig rig;
  int helps = 0;
  rig.input.help_hook = [&] { ++helps; };
  rig.machine.push_key(0x3B00);
  // F1 is the sole key queued, so asking runs the hook, uses the key up and reports nothing
  // waiting.
  EXPECT_FALSE(rig.input.key_waiting());
  EXPECT_EQ(helps, 1);
  rig.machine.push_key(0x3B00);
  rig.machine.push_key(0x011B);
  EXPECT_TRUE(rig.input.key_waiting());
  EXPECT_EQ(helps, 2);
  EXPECT_EQ(rig.input.get_key(), KEY_ESC);
  // Without a hook F1 is still taken away.
  rig.input.help_hook = nullptr;
  rig.machine.push_key(0x3B00);
  EXPECT_FALSE(rig.input.key_waiting());
}

TEST(InputKeys, HotKeysAreTakenByTheirHookUnlessItsLabelRuns) {
  ScreenRig rig;
  rig.input.hotkeys[0] = {0x4400, "F10"};
  rig.input.hotkeys[1] = {'w', "Weiter"};
  rig.input.hotkeys[2] = {'w', "Second"};
  rig.input.hotkey_count = 3;
  std::vector<int> calls;
  bool running = false;
  rig.input.hotkey_hook = [&](int index) {
    // Returning false hands the key back to get_key as an ordinary one.
    calls.push_back(index);
    return !running;
  };
  rig.machine.push_key(0x1177);  // w: hook takes it
  rig.machine.push_key(0x4400);  // F10: hook takes it
  rig.machine.push_key(0x1157);  // W: no hot key
  EXPECT_EQ(rig.input.get_key(), 'W');
  // The hook gets the index of the first matching entry, so w reports 1 and not 2; W matches
  // neither because case counts.
  EXPECT_EQ(calls, (std::vector<int>{1, 0}));
  running = true;
  rig.machine.push_key(0x1177);
  EXPECT_EQ(rig.input.get_key(), 'w');  // the label already runs: an ordinary key
  EXPECT_EQ(calls, (std::vector<int>{1, 0, 1}));
  // Entries past the count are not looked at.
  rig.input.hotkey_count = 1;
  running = false;
  rig.machine.push_key(0x1177);
  EXPECT_EQ(rig.input.get_key(), 'w');
  EXPECT_EQ(calls.size(), 3u);
}

TEST(InputTimer, WaitTicksCountsElapsedTicks) {
  struct Case {
    int32_t count;
    uint32_t at_least, at_most;
  };
  const Case cases[] = {{0, 0, 0}, {-5, 0, 0}, {1, 1, 2}, {18, 18, 19}};
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.machine.advance_ticks(1000);
    const uint32_t before = rig.machine.peek_ticks();
    rig.input.wait_ticks(c.count);
    const uint32_t waited = rig.machine.peek_ticks() - before;
    EXPECT_GE(waited, c.at_least) << c.count;
    EXPECT_LE(waited, c.at_most) << c.count;
  }
}

TEST(InputTimer, WaitAcrossMidnightCountsBothSides) {
  ScreenRig rig;
  // The counter restarts at zero at midnight, so a wait of 10 begun 4 ticks earlier ends near tick
  // 6.
  rig.machine.advance_ticks(Input::TICKS_PER_DAY - 4);
  rig.input.wait_ticks(10);
  // Four ticks before midnight, at least six after it; not a whole day.
  EXPECT_GE(rig.machine.peek_ticks(), 6u);
  EXPECT_LE(rig.machine.peek_ticks(), 8u);
}

TEST(InputMouse, PresenceAndButtons) {
  ScreenRig without(false);
  EXPECT_FALSE(without.input.mouse_present());
  EXPECT_EQ(without.input.mouse_buttons(), 0);

  ScreenRig with(true);
  EXPECT_TRUE(with.input.mouse_present());
  with.machine.set_mouse({80, 16, 0x0D});
  // Bit 3 of 0x0D is dropped, which leaves 0x05.
  EXPECT_EQ(with.input.mouse_buttons(), 0x05);
  int x = 0, y = 0;
  with.input.mouse_position(x, y);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 16);
}

}  // namespace
}  // namespace dosinst::test
