// When the headless front end hands over key-script entries: keys when the
// keyboard is read empty or polled empty twice in a row, mouse states at
// the second mouse read since the previous delivery, snapshots in order,
// and the end of the script while the program waits.
#include <gtest/gtest.h>

#include <sstream>

#include "frontend/headless.h"
#include "platform/machine.h"
#include "platform/program_exit.h"

namespace dosinst {
namespace {

KeyScript script(const std::string& text) {
  KeyScript ks;
  std::string error;
  EXPECT_TRUE(parse_key_script(text, ks, error)) << error;
  return ks;
}

MachineConfig with_mouse() {
  MachineConfig c;
  c.mouse_present = true;
  return c;
}

struct Rig {
  explicit Rig(const std::string& keys, MachineConfig config = with_mouse())
      : m(config), front(script(keys), &snaps, false, out, err) {
    m.set_front_end(&front);
  }
  ~Rig() { m.set_front_end(nullptr); }
  Machine m;
  std::ostringstream snaps, out, err;
  HeadlessFrontEnd front;
};

TEST(HeadlessDelivery, ReadingTheEmptyKeyboardTakesTheNextKey) {
  Rig r("\"ab\" Enter");
  EXPECT_EQ(r.m.read_key() & 0xFF, 'a');
  EXPECT_EQ(r.m.keys_buffered(), 0u);  // one entry at a time, nothing typed ahead
  EXPECT_EQ(r.m.read_key() & 0xFF, 'b');
  EXPECT_EQ(r.m.read_key(), 0x1C0D);
  EXPECT_THROW(r.m.read_key(), KeysExhausted);
}

TEST(HeadlessDelivery, APollFindsAKeyOnlyTheSecondTimeInARow) {
  Rig r("Esc Tab");
  EXPECT_FALSE(r.m.peek_key().has_value());  // a single empty poll, e.g. discarding typed-ahead keys
  EXPECT_EQ(r.front.entries_left(), 2u);
  EXPECT_EQ(r.m.peek_key(), std::optional<uint16_t>(0x011B));
  EXPECT_EQ(r.m.read_key(), 0x011B);
  EXPECT_FALSE(r.m.peek_key().has_value());
  EXPECT_EQ(r.m.peek_key(), std::optional<uint16_t>(0x0F09));
  EXPECT_EQ(r.m.read_key(), 0x0F09);
  EXPECT_FALSE(r.m.peek_key().has_value());
  EXPECT_THROW(r.m.peek_key(), KeysExhausted);
}

TEST(HeadlessDelivery, MouseEntriesComeAtTheSecondReadSinceTheLastDelivery) {
  Rig r("press 3 2 move 10 5 release");
  EXPECT_EQ(r.m.mouse_status().buttons, 0);  // first read: nothing yet
  MouseState s = r.m.mouse_status();           // second read: press
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(s.x, 16);
  EXPECT_EQ(s.y, 8);
  s = r.m.mouse_status();
  EXPECT_EQ(s.x, 16);  // move not yet
  s = r.m.mouse_status();
  EXPECT_EQ(s.x, 72);
  EXPECT_EQ(s.y, 32);
  EXPECT_EQ(s.buttons, 1);  // a move keeps the button
  r.m.mouse_status();
  s = r.m.mouse_status();
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.x, 72);  // release keeps the place
  r.m.mouse_status();
  EXPECT_THROW(r.m.mouse_status(), KeysExhausted);
}

TEST(HeadlessDelivery, KeyPollsDoNotTakeMouseEntriesAndMouseReadsDoNotTakeKeys) {
  Rig r("click 5 5 Enter");
  EXPECT_FALSE(r.m.peek_key().has_value());
  EXPECT_FALSE(r.m.peek_key().has_value());  // a mouse entry is next: polls leave it
  EXPECT_EQ(r.front.entries_left(), 3u);
  r.m.mouse_status();
  EXPECT_EQ(r.m.mouse_status().buttons, 1);  // the click's press
  r.m.mouse_status();
  EXPECT_EQ(r.m.mouse_status().buttons, 0);  // its release at the next delivery
  r.m.mouse_status();
  r.m.mouse_status();  // a key is next: mouse reads leave it
  EXPECT_EQ(r.front.entries_left(), 1u);
  r.m.peek_key();
  EXPECT_EQ(r.m.peek_key(), std::optional<uint16_t>(0x1C0D));
}

TEST(HeadlessDelivery, AKeyAfterAMouseStateNeedsTwoFreshReadsBeforeTheNextMouseState) {
  Rig r("press 1 1 Enter release");
  r.m.mouse_status();
  r.m.mouse_status();  // press delivered
  r.m.peek_key();
  r.m.peek_key();  // Enter delivered and waiting
  r.m.mouse_status();
  r.m.mouse_status();  // the program has not read Enter yet: no delivery
  EXPECT_EQ(r.m.mouse_status().buttons, 1);
  EXPECT_EQ(r.m.read_key(), 0x1C0D);
  r.m.mouse_status();
  EXPECT_EQ(r.m.mouse_status().buttons, 0);
}

TEST(HeadlessDelivery, ABlockingReadTakesSnapshotsAndMouseStatesOnTheWayToAKey) {
  Rig r("snap press 2 2 snap \"x\"");
  EXPECT_EQ(r.m.read_key() & 0xFF, 'x');
  EXPECT_EQ(r.m.mouse_status().buttons, 1);
  const std::string snaps = r.snaps.str();
  size_t form_feeds = 0;
  for (char c : snaps) form_feeds += c == '\f';
  EXPECT_EQ(form_feeds, 2u);
}

TEST(HeadlessDelivery, SnapIsDeliveredLikeAKeyAtTheSecondEmptyPoll) {
  Rig r("snap");
  r.m.peek_key();
  EXPECT_TRUE(r.snaps.str().empty());
  r.m.peek_key();
  EXPECT_NE(r.snaps.str().find('\f'), std::string::npos);
}

TEST(HeadlessDelivery, AMouseEntryIsNotStuckBehindAKeyboardOnlyLoop) {
  Rig r("move 4 4");
  for (unsigned i = 0; i < HeadlessFrontEnd::STUCK_MOUSE_POLLS && r.front.entries_left() > 0; ++i) r.m.peek_key();
  EXPECT_EQ(r.front.entries_left(), 0u);
}

TEST(HeadlessDelivery, UnchangedTicksAdvanceTheVirtualClock) {
  Rig r("");
  const uint32_t before = r.m.peek_ticks();
  const uint32_t first = r.m.read_ticks();
  const uint32_t second = r.m.read_ticks();  // the same count would be read: the clock moves instead
  EXPECT_GT(second, first);
  EXPECT_LE(second - before, 2u);
}

TEST(HeadlessDelivery, ConsoleTextStopsAtTheFirstWait) {
  Rig r("Enter");
  for (char c : std::string("Aufruf \x84\n")) r.front.console_text(r.m, static_cast<uint8_t>(c));
  r.m.read_key();
  r.front.console_text(r.m, 'X');
  r.front.finish(r.m);
  EXPECT_EQ(r.out.str(), "Aufruf \xC3\xA4\n");
}

TEST(HeadlessDelivery, FatalErrorLineGoesToStandardError) {
  Rig r("");
  r.front.fatal_error(r.m, "Zeile 3: RUNTIME: Gr\x94\xE1" "e\nzweite");
  EXPECT_EQ(r.err.str(), "dosinst: Zeile 3: RUNTIME: Gr\xC3\xB6\xC3\x9F" "e zweite\n");
}

}  // namespace
}  // namespace dosinst

namespace dosinst {
namespace {

TEST(HeadlessDelivery, EmptyPollsInARowRestartAfterAMouseDelivery) {
  Rig r("press 1 1 Enter");
  r.m.peek_key();
  r.m.peek_key();  // the press is next: left for the mouse
  r.m.mouse_status();
  EXPECT_EQ(r.m.mouse_status().buttons, 1);
  EXPECT_FALSE(r.m.peek_key().has_value());  // the first poll since the press
  EXPECT_EQ(r.m.peek_key(), std::optional<uint16_t>(0x1C0D));
}

}  // namespace
}  // namespace dosinst
