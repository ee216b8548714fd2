/*
 * Runs message_box against a scripted front end and compares the screen cell by cell. Keys, mouse
 * events and probes are queued on rig.front before the call, because the call blocks until the box
 * ends; a probe runs in its turn, while the box stands open and waits. The result is the 1-based
 * number of the chosen button, or -1 when a box without buttons is closed. Several tests also
 * check that the screen contents and the window depth return to what they were.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "scripted_front_end.h"
#include "screen/message_box.h"

namespace dosinst::test {
namespace {

// Each word holds the scan code in its high byte and the character in its low byte; F1 has no
// character, so that byte is zero.
constexpr uint16_t W_ENTER = 0x1C0D, W_SPACE = 0x3920, W_ESC = 0x011B, W_F1 = 0x3B00;

// Takes the attributes from the screen's colour table, so they follow its colour or mono setting.
// In colour, element 0 gives 0x4F for the window and element 1 gives 0x4C for the frame.
MessageBoxStyle error_style(const Screen& s) {
  MessageBoxStyle st;
  st.window_attr = s.colour_of(0);
  st.frame_style = 1;
  st.frame_attr = s.colour_of(1);
  st.title = " FEHLER ";
  st.title_attr = s.colour_of(2);
  return st;
}

int show(ScreenRig& rig, const MessageBoxStyle& st, const std::string& text,
         const std::vector<MessageButton>& buttons) {
  return message_box(rig.screen, rig.input, rig.levels, st, text, buttons);
}

// The 37 characters plus a blank on each side make 39, or 41 with the frame, so the left edge is
// (80 - 41) / 2 + 1 = 20. One text line plus four more rows make 5, or 7 with the frame, so the
// top is (25 - 7) / 2 + 1 = 10.
TEST(MessageBox, WorkedExampleGeometryCellForCell) {
  ScreenRig rig;
  rig.fill_pattern();
  const auto before = rig.all_cells();
  const std::string text(37, 'm');
  const MessageBoxStyle st = error_style(rig.screen);
  rig.front.probe([&] {
    // Window at column 20, row 10, 41 x 7, framed.
    EXPECT_EQ(rig.cell(20, 10), 0x4CC9);
    EXPECT_EQ(rig.cell(60, 10), 0x4CBB);
    EXPECT_EQ(rig.cell(20, 16), 0x4CC8);
    EXPECT_EQ(rig.cell(60, 16), 0x4CBC);
    EXPECT_EQ(rig.cell(21, 10), 0x4CCD);
    // Title centred on the frame line: inner width 39, column (39 - 8) / 2 + 1.
    EXPECT_EQ(rig.text(36, 10, 8), " FEHLER ");
    EXPECT_EQ(rig.attr(36, 10), 0x4E);
    EXPECT_EQ(rig.cell(35, 10), 0x4CCD);
    // Row 1 blank, text on row 2 with one blank column on each side.
    for (int c = 21; c <= 59; ++c) EXPECT_EQ(rig.cell(c, 11), 0x4F20) << c;
    EXPECT_EQ(rig.cell(21, 12), 0x4F20);
    EXPECT_EQ(rig.text(22, 12, 37), text);
    EXPECT_EQ(rig.attr(22, 12), 0x4F);
    EXPECT_EQ(rig.cell(59, 12), 0x4F20);
    // Button face at column 15 of row 4, shadow on row 5.
    EXPECT_EQ(rig.cell(34, 14), 0x4F20);
    EXPECT_EQ(rig.text(35, 14, 8), " Weiter ");
    EXPECT_EQ(rig.attr(35, 14), rig.screen.colour_of(11));  // the only button has the focus
    // The button's shadow keeps the window's background and takes a black foreground, so 0x4F
    // becomes 0x40.
    EXPECT_EQ(rig.cell(43, 14), 0x40DC);
    EXPECT_EQ(rig.cell(35, 15), 0x4F20);
    for (int c = 36; c <= 43; ++c) EXPECT_EQ(rig.cell(c, 15), 0x40DF) << c;
    EXPECT_EQ(rig.cell(44, 15), 0x4F20);
    // The box's shadow: row 17 from column 22 to 62, columns 61-62 of rows 11-16.
    auto shadowed = [&](int c, int r) {
      const uint16_t old = before[static_cast<size_t>((r - 1) * 80 + c - 1)];
      // A cell with a coloured background loses background and brightness but keeps its character,
      // so 0x4F41 becomes 0x0741. A cell on black becomes zero altogether.
      return (old & 0x7000) ? static_cast<uint16_t>((old & 0x07FF)) : uint16_t{0};
    };
    for (int c = 22; c <= 62; ++c) EXPECT_EQ(rig.cell(c, 17), shadowed(c, 17)) << c;
    for (int r = 11; r <= 16; ++r) {
      EXPECT_EQ(rig.cell(61, r), shadowed(61, r)) << r;
      EXPECT_EQ(rig.cell(62, r), shadowed(62, r)) << r;
    }
    // The four cells checked from here on lie just outside the shadow and must be untouched: it
    // starts two columns in from the left and one row below the top.
    EXPECT_EQ(rig.cell(21, 17), before[16 * 80 + 20]);
    EXPECT_EQ(rig.cell(63, 17), before[16 * 80 + 62]);
    EXPECT_EQ(rig.cell(61, 10), before[9 * 80 + 60]);
    EXPECT_EQ(rig.machine.cursor_shape(), CURSOR_HIDDEN);
  });
  rig.front.key(W_ENTER);
  EXPECT_EQ(show(rig, st, text, {{" Weiter ", 0}}), 1);
  EXPECT_TRUE(rig.front.done());
  EXPECT_EQ(rig.all_cells(), before);
  EXPECT_EQ(rig.screen.window_depth(), 0);
  EXPECT_EQ(rig.machine.cursor_shape(), 0x0607);
}

TEST(MessageBox, ThreeLinesAndTwoButtonsAreSevenRowsInside) {
  ScreenRig rig;
  MessageBoxStyle st;
  st.title = " Frage ";
  // Both faces take the width of the wider label, 6. Each needs two more columns for shadow and
  // gap, less one at the end, which gives 15; a blank on each side and the frame bring the outside
  // to 19, columns 31 to 49.
  rig.front.probe([&] {
    // m = 2 x 8 - 1 = 15, 17 with the frame; h = 3 + 2 + 2 = 7.
    EXPECT_EQ(rig.ch(31, 9), 0xC9);
    EXPECT_EQ(rig.ch(49, 9), 0xBB);
    EXPECT_EQ(rig.ch(31, 17), 0xC8);
    for (int r = 10; r <= 16; ++r) EXPECT_EQ(rig.ch(31, r), 0xBA) << r;
    EXPECT_EQ(rig.text(38, 11, 4), "eins");
    EXPECT_EQ(rig.text(38, 12, 4), "zwei");
    EXPECT_EQ(rig.text(38, 13, 4), "drei");
    EXPECT_EQ(rig.text(33, 15, 6), "  OK  ");
    EXPECT_EQ(rig.text(41, 15, 6), " Ende ");
    EXPECT_EQ(rig.ch(47, 15), 0xDC);
    EXPECT_EQ(rig.ch(34, 16), 0xDF);
  });
  rig.front.key('E');
  EXPECT_EQ(show(rig, st, "eins\nzwei\ndrei", {{" ~O~K ", 'O'}, {" ~E~nde ", 'E'}}), 2);
}

TEST(MessageBox, WithoutButtonsOnlyEscOrTheCloseBoxEndIt) {
  for (bool by_mouse : {false, true}) {
    ScreenRig rig(by_mouse);
    MessageBoxStyle st;
    st.title = " Info ";
    // "Hallo": m = 6 + 2 = 8, h = 1 + 2 = 3: window at (36, 11), 10 x 5.
    rig.front.key(W_ENTER);
    rig.front.key(W_SPACE);
    rig.front.probe([&] {
      EXPECT_EQ(rig.text(37, 11, 3), "[\xFE]");
      EXPECT_EQ(rig.attr(38, 11), rig.screen.colour_of(19));
      EXPECT_EQ(rig.screen.window_depth(), 1);
    });
    if (by_mouse) {
      // Press and release on the closing bracket at column 39 count as a hit on the close box,
      // which covers columns 37 to 39.
      rig.front.mouse(39, 11, true);
      rig.front.mouse(39, 11, false);
    } else {
      rig.front.key(W_ESC);
    }
    EXPECT_EQ(show(rig, st, "Hallo", {}), -1);
    EXPECT_TRUE(rig.front.done());
    EXPECT_EQ(rig.screen.window_depth(), 0);
  }
}

TEST(MessageBox, WithButtonsEscDoesNothing) {
  ScreenRig rig;
  rig.front.key(W_ESC);
  // The box must still be open after Esc; the Space that follows then presses the focused button.
  rig.front.probe([&] { EXPECT_EQ(rig.screen.window_depth(), 1); });
  rig.front.key(W_SPACE);
  EXPECT_EQ(show(rig, error_style(rig.screen), "Fehler", {{" Abbruch ", 0}}), 1);
}

TEST(MessageBox, WidthComesFromTheWidestOfTextTitleAndButtons) {
  struct Case {
    std::string text, title;
    std::vector<MessageButton> buttons;
    int left, right, top;  // frame corners
  };
  const Case cases[] = {
      {"ab", " Ein langer Titel ", {{" OK ", 0}}, 30, 51, 10},               // title 18: m = 20
      {"ab\nlonger line", " T ", {{" OK ", 0}}, 33, 47, 9},                 // line 11: m = 13
      {"a", " T ", {{" Ja ", 0}, {" Nein ", 0}, {" ? ", 0}}, 27, 53, 10},  // 3 x 8 - 1: m = 25
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    MessageBoxStyle st;
    st.title = c.title;
    rig.front.probe([&] {
      EXPECT_EQ(rig.ch(c.left, c.top), 0xC9) << c.text;
      EXPECT_EQ(rig.ch(c.right, c.top), 0xBB) << c.text;
      // The neighbours of both top corners still hold the empty screen, which proves the box is no
      // wider than expected. The right one is free of shadow because that starts a row lower.
      EXPECT_EQ(rig.cell(c.left - 1, c.top), 0x0720) << c.text;
      EXPECT_EQ(rig.cell(c.right + 1, c.top), 0x0720) << c.text;
    });
    rig.front.key(W_ENTER);
    EXPECT_EQ(show(rig, st, c.text, c.buttons), 1);
  }
}

TEST(MessageBox, LeadingMarkByteBecomesRuntimePrefix) {
  ScreenRig rig;
  rig.front.probe([&] {
    // "RUNTIME: oops" is 13 wide: window at column 32, row 10.
    EXPECT_EQ(rig.text(34, 12, 13), "RUNTIME: oops");
  });
  rig.front.key(W_ENTER);
  // The hex escape ends at the "o" because that is no hex digit. A text starting with a digit or a
  // letter from a to f would be swallowed by the escape and would need a split literal.
  show(rig, error_style(rig.screen), "\x01oops", {{" Abbruch ", 0}});
}

TEST(MessageBox, TypedAheadKeysAreDiscardedButF1StillHelps) {
  ScreenRig rig;
  int helps = 0;
  rig.input.help_hook = [&] { ++helps; };
  // These three keys go straight into the machine's queue and so are there before the box opens,
  // unlike the scripted key below. A "2" that survived would make the result 2.
  rig.machine.push_key(0x0332);  // "2"
  rig.machine.push_key(W_F1);
  rig.machine.push_key(W_ENTER);
  rig.front.key(0x0231);  // "1", typed while the box is shown
  MessageBoxStyle st;
  EXPECT_EQ(show(rig, st, "Welche?", {{" ~1~ ", '1'}, {" ~2~ ", '2'}}), 1);
  EXPECT_EQ(helps, 1);
}

TEST(MessageBox, HelpBoxOverAWaitingBoxAndBack) {
  ScreenRig rig;
  rig.fill_pattern();
  const auto before = rig.all_cells();
  MessageBoxStyle st;
  st.title = " Frage ";
  int inner = 0;
  // The hook opens a second box from inside the outer box's wait, so both calls are active at
  // once. Script entries go to whichever box is waiting, and the order below depends on that.
  rig.input.help_hook = [&] {
    MessageBoxStyle help;
    help.title = " Hilfe ";
    inner = show(rig, help, "Hilfetext", {{" OK ", 0}});
  };
  // Outer buttons at row 14: " ~J~a " from column 36 (m = 15 inside a 17-wide frame).
  rig.front.key(W_F1);
  rig.front.probe([&] {
    EXPECT_EQ(rig.screen.window_depth(), 2);
    EXPECT_EQ(rig.levels.current_level(), 2);
  });
  rig.front.key(W_ENTER);  // closes the help box
  rig.front.probe([&] {
    EXPECT_EQ(rig.screen.window_depth(), 1);
    EXPECT_EQ(rig.levels.current_level(), 1);
  });
  rig.front.key('n');
  EXPECT_EQ(show(rig, st, "Weiter?", {{" ~J~a ", 'j'}, {" ~N~ein ", 'n'}}), 2);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(rig.all_cells(), before);
}

TEST(MessageBox, OverwideLineClampsTheWindowAndIsCutAtTheScreenEdge) {
  ScreenRig rig;
  std::string line;
  // The running alphabet makes a shifted or wrongly cut line visible, which a repeated single
  // letter would not.
  for (int i = 0; i < 78; ++i) line += static_cast<char>('A' + i % 26);
  rig.front.probe([&] {
    // m = 80: the window opens at column 1, 79 wide; the text runs from
    // column 3 over the right frame to the screen edge.
    EXPECT_EQ(rig.ch(1, 10), 0xC9);
    EXPECT_EQ(rig.ch(79, 10), 0xBB);
    EXPECT_EQ(rig.text(3, 12, 78), line);
  });
  rig.front.key(W_ENTER);
  EXPECT_EQ(show(rig, error_style(rig.screen), line, {{" OK ", 0}}), 1);
}

TEST(MessageBox, WithoutFrameNoTitleAndTextFromRowTwo) {
  ScreenRig rig;
  MessageBoxStyle st;
  st.frame_style = -1;
  st.title = "ignored title";
  rig.front.probe([&] {
    // m = max(1 x 6 - 1, 3) = 5, h = 1 + 2 = 3: window at (37, 11), 7 x 5.
    EXPECT_EQ(rig.cell(37, 11), 0x7020);
    EXPECT_EQ(rig.text(39, 12, 3), "abc");
    EXPECT_EQ(rig.text(38, 14, 4), " OK ");
  });
  rig.front.key(W_ENTER);
  EXPECT_EQ(show(rig, st, "abc", {{" OK ", 0}}), 1);
}

// Wraps the variadic arguments in a va_list, which is the form format_message_text takes.
std::string format(const char* f, ...) {
  va_list args;
  va_start(args, f);
  std::string s = format_message_text(f, args);
  va_end(args);
  return s;
}

TEST(MessageBox, FormattedTextIsCutAt794Characters) {
  EXPECT_EQ(format("Zeile %i: %s", 12, "x"), "Zeile 12: x");
  const std::string big(1000, 'q');
  EXPECT_EQ(format("%s", big.c_str()).size(), MESSAGE_TEXT_MAX);
  // A text of exactly the limit must come through whole.
  EXPECT_EQ(format("%s", std::string(794, 'q').c_str()).size(), 794u);
}

}  // namespace
}  // namespace dosinst::test
