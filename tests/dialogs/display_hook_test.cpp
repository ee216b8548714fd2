// The display hook of execwin/execquiet and the speaker of beep, on a
// Machine the test holds, and the output filter for programs' terminals.
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "dialogs/child_output.h"
#include "dialogs/exec.h"
#include "dialogs/program_lookup.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/run.h"
#include "startup/startup.h"

namespace dosinst {
namespace {

class ClockOnly : public FrontEnd {
 public:
  void wait_key(Machine&) override { throw KeysExhausted{}; }
  void key_poll_empty(Machine&, unsigned) override {}
  void mouse_read(Machine&, unsigned) override {}
  void tick_unchanged(Machine& m) override { m.advance_ticks(1); }
};

std::string page_text(const Machine& m, uint16_t offset, int column, int row, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += static_cast<char>(m.memory.read8(COLOUR_SEGMENT, static_cast<uint16_t>(offset + 2 * ((row - 1) * 80 + column - 1 + i))));
  return s;
}

void teletype(Machine& m, const std::string& text) {
  for (char c : text) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c));
    m.int10(r);
  }
}

// A machine showing page 0 filled with "X", the hidden page made active and
// the hook installed over the BIOS for a 40 x 10 view at column 20, row 5.
struct HookedMachine {
  Machine m;
  Run run{m, command_table()};
  ExecView view{20, 5, 40, 10, true};

  explicit HookedMachine(bool mirror) {
    view.mirror = mirror;
    for (uint16_t i = 0; i < 2000; ++i) m.memory.write16(COLOUR_SEGMENT, static_cast<uint16_t>(2 * i), 0x0758);
    m.memory.write8(BDA_SEGMENT, bda::ACTIVE_PAGE, HIDDEN_PAGE);
    m.memory.write16(BDA_SEGMENT, bda::PAGE_OFFSET, HIDDEN_PAGE_OFFSET);
    for (uint16_t i = 0; i < 2048; ++i)
      m.memory.write16(COLOUR_SEGMENT, static_cast<uint16_t>(HIDDEN_PAGE_OFFSET + 2 * i), 0x0700);
    m.set_int10_vector(make_display_hook(run, Machine::bios_video, view));
  }
};

TEST(DisplayHook, ThirtyLinesScrollOnHiddenPageWindowShowsRowsAroundCursor) {
  HookedMachine h(true);
  for (int i = 1; i <= 30; ++i) teletype(h.m, "Zeile " + std::to_string(i) + "\r\n");
  // The hidden page scrolled: row 1 holds line 7, row 24 line 30, the
  // cursor is on row 25. The view shows rows 16 to 25 of it.
  EXPECT_EQ(page_text(h.m, HIDDEN_PAGE_OFFSET, 1, 1, 7), "Zeile 7");
  EXPECT_EQ(page_text(h.m, HIDDEN_PAGE_OFFSET, 1, 24, 8), "Zeile 30");
  EXPECT_EQ(page_text(h.m, 0, 20, 5, 8), "Zeile 22");
  EXPECT_EQ(page_text(h.m, 0, 20, 13, 8), "Zeile 30");
  EXPECT_EQ(page_text(h.m, 0, 20, 14, 8), std::string(8, ' '));  // the scrolled-in row
  // Outside the view page 0 is untouched.
  EXPECT_EQ(page_text(h.m, 0, 19, 5, 1), "X");
  EXPECT_EQ(page_text(h.m, 0, 60, 5, 1), "X");
  EXPECT_EQ(page_text(h.m, 0, 20, 4, 40), std::string(40, 'X'));
  EXPECT_EQ(page_text(h.m, 0, 20, 15, 40), std::string(40, 'X'));
  // The visible cursor stands where the hidden one is in the copy, and the
  // hidden page is active again.
  EXPECT_EQ(h.m.cursor_position(0), (13 << 8) | 19);
  EXPECT_EQ(h.m.memory.read8(BDA_SEGMENT, bda::ACTIVE_PAGE), HIDDEN_PAGE);
  EXPECT_EQ(h.m.memory.read16(BDA_SEGMENT, bda::PAGE_OFFSET), HIDDEN_PAGE_OFFSET);
}

TEST(DisplayHook, ViewFollowsCursorAcrossThePage) {
  HookedMachine h(true);
  Regs r;
  r.ax = 0x0200;
  r.bx = 0x0000;         // asks for page 0: moved to the hidden page
  r.dx = (12 << 8) | 70; // row 12, column 70
  h.m.int10(r);
  teletype(h.m, "Q");
  // Cursor (71, 12) after it, 0-based: sx = 71 - 20 limited to 40,
  // sy = 12 - 5 = 7, so the Q at (70, 12) is view column 31, row 6.
  EXPECT_EQ(page_text(h.m, HIDDEN_PAGE_OFFSET, 71, 13, 1), "Q");
  EXPECT_EQ(page_text(h.m, 0, 20 + 30, 5 + 5, 1), "Q");
  EXPECT_EQ(h.m.cursor_position(HIDDEN_PAGE), (12 << 8) | 71);
  EXPECT_EQ(h.m.cursor_position(0), ((12 - 7 + 5 - 1) << 8) | (71 - 40 + 20 - 1));
}

TEST(DisplayHook, ModePageAndCursorShapeCallsStayOffTheScreen) {
  HookedMachine h(false);
  teletype(h.m, "versteckt");
  const uint16_t shape = h.m.cursor_shape();
  Regs shape_call;
  shape_call.ax = 0x0100;
  shape_call.cx = 0x0F0F;
  h.m.int10(shape_call);
  Regs page_call;
  page_call.ax = 0x0501;
  h.m.int10(page_call);
  EXPECT_EQ(h.m.cursor_shape(), shape);
  EXPECT_EQ(h.m.displayed_page(), 0);
  Regs mode;
  mode.ax = 0x0003;
  h.m.int10(mode);
  EXPECT_EQ(page_text(h.m, HIDDEN_PAGE_OFFSET, 1, 1, 9), std::string(9, ' '));  // cleared
  EXPECT_EQ(page_text(h.m, 0, 1, 1, 80), std::string(80, 'X'));                 // page 0 kept
  EXPECT_EQ(h.m.memory.read8(BDA_SEGMENT, bda::VIDEO_MODE), 3);
  // Reading the cursor answers for the hidden page.
  Regs read;
  read.ax = 0x0300;
  h.m.int10(read);
  EXPECT_EQ(read.dx, h.m.cursor_position(HIDDEN_PAGE));
}

TEST(Beep, TonesThroughTheSpeakerPorts) {
  struct Case {
    const char* script;
    std::vector<uint32_t> frequencies;
    uint32_t min_ticks;  // the clock moved at least this far
  };
  const Case cases[] = {
      {"beep 440 9 880 9\nquit\n", {440, 880}, 18},
      {"beep 0 18\nquit\n", {}, 18},   // a silent pause
      {"beep 18 5\nquit\n", {}, 5},
      {"beep\nquit\n", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Machine m;
    ClockOnly front;
    m.set_front_end(&front);
    const uint32_t before = m.peek_ticks();
    EXPECT_EQ(run_script_text(m, command_table(), c.script, RunSettings{}), 0);
    ASSERT_EQ(m.tones().size(), c.frequencies.size());
    for (size_t i = 0; i < c.frequencies.size(); ++i) {
      const Tone& t = m.tones()[i];
      EXPECT_NEAR(static_cast<double>(t.frequency), c.frequencies[i], 1.0);
      EXPECT_GE(t.end - t.start, 9u);
    }
    EXPECT_GE(m.peek_ticks() - before, c.min_ticks);
    EXPECT_EQ(m.in(0x61) & 3, 0);  // the speaker is off again
  }
}

TEST(ChildOutput, FilterDropsSequencesAndMapsUtf8) {
  struct Case {
    std::vector<std::string> chunks;  // as they arrive
    std::string shown;
  };
  const Case cases[] = {
      {{"plain\r\n"}, "plain\r\n"},
      {{"\x1b[1;31mred\x1b[0m"}, "red"},
      {{"\x1b[", "2", "J", "x"}, "x"},                  // split across reads
      {{"a\x1b]0;title\x07" "b"}, "ab"},
      {{"a\x1b]2;t\x1b\\b"}, "ab"},
      {{"\x1b(Bq\x1b=r"}, "qr"},
      {{"\xC3", "\xA4", "\xC3\x9F"}, "\x84\xE1"},       // ä ß
      {{"\xE2\x94\x80\xE2\x82\xAC"}, "\xC4?"},          // ─ and a sign the code page lacks
      {{"\x84\x94"}, "\x84\x94"},                        // not UTF-8: passed as code page 437
      {{"\x01\x7f\x07\x08\x09"}, "\x07\x08\x09"},
      {{"\xC2\x9B"}, ""},                                // a C1 control
      {{"\xE2\x80\xA2\xE2\x99\xAA"}, "??"},              // glyphs of BEL and CR stay no control codes
      {{"\xC3\x9F\xCE\xB2"}, "\xE1\xE1"},                 // sharp s, and Greek beta in its cell
      {{"\xE2\x8C\x82"}, "\x7F"},                         // the house of 7Fh
      {{"\xC1\x81"}, "\xC1\x81"},                         // overlong form: passed as code page 437
      {{"\xED\xA0\x80"}, "\xED\xA0\x80"},                 // surrogate: passed as code page 437
  };
  for (const Case& c : cases) {
    ChildOutputFilter f;
    std::string out;
    for (const std::string& chunk : c.chunks) f.feed(chunk, out);
    EXPECT_EQ(out, c.shown) << c.chunks.front();
  }
}

TEST(ProgramLookup, ArgumentsSplitAtBlanksWithQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b", {"a", "b"}},
      {"  a   b  ", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"\"", {""}},
      {"a \"b", {"a", "b"}},  // an open quote runs to the end
      {"/S *.TXT", {"/S", "*.TXT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_arguments(c.text), c.args) << c.text;
}

}  // namespace
}  // namespace dosinst
