// When the headless front end hands over key-script entries: keys when the
// keyboard is read empty, or polled empty twice in a row within one command
// with the drawn page unchanged between the polls; mouse states at the
// second mouse read since the previous delivery; snapshots and expects in
// order; and the end of the script once the program has settled.
#include <gtest/gtest.h>

#include <sstream>

#include "frontend/headless.h"
#include "platform/machine.h"
#include "platform/memory.h"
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
  // The end of the script is the keyboard's to find, once the program has
  // settled; a loop that only reads the mouse ends after as many reads as
  // a stuck mouse wait has polls.
  for (unsigned i = 1; i < HeadlessFrontEnd::STUCK_MOUSE_POLLS; ++i) r.m.mouse_status();
  EXPECT_THROW(r.m.mouse_status(), KeysExhausted);
}

TEST(HeadlessDelivery, AKeyWaitsWhileTheDrawnPageChangesBetweenPolls) {
  Rig r("Esc");
  r.m.peek_key();
  r.m.memory.write8(COLOUR_SEGMENT, 160, 'x');  // drawn between the two polls
  EXPECT_FALSE(r.m.peek_key().has_value());
  r.m.memory.write8(COLOUR_SEGMENT, 161, 0x1F);  // an attribute is drawing too
  EXPECT_FALSE(r.m.peek_key().has_value());
  r.m.memory.write8(COLOUR_SEGMENT, 160, 'x');  // the same contents written again: still settled
  EXPECT_EQ(r.m.peek_key(), std::optional<uint16_t>(0x011B));
}

TEST(HeadlessDelivery, OnlyTheDriversPageCounts) {
  Rig r("Esc");
  r.m.set_drawing_segment(MONO_SEGMENT);
  r.m.peek_key();
  r.m.memory.write8(COLOUR_SEGMENT, 0, 'x');       // not the page the driver draws
  r.m.memory.write8(MONO_SEGMENT, 4000, 'x');      // past the 4000 bytes of page 0
  EXPECT_EQ(r.m.peek_key(), std::optional<uint16_t>(0x011B));
  r.m.read_key();
  r.m.peek_key();
  r.m.memory.write8(MONO_SEGMENT, 3999, 0x70);
  EXPECT_FALSE(r.m.peek_key().has_value());
}

TEST(HeadlessDelivery, APollOfAnEarlierCommandDoesNotCount) {
  Rig r("Esc");
  r.m.peek_key();
  r.m.command_began();
  EXPECT_FALSE(r.m.peek_key().has_value());  // the first of the new command
  EXPECT_EQ(r.m.peek_key(), std::optional<uint16_t>(0x011B));
}

TEST(HeadlessDelivery, ALoopThatRedrawsEveryPassGetsItsKeyAfterTheStuckCount) {
  Rig r("Esc");
  unsigned polls = 0;
  while (r.front.entries_left() > 0 && polls < 2 * HeadlessFrontEnd::STUCK_MOUSE_POLLS) {
    r.m.memory.write8(COLOUR_SEGMENT, 0, static_cast<uint8_t>(polls));
    r.m.peek_key();
    ++polls;
  }
  EXPECT_EQ(polls, HeadlessFrontEnd::STUCK_MOUSE_POLLS);
}

TEST(HeadlessDelivery, ARunOutScriptEndsAtTheFirstSettledPoll) {
  Rig r("");
  r.m.peek_key();
  r.m.memory.write8(COLOUR_SEGMENT, 0, 'x');
  EXPECT_FALSE(r.m.peek_key().has_value());  // still drawing
  EXPECT_THROW(r.m.peek_key(), KeysExhausted);
}

TEST(HeadlessDelivery, AMetExpectPassesAtOnceAndAMissedOneEndsTheRunWithFive) {
  Rig r("expect \"Hallo\" Esc\n\nexpect \"weg\" Enter");
  const std::string hallo = "Hallo";
  for (size_t i = 0; i < hallo.size(); ++i) r.m.memory.write8(COLOUR_SEGMENT, static_cast<uint16_t>(24 * 160 + 150 + i * 2), static_cast<uint8_t>(hallo[i]));
  r.m.peek_key();
  EXPECT_EQ(r.m.peek_key(), std::optional<uint16_t>(0x011B));  // the expect and the key at one poll
  EXPECT_EQ(r.m.read_key(), 0x011B);
  r.m.peek_key();
  try {
    r.m.peek_key();
    ADD_FAILURE() << "the run goes on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 5);
  }
  EXPECT_EQ(r.err.str(), "dosinst: -:3: expected \"weg\" on the screen\n");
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
