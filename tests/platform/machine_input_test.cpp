/*
 * Checks the machine's keyboard, mouse, timer and speaker from the side of the running program,
 * through calls and port writes. RecordingFrontEnd is attached with set_front_end; the machine
 * calls into it when a read finds nothing new, and it answers by pushing a key or moving the clock
 * on the same machine. Its counters then show when the machine asked. Tests without a front end
 * check what the machine does alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/program_exit.h"

namespace dosinst {
namespace {

// Records what the machine asks of its front end; can deliver keys.
struct RecordingFrontEnd : FrontEnd {
  std::vector<uint16_t> keys_to_type;
  std::vector<unsigned> poll_streaks;
  std::vector<unsigned> mouse_reads;
  std::vector<Tone> tones;
  unsigned wait_calls = 0, tick_calls = 0;
  unsigned deliver_on_streak = 0;  // type the next key when a poll streak reaches this

  void wait_key(Machine& m) override {
    ++wait_calls;
    if (keys_to_type.empty()) throw KeysExhausted{};
    m.push_key(keys_to_type.front());
    keys_to_type.erase(keys_to_type.begin());
  }
  void key_poll_empty(Machine& m, unsigned streak) override {
    poll_streaks.push_back(streak);
    // Equality, not "at least": a streak brings one key at most, and 0 switches delivery off. The
    // pushed key is returned by the same poll that came up empty.
    if (deliver_on_streak && streak == deliver_on_streak && !keys_to_type.empty()) {
      m.push_key(keys_to_type.front());
      keys_to_type.erase(keys_to_type.begin());
    }
  }
  void mouse_read(Machine&, unsigned reads) override { mouse_reads.push_back(reads); }
  void tick_unchanged(Machine& m) override {
    ++tick_calls;
    m.advance_ticks(1);
  }
  void tone_changed(Machine&, const Tone& t) override { tones.push_back(t); }
};

TEST(Keyboard, ReadTakesWordsInOrderAndAsksTheFrontEndWhenEmpty) {
  Machine m;
  RecordingFrontEnd fe;
  m.set_front_end(&fe);
  // The high byte is the scan code, the low byte the ASCII code: 0x1E61 is "a", 0x4800 the up
  // arrow, which has no ASCII code.
  m.push_key(0x1E61);
  m.push_key(0x4800);
  EXPECT_EQ(m.peek_key(), std::optional<uint16_t>(0x1E61));
  EXPECT_EQ(m.read_key(), 0x1E61);
  EXPECT_EQ(m.read_key(), 0x4800);
  EXPECT_EQ(fe.wait_calls, 0u);
  fe.keys_to_type = {0x1C0D};
  EXPECT_EQ(m.read_key(), 0x1C0D);
  EXPECT_EQ(fe.wait_calls, 1u);
  EXPECT_THROW(m.read_key(), KeysExhausted);
}

TEST(Keyboard, WithoutAFrontEndWaitingForAKeyEndsTheRun) {
  Machine m;
  EXPECT_THROW(m.read_key(), KeysExhausted);
  EXPECT_FALSE(m.peek_key().has_value());  // a single look is no waiting
  // Two empty looks in a row count as waiting, and with no front end no key could come.
  EXPECT_THROW(m.peek_key(), KeysExhausted);
  Machine typed;
  typed.push_key(0x0041);
  EXPECT_EQ(typed.peek_key(), std::optional<uint16_t>(0x0041));
  EXPECT_EQ(typed.peek_key(), std::optional<uint16_t>(0x0041));
  EXPECT_EQ(typed.read_key(), 0x0041);
  EXPECT_FALSE(typed.peek_key().has_value());
}

TEST(Keyboard, BufferHoldsFifteenWords) {
  Machine m;
  // Keys 16 to 20 are dropped and the oldest 15 kept, as in the BIOS ring buffer, where one of 16
  // slots stays free to tell full from empty.
  for (uint16_t i = 1; i <= 20; ++i) m.push_key(i);
  EXPECT_EQ(m.keys_buffered(), 15u);
  for (uint16_t i = 1; i <= 15; ++i) EXPECT_EQ(m.read_key(), i);
}

TEST(Keyboard, EmptyPollsAreCountedInARow) {
  Machine m;
  RecordingFrontEnd fe;
  m.set_front_end(&fe);
  fe.keys_to_type = {0x0041, 0x0042};
  fe.deliver_on_streak = 2;  // as the key script does: second empty poll in a row
  EXPECT_FALSE(m.peek_key().has_value());
  EXPECT_EQ(m.peek_key(), std::optional<uint16_t>(0x0041));
  EXPECT_EQ(m.read_key(), 0x0041);
  EXPECT_FALSE(m.peek_key().has_value());  // a found key restarted the count
  EXPECT_EQ(m.peek_key(), std::optional<uint16_t>(0x0042));
  EXPECT_EQ(fe.poll_streaks, (std::vector<unsigned>{1, 2, 1, 2}));
  // A waiting key is no empty poll; the streak begins again after it.
  EXPECT_EQ(m.peek_key(), std::optional<uint16_t>(0x0042));
  m.read_key();
  m.peek_key();
  EXPECT_EQ(fe.poll_streaks.back(), 1u);
}

TEST(Mouse, AbsentUnlessConfigured) {
  Machine m;
  RecordingFrontEnd fe;
  m.set_front_end(&fe);
  EXPECT_FALSE(m.mouse_reset());
  m.set_mouse({80, 16, 1});
  EXPECT_EQ(m.mouse_status().buttons, 0);
  EXPECT_TRUE(fe.mouse_reads.empty());
}

TEST(Mouse, ReadsAreCountedSinceTheLastDelivery) {
  MachineConfig config;
  config.mouse_present = true;
  Machine m(config);
  RecordingFrontEnd fe;
  m.set_front_end(&fe);
  EXPECT_TRUE(m.mouse_reset());
  // Hiding the pointer is not a read and leaves the count alone; set_mouse restarts it, hence 1,
  // 2, 1.
  m.mouse_hide();
  m.mouse_status();
  m.mouse_status();
  m.set_mouse({8 * 10, 8 * 3, 1});
  MouseState s = m.mouse_status();
  EXPECT_EQ(s.x, 80);
  EXPECT_EQ(s.y, 24);
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(fe.mouse_reads, (std::vector<unsigned>{1, 2, 1}));
}

TEST(Timer, VirtualClockMovesOnlyWhenAPollFindsNoChange) {
  Machine m;
  RecordingFrontEnd fe;
  m.set_front_end(&fe);
  uint32_t first = m.read_ticks();
  EXPECT_EQ(fe.tick_calls, 0u);
  // This read finds the same count as the first one, so tick_unchanged runs and moves the clock by
  // one.
  uint32_t second = m.read_ticks();
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(fe.tick_calls, 1u);
  m.advance_ticks(18);
  EXPECT_EQ(m.read_ticks(), first + 19);  // changed: no wait
  EXPECT_EQ(fe.tick_calls, 1u);
  EXPECT_EQ(m.memory.read32(BDA_SEGMENT, bda::TICKS), first + 19);
}

TEST(Timer, WithoutAFrontEndTheVirtualClockStillMoves) {
  Machine m;
  uint32_t a = m.read_ticks();
  EXPECT_EQ(m.read_ticks(), a + 1);
  EXPECT_EQ(m.read_ticks(), a + 2);
}

struct RollCase {
  uint32_t start;
  uint32_t advance;
  uint32_t expected;
  bool midnight;
};

TEST(Timer, CountRestartsAtMidnightAndSetsTheFlag) {
  // A day has 0x1800B0 ticks, numbered up to 0x1800AF. 0x1800AF + 3 runs two past the restart and
  // gives 2; 0x1800A0 + 15 stops at the last count of the day.
  const RollCase cases[] = {
      {0x1800AF, 1, 0, true},
      {0x1800AF, 3, 2, true},
      {0x1800A0, 15, 0x1800AF, false},
      {0, Machine::TICKS_PER_DAY, 0, true},
  };
  for (const auto& c : cases) {
    Machine m;
    m.memory.write32(BDA_SEGMENT, bda::TICKS, c.start);
    m.advance_ticks(c.advance);
    bool midnight = false;
    EXPECT_EQ(m.read_ticks(midnight), c.expected) << c.start << "+" << c.advance;
    EXPECT_EQ(midnight, c.midnight) << c.start << "+" << c.advance;
    // A changed count keeps the next read from moving the clock by itself.
    m.memory.write32(BDA_SEGMENT, bda::TICKS, 100);
    m.read_ticks(midnight);
    EXPECT_FALSE(midnight) << "the flag is cleared by the read that reports it";
  }
}

TEST(Timer, RealClockFollowsTheHostTimeOfDay) {
  MachineConfig config;
  config.virtual_clock = false;
  Machine m(config);
  uint32_t a = m.read_ticks();
  EXPECT_LT(a, Machine::TICKS_PER_DAY);
  uint32_t b = m.read_ticks();  // the same count makes the read wait for the next tick
  // Inequality rather than b > a, since the count restarts if midnight falls between the reads.
  EXPECT_NE(a, b);
}

TEST(Speaker, TonesFromTimerChannelTwoAndPort61) {
  Machine m;
  RecordingFrontEnd fe;
  m.set_front_end(&fe);
  m.advance_ticks(100);
  // 0xB6 selects channel 2, low byte then high byte, square wave, so port 0x42 takes 0xA9 before
  // 0x04.
  m.out(0x43, 0xB6);
  m.out(0x42, 0xA9);  // 1193180 / 0x04A9 = 1000 Hz
  m.out(0x42, 0x04);
  // Bit 0 gates the timer and bit 1 lets it through to the speaker; the other bits of the port are
  // read first and kept.
  m.out(0x61, static_cast<uint8_t>(m.in(0x61) | 3));
  m.advance_ticks(9);
  m.out(0x61, static_cast<uint8_t>(m.in(0x61) & ~3));
  ASSERT_EQ(m.tones().size(), 1u);
  EXPECT_EQ(m.tones()[0].frequency, 1000u);
  EXPECT_EQ(m.tones()[0].start, 100u);
  EXPECT_EQ(m.tones()[0].end, 109u);
  ASSERT_EQ(fe.tones.size(), 2u);  // started, then ended
  EXPECT_EQ(fe.tones[0].end, 0u);
  EXPECT_EQ(fe.tones[1].end, 109u);
  m.out(0x61, 0x01);  // gate alone makes no sound
  EXPECT_EQ(m.tones().size(), 1u);
}

TEST(Speaker, NewFrequencyWhileSoundingStartsANewTone) {
  Machine m;
  m.out(0x43, 0xB6);
  m.out(0x42, 0x00);
  m.out(0x42, 0x10);
  m.out(0x61, 3);
  m.advance_ticks(2);
  // Reloading the timer while both port bits are set ends the first tone at tick 2 and starts the
  // second there: 1193180 / 0x1000 = 291 Hz, then 1193180 / 0x0800 = 582 Hz.
  m.out(0x43, 0xB6);
  m.out(0x42, 0x00);
  m.out(0x42, 0x08);
  m.advance_ticks(2);
  m.out(0x61, 0);
  ASSERT_EQ(m.tones().size(), 2u);
  EXPECT_EQ(m.tones()[0].frequency, 1193180u / 0x1000);
  EXPECT_EQ(m.tones()[0].end, 2u);
  EXPECT_EQ(m.tones()[1].frequency, 1193180u / 0x0800);
  EXPECT_EQ(m.tones()[1].start, 2u);
  EXPECT_EQ(m.tones()[1].end, 4u);
}

}  // namespace
}  // namespace dosinst
