// The list command end to end: layout, scrolling by keys, track clicks and
// thumb dragging, TAB and line-end handling, error labels and limits; the
// line table and the scroll bars' arithmetic directly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/list_viewer.h"
#include "snapshot.h"

namespace dosinst::test {
namespace {

// Numbers the lines from 1. The buffer holds 31 characters, so a longer formatted line would be
// cut there.
std::string numbered_lines(int count, const char* format, const char* end = "\r\n") {
  std::string text;
  char line[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, format, i);
    text += line;
    text += end;
  }
  return text;
}

const std::string LIST_SCRIPT = "list \"LIST.TXT\"\nquit\n";

// The default viewer: text in columns 4-77, rows 4-22; the vertical bar in
// column 78, the horizontal bar on row 23.
std::string first_text_row(const Snapshot& s, int row = 4) { return s.text(4, row, 12); }

TEST(ListViewer, FiveLinesFillTheTrackAndNothingMoves) {
  const std::string file = numbered_lines(5, "Zeile %d");
  // The five lines and the empty entry after the last CR fit into the 19 rows, so the last scroll
  // position is 0. Both snapshots go through the same checks below, which is how the test shows
  // that the three keys moved nothing.
  const FormRun r = run_form(LIST_SCRIPT, "snap Down PgDn CtrlPgDn snap Esc", {{"LIST.TXT", file}});
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 2u);
  for (const Snapshot& s : {r.snaps[0], r.snaps[1]}) {
    EXPECT_EQ(s.text(3, 3, 1), "\u2552");
    EXPECT_EQ(s.text(78, 3, 1), "\u2555");
    EXPECT_EQ(s.text(3, 23, 1), "\u2514");
    EXPECT_EQ(s.text(78, 23, 1), "\u2518");
    EXPECT_EQ(s.text(37, 3, 8), "LIST.TXT");
    EXPECT_EQ(s.attr(37, 3), 0x1F);
    EXPECT_EQ(s.text(4, 3, 3), "[\u25A0]");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(first_text_row(s, 3 + i), "Zeile " + std::to_string(i) + "     ");
    for (int row = 9; row <= 22; ++row) EXPECT_EQ(s.text(4, row, 74), std::string(74, ' ')) << row;
    EXPECT_EQ(s.attr(4, 4), 0x1E);
    EXPECT_EQ(s.attr(3, 4), 0x19);
    // Arrows and a thumb over the whole track.
    EXPECT_EQ(s.text(78, 4, 1), "\u25B2");
    EXPECT_EQ(s.text(78, 22, 1), "\u25BC");
    EXPECT_EQ(s.attr(78, 4), 0x1B);
    // The track is the 17 cells between the arrows. A thumb cell is a blank and a bare track cell
    // a shaded character, both with attribute 0x31, so only the character tells them apart.
    for (int row = 5; row <= 21; ++row) {
      EXPECT_EQ(s.text(78, row, 1), " ") << row;
      EXPECT_EQ(s.attr(78, row), 0x31) << row;
    }
    EXPECT_EQ(s.text(4, 23, 1), "\u25C4");
    EXPECT_EQ(s.text(77, 23, 1), "\u25BA");
  }
}

TEST(ListViewer, KeysScrollAHundredLines) {
  const std::string file = numbered_lines(100, "Zeile %03d");
  // A page is 19 lines and the table has 101 entries, so the last position is 101 - 19 = 82. The
  // keys lead from 0 to 1, 20, 82, 81, 0 and 0 again, and the top row shows the line numbered one
  // higher.
  const FormRun r = run_form(LIST_SCRIPT, "Down snap PgDn snap CtrlPgDn snap Up snap CtrlPgUp snap PgUp snap Esc",
                             {{"LIST.TXT", file}});
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 6u);
  EXPECT_EQ(first_text_row(r.snaps[0]), "Zeile 002   ");
  EXPECT_EQ(first_text_row(r.snaps[1]), "Zeile 021   ");
  // The last 19 entries of the line table: lines 83 to 100 and the empty
  // line after the last CR.
  EXPECT_EQ(first_text_row(r.snaps[2]), "Zeile 083   ");
  EXPECT_EQ(first_text_row(r.snaps[2], 21), "Zeile 100   ");
  EXPECT_EQ(first_text_row(r.snaps[2], 22), std::string(12, ' '));
  // Position 82 puts the thumb on track cells 13 to 16, which are rows 18 to 21; row 17 just above
  // must still be bare track.
  for (int row = 18; row <= 21; ++row) EXPECT_EQ(r.snaps[2].attr(78, row), 0x31) << row;
  EXPECT_EQ(r.snaps[2].text(78, 17, 1), "\u2592");
  EXPECT_EQ(r.snaps[2].attr(78, 17), 0x31);
  EXPECT_EQ(first_text_row(r.snaps[3]), "Zeile 082   ");
  EXPECT_EQ(first_text_row(r.snaps[4]), "Zeile 001   ");
  EXPECT_EQ(first_text_row(r.snaps[5]), "Zeile 001   ");
}

TEST(ListViewer, MouseDragsTheThumbAndClicksTheTrack) {
  const std::string file = numbered_lines(100, "Zeile %03d");
  const FormRun r = run_form(LIST_SCRIPT,
                             "press 78 5 move 78 6 move 78 13 snap release snap click 78 20 snap click 78 6 snap "
                             "click 78 22 snap click 78 4 snap click 78 12 snap Esc",
                             {{"LIST.TXT", file}});
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 7u);
  // The first move starts the drag while the pointer is still on the thumb;
  // then the thumb's middle follows the pointer to the middle of the track.
  EXPECT_EQ(first_text_row(r.snaps[0]), "Zeile 042   ");
  EXPECT_EQ(first_text_row(r.snaps[1]), "Zeile 042   ");
  EXPECT_EQ(first_text_row(r.snaps[2]), "Zeile 061   ");  // below the thumb: a page on
  EXPECT_EQ(first_text_row(r.snaps[3]), "Zeile 042   ");  // above it: a page back
  EXPECT_EQ(first_text_row(r.snaps[4]), "Zeile 043   ");  // down arrow
  EXPECT_EQ(first_text_row(r.snaps[5]), "Zeile 042   ");  // up arrow
  EXPECT_EQ(first_text_row(r.snaps[6]), "Zeile 042   ");  // on the thumb: nothing
}

// Both runs release the button in the track below the thumb, which pages from position 0 to 19.
// The snapshot before the release tells this apart from a drag, which would already have moved the
// text.
TEST(ListViewer, DragStartsOnlyOnTheThumb) {
  const std::string file = numbered_lines(100, "Zeile %03d");
  // Pressed below the thumb: moving does not drag, the release pages on.
  const FormRun track = run_form(LIST_SCRIPT, "press 78 15 move 78 16 snap release snap Esc", {{"LIST.TXT", file}});
  ASSERT_GE(track.snaps.size(), 2u);
  EXPECT_EQ(first_text_row(track.snaps[0]), "Zeile 001   ");
  EXPECT_EQ(first_text_row(track.snaps[1]), "Zeile 020   ");
  // Pressed on the thumb but first moved off it: no drag either.
  const FormRun off = run_form(LIST_SCRIPT, "press 78 5 move 78 13 snap release snap Esc", {{"LIST.TXT", file}});
  ASSERT_GE(off.snaps.size(), 2u);
  EXPECT_EQ(first_text_row(off.snaps[0]), "Zeile 001   ");
  EXPECT_EQ(first_text_row(off.snaps[1]), "Zeile 020   ");
}

struct LayoutCase {
  const char* name;
  std::string file;
  std::string row4, row5;  // columns 4 to 19
};

TEST(ListViewer, TabsAndLineEnds) {
  // Only a CR starts a new table entry. The LF of a CR LF pair then stands at the front of the
  // next entry and leaves no trace, while an LF further on ends the visible text. The third case
  // puts y in column 20, just past the 16 cells compared. The explicit length 7 keeps the zero
  // byte in the string and stops after the second CR.
  const LayoutCase cases[] = {
      {"tab in column 3", "abc\tdef\r\n", "abc     def     ", ""},
      {"tab at the start", "\tx\r\n", "        x       ", ""},
      {"tab at a multiple of 8", "12345678\ty\r\n", "12345678        ", ""},
      {"CR LF leaves no trace", "one\r\ntwo\r\n", "one             ", "two             "},
      {"CR alone", "one\rtwo\r", "one             ", "two             "},
      {"LF alone shows the first line only", "one\ntwo\nthree\n", "one             ", ""},
      {"a zero byte ends the line", std::string("a\0b\r\nc\r\n", 7), "a               ", "c               "},
      {"no line end at all", "last", "last            ", ""},
      {"empty file", "", "", ""},
  };
  for (const LayoutCase& c : cases) {
    const FormRun r = run_form(LIST_SCRIPT, "snap Esc", {{"LIST.TXT", c.file}});
    ASSERT_GE(r.snaps.size(), 1u) << c.name;
    // An empty row4 or row5 in the table stands for 16 blank cells.
    auto pad = [](std::string s) { return s.empty() ? std::string(16, ' ') : s; };
    EXPECT_EQ(r.snaps[0].text(4, 4, 16), pad(c.row4)) << c.name;
    EXPECT_EQ(r.snaps[0].text(4, 5, 16), pad(c.row5)) << c.name;
  }
}

TEST(ListViewer, HorizontalScrolling) {
  std::string line;
  for (int i = 0; i < 10; ++i) line += "0123456789";
  const std::string file = line + "\r\n\tT\r\n";
  // The text is 74 columns wide, so the last offset is 100 - 74 = 26. Right moves by one column;
  // CtrlRight moves by a page, which is cut short at 26, the same place End reaches.
  const FormRun r = run_form(LIST_SCRIPT, "Right snap End snap Home snap CtrlRight snap CtrlLeft snap Esc",
                             {{"LIST.TXT", file}});
  ASSERT_GE(r.snaps.size(), 5u);
  EXPECT_EQ(r.snaps[0].text(4, 4, 5), "12345");
  EXPECT_EQ(r.snaps[0].text(4, 5, 8), "       T");  // the TAB's column moves as well
  EXPECT_EQ(r.snaps[1].text(4, 4, 5), "67890");     // the longest line is 100: offset 26
  EXPECT_EQ(r.snaps[1].text(77, 4, 1), "9");
  EXPECT_EQ(r.snaps[2].text(4, 4, 5), "01234");
  EXPECT_EQ(r.snaps[3].text(4, 4, 5), "67890");
  EXPECT_EQ(r.snaps[4].text(4, 4, 5), "01234");
}

TEST(ListViewer, SizeGivenInTheScriptAndTheCloseBox) {
  const std::string file = numbered_lines(30, "Zeile %02d");
  // The key string has no Esc, so the click has to hit the close box, whose middle character lies
  // two columns right of the frame's corner at column 20.
  const FormRun r = run_form("list \"LIST.TXT\" 40 10\nquit\n", "snap click 22 7", {{"LIST.TXT", file}});
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 1u);
  // Outer window 42 x 12 from column 20, row 7.
  EXPECT_EQ(r.snaps[0].text(20, 7, 1), "\u2552");
  EXPECT_EQ(r.snaps[0].text(61, 18, 1), "\u2518");
  EXPECT_EQ(r.snaps[0].text(21, 8, 8), "Zeile 01");
  EXPECT_EQ(r.snaps[0].text(21, 17, 8), "Zeile 10");
  EXPECT_EQ(r.snaps[0].text(61, 8, 1), "\u25B2");
}

TEST(ListViewer, MoreThanAThousandLinesShowTheFirstThousand) {
  const std::string file = numbered_lines(1005, "Zeile %04d");
  const FormRun r = run_form(LIST_SCRIPT, "CtrlPgDn snap Esc", {{"LIST.TXT", file}});
  ASSERT_GE(r.snaps.size(), 1u);
  EXPECT_EQ(r.snaps[0].text(4, 4, 10), "Zeile 0982");
  EXPECT_EQ(r.snaps[0].text(4, 22, 10), "Zeile 1000");
}

struct FailureCase {
  const char* name;
  std::string list_name;
  std::vector<std::pair<std::string, std::string>> files;
  const char* label;
};

TEST(ListViewer, ErrorLabelsGetTheName) {
  const FailureCase cases[] = {
      {"missing file", "MISSING.TXT", {}, "ErrList"},
      {"missing linked record", ":NOPE.TXT", {}, "ErrList"},
      {"file too large", "BIG.TXT", {{"BIG.TXT", std::string(63999, 'x')}}, "ErrListNoMem"},
  };
  for (const FailureCase& c : cases) {
    // The label works as a subroutine: it saves _p1 in R and returns to the line after list, where
    // R goes into OUT.TXT. The name in that file shows that the label ran, got its argument and
    // let the script go on.
    const std::string script = "list \"" + c.list_name + "\"\nfileopen 1 \"OUT.TXT\"\nfilewrite 1 R\nfileclose 1\nquit\n:" +
                               c.label + "\nlet R = _p1\nreturn\n";
    const FormRun r = run_form(script, "", c.files);
    EXPECT_EQ(r.result.exit_code, 0) << c.name << ": " << r.result.err;
    EXPECT_EQ(out_lines(r), (std::vector<std::string>{c.list_name})) << c.name;
  }
}

TEST(ListViewer, FailuresWithoutLabelsEndTheRun) {
  const FormRun missing = run_form("let A = \"x\"\nlist \"MISSING.TXT\"\nquit\n", "");
  EXPECT_EQ(missing.result.exit_code, 20);
  EXPECT_NE(missing.result.err.find("N\u00e4he Zeile 3: RUNTIME: list(MISSING.TXT) failed"), std::string::npos)
      << missing.result.err;
  const FormRun big = run_form(LIST_SCRIPT, "", {{"LIST.TXT", std::string(70000, 'x')}});
  EXPECT_EQ(big.result.exit_code, 20);
  EXPECT_NE(big.result.err.find("RUNTIME: not enough memory for list"), std::string::npos) << big.result.err;
  // One byte less is shown.
  const FormRun fits = run_form(LIST_SCRIPT, "snap Esc", {{"LIST.TXT", std::string(63998, 'x')}});
  EXPECT_EQ(fits.result.exit_code, 0) << fits.result.err;
  ASSERT_GE(fits.snaps.size(), 1u);
  EXPECT_EQ(fits.snaps[0].text(4, 4, 3), "xxx");
}

TEST(ListText, LineTable) {
  // The second argument is the least number of entries wanted. This text gives three by itself,
  // one at 0 and one behind each CR, so 2 adds nothing.
  const ListText t = index_list_text("ab\r\ncdef\r\ng", 2);
  EXPECT_EQ(t.starts, (std::vector<uint16_t>{0, 3, 9}));
  // "\ncdef" counts its LF; the last line without CR does not count.
  EXPECT_EQ(t.longest, 5);
  const ListText padded = index_list_text("a\r", 4);
  // Entry 2 is the empty line after the CR; the last two are padding. Their start equals
  // bytes.size(), so code that reads an entry must accept a start at the very end of the bytes.
  EXPECT_EQ(padded.starts, (std::vector<uint16_t>{0, 2, 3, 3}));
  EXPECT_EQ(padded.bytes.size(), 3u);
  const ListText many = index_list_text(std::string(1500, '\r'), 19);
  EXPECT_EQ(many.starts.size(), static_cast<size_t>(LIST_MAX_LINES));
  // With nothing but CRs entry i starts at byte i, so the last of the 1000 entries is at 999
  // although the text goes on to 1500.
  EXPECT_EQ(many.starts.back(), 999);
}

}  // namespace
}  // namespace dosinst::test
