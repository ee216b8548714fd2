/*
 * Calls run_error directly and checks both of its outputs: the box on the screen and the line for
 * standard error. CapturingFrontEnd copies the screen at the moment the box waits for a key, and
 * the tests search that copy once ProgramExit has been caught. Each test takes its front end off
 * the machine again, since the front end is destroyed before the Harness.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "interpreter/run_error.h"

namespace dosinst::test {
namespace {

// Keeps the screen as it is while the box waits, then ends the wait as an
// exhausted key script does.
class CapturingFrontEnd : public QuietFrontEnd {
 public:
  void wait_key(Machine& m) override {
    const uint8_t* s = m.displayed_screen();
    // 4000 bytes are 25 rows of 80 cells, each a character byte followed by its colour byte.
    shown.assign(s, s + 4000);
    throw KeysExhausted{};
  }
  // A box that polls for keys instead of waiting is captured too, once streak passes 1.
  void key_poll_empty(Machine& m, unsigned streak) override {
    if (streak > 1) wait_key(m);
  }
  std::vector<uint8_t> shown;
  // Needs a captured screen in shown. Row 2, column 5 is cell 165, so its character is byte 330.
  std::string row(int r) const {
    std::string out;
    for (int c = 0; c < 80; ++c) out.push_back(static_cast<char>(shown[(r * 80 + c) * 2]));
    return out;
  }
  // Searches row by row, so a text broken over two rows is not found.
  bool has(const std::string& text) const {
    for (int r = 0; r < 25; ++r) {
      if (row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

struct FlagCase {
  uint16_t flags;
  int code;
  std::string shown;   // in the box (code page 437)
  std::string stderr_line;  // UTF-8
};

TEST(RunError, FlagsChooseFormAndExitCode) {
  // The low byte is the exit code (0x14 is 20, 0x0A is 10), 0x100 asks for the line form and 0x200
  // for the near-line form.
  const std::vector<FlagCase> cases = {
      {0x114, 20, "Zeile 2: boom 7", "Zeile 2: boom 7"},
      {0x10A, 10, "Zeile 2: boom 7", "Zeile 2: boom 7"},
      {0x214, 20, "N\x84he Zeile 2: boom 7", "N\xC3\xA4he Zeile 2: boom 7"},
      {0x20A, 10, "N\x84he Zeile 2: boom 7", "N\xC3\xA4he Zeile 2: boom 7"},
      {0x014, 20, "boom 7", "boom 7"},
      {0x00A, 10, "boom 7", "boom 7"},
      {0x314, 20, "Zeile 2: boom 7", "Zeile 2: boom 7"},  // the line form wins over the near-line form
  };
  for (const FlagCase& c : cases) {
    Harness h;
    CapturingFrontEnd front;
    h.m.set_front_end(&front);
    h.load("quit\nlet x = 1\nquit");
    // Positions count from 0, so this is the line reported as 2.
    h.run.interp.jump_to({1, 0});
    int code = -1;
    try {
      run_error(h.run, c.flags, "boom %i", 7);
    } catch (const ProgramExit& e) {
      code = e.code;
    }
    h.m.set_front_end(nullptr);
    EXPECT_EQ(code, c.code) << std::hex << c.flags;
    // The plain text is also part of the longer forms, so it is the exact comparison of error_line
    // that tells the forms apart.
    EXPECT_TRUE(front.has(c.shown)) << std::hex << c.flags;
    EXPECT_TRUE(front.has(" FEHLER "));
    EXPECT_TRUE(front.has("Abbruch"));
    EXPECT_EQ(h.error_line, "dosinst: " + c.stderr_line);
  }
}

TEST(RunError, LineBreaksShowAsRowsAndBlanks) {
  Harness h;
  CapturingFrontEnd front;
  h.m.set_front_end(&front);
  h.load("quit");
  try {
    run_error(h.run, 0x014, "Dieses Programm ben\x94tigt eine\nFestplatte f\x81r die Installation!");
  } catch (const ProgramExit&) {
  }
  h.m.set_front_end(nullptr);
  int first = -1, second = -1;
  for (int r = 0; r < 25; ++r) {
    if (front.row(r).find("Dieses Programm ben\x94tigt eine") != std::string::npos) first = r;
    if (front.row(r).find("Festplatte f\x81r die Installation!") != std::string::npos) second = r;
  }
  ASSERT_GE(first, 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(h.error_line, "dosinst: Dieses Programm ben\xC3\xB6tigt eine Festplatte f\xC3\xBCr die Installation!");
}

TEST(RunError, BoxUsesTheErrorColours) {
  Harness h;
  CapturingFrontEnd front;
  h.m.set_front_end(&front);
  h.load("quit");
  try {
    run_error(h.run, 0x014, "farbe");
  } catch (const ProgramExit&) {
  }
  h.m.set_front_end(nullptr);
  // The title carries colour_of(2), the message text colour_of(0).
  auto attr_of = [&front](const std::string& word) -> int {
    for (int r = 0; r < 25; ++r) {
      size_t col = front.row(r).find(word);
      // The + 1 steps from the character to its colour byte. The -1 for a missing word lies
      // outside the range of a byte.
      if (col != std::string::npos) return front.shown[(r * 80 + static_cast<int>(col)) * 2 + 1];
    }
    return -1;
  };
  EXPECT_EQ(attr_of("FEHLER"), h.run.screen.colour_of(2));
  EXPECT_EQ(attr_of("farbe"), h.run.screen.colour_of(0));
}

}  // namespace
}  // namespace dosinst::test
