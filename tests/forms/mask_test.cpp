// The mask command end to end: layout and colours, field editing by keys,
// scrolling marks, check boxes and choice groups by keys and mouse,
// MaskRet& and the block's errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapshot.h"

namespace dosinst::test {
namespace {

// The umlaut is given as the code page byte 0x84; the snapshot shows the same letter as U+00E4.
// Positions count from the frame's corner, so with the window at column 14, row 5, the field at 15
// 5 lands at column 29, row 10.
const std::string GETDIR =
    "mask \" Getdir \" 50 15\n"
    "text 2 2 \"Bitte Verzeichnis w\x84hlen\"\n"
    "text 2 5 \"VERZEICHNIS\"\n"
    "field 15 5 \"DIR\" 30\n"
    "button 30 14 \"  OK  \" 1\n"
    "button 40 14 \" Ende \" 2\n"
    "endmask\n";

// Gives the script lines that write each expression to OUT.TXT, one per line, for out_lines to
// read back. The closing quit also keeps the script from running on into labels appended behind
// it.
std::string report(const std::vector<std::string>& values) {
  std::string s = "fileopen 1 \"OUT.TXT\"\n";
  for (const std::string& v : values) s += "filewrite 1 " + v + "\n";
  return s + "fileclose 1\nquit\n";
}

TEST(Mask, GetdirFormLayoutAndColours) {
  const FormRun r = run_form("let DIR = \"ABCDEF\"\n" + GETDIR + report({"DIR", "str(MaskRet&)"}), "snap Tab Enter");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 1u);
  const Snapshot& s = r.snaps[0];
  // Outer window 52 x 17 from column 14, row 5.
  EXPECT_EQ(s.text(14, 5, 1), "\u2554");
  EXPECT_EQ(s.text(65, 5, 1), "\u2557");
  EXPECT_EQ(s.text(14, 21, 1), "\u255A");
  EXPECT_EQ(s.text(65, 21, 1), "\u255D");
  EXPECT_EQ(s.attr(14, 5), 0x78);
  EXPECT_EQ(s.attr(15, 6), 0x70);
  EXPECT_EQ(s.text(36, 5, 8), " Getdir ");
  EXPECT_EQ(s.attr(37, 5), 0x7F);
  EXPECT_EQ(s.text(16, 7, 24), "Bitte Verzeichnis w\u00e4hlen");
  EXPECT_EQ(s.text(16, 10, 11), "VERZEICHNIS");
  // The field spans columns 29 to 58 on screen; its text shows in 30 to 57.
  EXPECT_EQ(s.text(29, 10, 30), " ABCDEF" + std::string(23, ' '));
  for (int col = 29; col <= 58; ++col) EXPECT_EQ(s.attr(col, 10), 0x2E) << col;
  EXPECT_EQ(s.attr(59, 10), 0x70);
  // The cursor starts on the first character, not behind the text. Column 29 is the cell kept for
  // the left scroll mark.
  EXPECT_EQ(s.cursor_col, 30);
  EXPECT_EQ(s.cursor_row, 10);
  EXPECT_EQ(s.cursor_shape, 0x0708);
  EXPECT_EQ(s.text(44, 19, 6), "  OK  ");
  EXPECT_EQ(s.attr(45, 19), 0x20);
  EXPECT_EQ(s.text(54, 19, 6), " Ende ");
  // Shadow on the blank screen beneath.
  EXPECT_EQ(s.attr(66, 6), 0x00);
  EXPECT_EQ(s.attr(20, 22), 0x00);
  EXPECT_EQ(out_lines(r), (std::vector<std::string>{"ABCDEF", "1"}));
}

TEST(Mask, MonochromeColours) {
  const std::string script = "mask \"T\" pos 1 1 40 10\nfield 2 2 \"A\" 10\nfield 2 3 \"B\" 10\n"
                             "check 2 4 \"C\" \"C&\"\nbutton 2 8 \"OK\" 1\nendmask\nquit\n";
  const FormRun r = run_form(script, "snap Tab Tab Enter", {}, {"-m"});
  ASSERT_GE(r.snaps.size(), 1u);
  const Snapshot& s = r.snaps[0];
  EXPECT_EQ(s.attr(4, 3), 0x07);  // field with the focus
  EXPECT_EQ(s.attr(4, 4), 0x7F);  // field without
  EXPECT_EQ(s.attr(3, 5), 0x7F);  // check box without the focus
  EXPECT_EQ(s.attr(2, 2), 0x70);  // inside
  EXPECT_EQ(s.attr(1, 1), 0x70);  // frame
}

struct EditCase {
  const char* name;
  std::string initial;
  int length;
  std::string tmpl;  // "" for the default template
  std::string keys;
  std::string expected;
};

TEST(Mask, FieldEditingByKeys) {
  // Capacity does not depend on the cells shown: length 10 takes ten characters though only eight
  // are visible. Refused characters are skipped and typing goes on. Literal positions are not
  // stored, so two runs of ten digits keep 20 of the 21 fives typed. The two ranges given for X
  // add up: a and 1 pass, G does not. The 40 characters are cut to 10 although no key edits the
  // field.
  const EditCase cases[] = {
      {"insert", "", 30, "", "\"abc\"", "abc"},
      {"insert at the cursor", "abc", 30, "", "End Left \"X\"", "abXc"},
      {"cursor starts at the beginning", "abc", 30, "", "\"X\"", "Xabc"},
      {"right stops behind the text", "abc", 30, "", "Right Right Right Right Right \"X\"", "abcX"},
      {"refused character", "", 10, "5N", "\"1a2\"", "12"},
      {"refused literal position", "", 30, "10N^.10N", "\"12.5\"", "125"},
      {"backspace at the first position", "abc", 30, "", "Backspace", "abc"},
      {"backspace behind the text", "abc", 30, "", "End Backspace", "ab"},
      {"delete behind the last character", "abc", 30, "", "End Del", "abc"},
      {"delete at the cursor", "abc", 30, "", "Del", "bc"},
      {"delete everything", "ab", 30, "", "Home Del Del Del", ""},
      {"upper-case class", "", 30, "12U", "\"ab\u00e4\"", "AB\x8E"},
      {"lower-case class", "", 30, "12L", "\"AB\u00dc\"", "ab\x81"},
      {"field-local class", "", 30, "5X|X=a-f;X=0-9", "\"aG1\"", "a1"},
      {"capacity of the default template", "", 10, "", "\"abcdefghijkl\"", "abcdefghij"},
      {"fixed position is never typed", "", 30, "10N/-10N", "\"" + std::string(21, '5') + "\"", std::string(20, '5')},
      {"value cut to the capacity", std::string(40, 'x'), 10, "", "", std::string(10, 'x')},
      {"template cut at 83 positions", "", 100, "100T", "\"" + std::string(90, 'a') + "\"", std::string(83, 'a')},
      {"enter does nothing in a field", "", 30, "", "Enter \"x\"", "x"},
  };
  for (const EditCase& c : cases) {
    const std::string tmpl = c.tmpl.empty() ? "" : " \"" + c.tmpl + "\"";
    const std::string script = "let DIR = \"" + c.initial + "\"\nmask \"T\" 60 10\nfield 2 2 \"DIR\" " +
                               std::to_string(c.length) + tmpl + "\nbutton 2 8 \"OK\" 1\nendmask\n" +
                               report({"DIR", "str(MaskRet&)"});
    // Tab leaves the only field for the button and Enter presses it, which is why each case also
    // expects MaskRet& to be 1.
    const FormRun r = run_form(script, c.keys + " Tab Enter");
    EXPECT_EQ(r.result.exit_code, 0) << c.name << ": " << r.result.err;
    EXPECT_EQ(out_lines(r), (std::vector<std::string>{c.expected, "1"})) << c.name;
  }
}

TEST(Mask, ScrolledFieldShowsItsMarks) {
  const std::string script = "mask \"T\" pos 1 1 78 23\nfield 2 2 \"DIR\" 10 \"30T\"\nbutton 2 8 \"OK\" 1\nendmask\n" +
                             report({"DIR"});
  // Typing twelve characters leaves the cursor at position 12. Seven characters and the cursor
  // fill the eight cells, so the text is scrolled by 12 - 7 = 5 and starts with f. Home scrolls
  // back to a and brings up the right mark. After End, Left moves only the cursor, because
  // position 11 is still visible.
  const FormRun r = run_form(script, "\"abcdefghijkl\" snap Home snap End Left snap Tab Enter");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 3u);
  // pos 1 1 with 78 x 23 puts the frame on the screen's edges.
  EXPECT_EQ(r.snaps[0].text(1, 1, 1), "\u2554");
  EXPECT_EQ(r.snaps[0].text(80, 25, 1), "\u255D");
  // The field covers columns 3 to 12 of row 3: eight visible cells.
  const Snapshot& end = r.snaps[0];
  EXPECT_EQ(end.text(3, 3, 10), "\u25C4fghijkl  ");
  EXPECT_EQ(end.cursor_col, 11);
  const Snapshot& home = r.snaps[1];
  EXPECT_EQ(home.text(3, 3, 10), " abcdefgh\u25BA");
  EXPECT_EQ(home.cursor_col, 4);
  const Snapshot& left = r.snaps[2];
  EXPECT_EQ(left.text(3, 3, 10), "\u25C4fghijkl  ");
  EXPECT_EQ(left.cursor_col, 10);
  EXPECT_EQ(out_lines(r), (std::vector<std::string>{"abcdefghijkl"}));
}

TEST(Mask, UpAndDownMoveBetweenFieldsAndTheMouseFocuses) {
  const std::string script =
      "mask \"T\" pos 1 1 40 10\nfield 2 2 \"A\" 10\nfield 2 3 \"B\" 10\nbutton 2 8 \"OK\" 1\nendmask\n" +
      report({"A", "B"});
  // The result ac shows that a field keeps its cursor while the focus is elsewhere; a cursor put
  // back to the start would give ca. The last two Downs pass B and reach the button.
  const FormRun keys = run_form(script, "\"a\" Down \"b\" Up \"c\" Down Down Enter");
  EXPECT_EQ(out_lines(keys), (std::vector<std::string>{"ac", "b"}));
  // Field B is on row 4, and the click alone takes the focus there. A was never set and gives an
  // empty line, which out_lines keeps as an empty string.
  const FormRun mouse = run_form(script, "click 5 4 \"z\" Tab Enter");
  EXPECT_EQ(out_lines(mouse), (std::vector<std::string>{"", "z"}));
}

TEST(Mask, CheckBoxesFlipBitZero) {
  const std::string script =
      "let FLAG& = 2\nmask \"T\" pos 1 1 40 10\ncheck 2 2 \"Option\" \"FLAG&\"\ncheck 2 3 \"Zweite\" \"NEW&\"\n"
      "button 2 8 \"OK\" 1\nendmask\n" +
      report({"str(FLAG&)", "str(NEW&)"});
  // Flipping bit 0 turns 2 into 3 and leaves the other bits alone; both values show as marked.
  // NEW& is not set beforehand, shows as unmarked and becomes 1. On a check box Enter flips the
  // box instead of ending the mask, so another Tab and Enter are needed for the button.
  const FormRun r = run_form(script, "snap Space snap Tab Enter Tab Enter");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_GE(r.snaps.size(), 2u);
  EXPECT_EQ(r.snaps[0].text(3, 3, 10), "[X] Option");
  EXPECT_EQ(r.snaps[0].attr(3, 3), 0x1B);
  EXPECT_EQ(r.snaps[0].text(3, 4, 10), "[ ] Zweite");
  EXPECT_EQ(r.snaps[0].attr(12, 4), 0x13);
  EXPECT_EQ(r.snaps[1].text(3, 3, 10), "[X] Option");  // 3: still marked
  EXPECT_EQ(out_lines(r), (std::vector<std::string>{"3", "1"}));

  // One click lands inside the brackets and the other on the label text; both flip their box.
  const FormRun click = run_form(script, "click 4 3 click 8 4 Tab Enter");
  EXPECT_EQ(out_lines(click), (std::vector<std::string>{"3", "1"}));
}

struct SelectCase {
  int initial;
  const char* keys;
  int expected;
};

TEST(Mask, ChoiceGroupByKeysAndMouse) {
  // The choices are numbered 0 to 2. Left and Right stop at the ends without wrapping; a value of
  // 5 stays as it is on Right and drops to 4 on Left. The heading is on row 3 and the choices on
  // rows 4 to 6, so a click on row 6 selects 2 and one on the heading changes nothing.
  const SelectCase cases[] = {
      {5, "Right", 5},  {5, "Left", 4},        {0, "Left", 0},        {0, "Right Right Right Right", 2},
      {1, "Space Enter", 1}, {0, "click 4 6", 2}, {2, "click 4 3", 2}, {2, "Up Enter", 2},
  };
  for (const SelectCase& c : cases) {
    const std::string script = "let CH& = " + std::to_string(c.initial) +
                               "\nmask \"T\" pos 1 1 40 10\nselect 2 2 \"Auswahl\" \"CH&\" \"Eins\" \"Zwei\" \"Drei\"\n"
                               "button 2 8 \"OK\" 1\nendmask\n" +
                               report({"str(CH&)"});
    // Up moves the focus back to the button (wrapping), where Enter ends.
    const std::string tail = std::string(c.keys).find("Up") == 0 ? "" : " Tab Enter";
    const FormRun r = run_form(script, std::string(c.keys) + tail);
    EXPECT_EQ(r.result.exit_code, 0) << c.keys << ": " << r.result.err;
    EXPECT_EQ(out_lines(r), (std::vector<std::string>{std::to_string(c.expected)})) << c.initial << " " << c.keys;
  }
}

TEST(Mask, ChoiceGroupDrawing) {
  const std::string script =
      "let CH& = 1\nlet OUT& = 7\nmask \"T\" pos 1 1 40 10\nselect 2 2 \"Auswahl\" \"CH&\" \"Eins\" \"Zwei\"\n"
      "select 20 2 \"Weit\" \"OUT&\" \"A\"\nbutton 2 8 \"OK\" 1\nendmask\nquit\n";
  // The first group has the focus in the snapshot, so its choices show 0x1B against 0x13 in the
  // second. Two Tabs then lead past the second group to the button.
  const FormRun r = run_form(script, "snap Tab Tab Enter");
  ASSERT_GE(r.snaps.size(), 1u);
  const Snapshot& s = r.snaps[0];
  EXPECT_EQ(s.text(3, 3, 7), "Auswahl");
  EXPECT_EQ(s.attr(3, 3), 0x70);
  EXPECT_EQ(s.text(3, 4, 8), "( ) Eins");
  EXPECT_EQ(s.text(3, 5, 8), "(\u2022) Zwei");
  EXPECT_EQ(s.attr(3, 5), 0x1B);
  // A value beyond the choices marks none; the group without focus.
  EXPECT_EQ(s.text(21, 4, 5), "( ) A");
  EXPECT_EQ(s.attr(21, 4), 0x13);
}

TEST(Mask, SecondButtonSetsMaskRetAndKeepsTheEdits) {
  // The first Tab reaches OK and the second reaches Ende, whose number 2 goes into MaskRet&. The
  // typed text stays in DIR whichever button ends the mask, so a script that wants to cancel has
  // to look at MaskRet& itself.
  const FormRun keys = run_form("let DIR = \"\"\n" + GETDIR + report({"DIR", "str(MaskRet&)"}), "\"xy\" Tab Tab Enter");
  EXPECT_EQ(out_lines(keys), (std::vector<std::string>{"xy", "2"}));
  const FormRun mouse = run_form("let DIR = \"\"\n" + GETDIR + report({"DIR", "str(MaskRet&)"}), "\"q\" click 56 19");
  EXPECT_EQ(out_lines(mouse), (std::vector<std::string>{"q", "2"}));
  // Esc does nothing: the mask has no close box.
  const FormRun esc = run_form("let DIR = \"\"\n" + GETDIR + report({"DIR", "str(MaskRet&)"}), "Esc \"e\" Tab Enter");
  EXPECT_EQ(out_lines(esc), (std::vector<std::string>{"e", "1"}));
}

TEST(Mask, FieldFollowsAVariableChangedByTheHelpLabel) {
  // The help label empties the variable while the cursor stands behind its
  // old end; editing goes on from the value as it now is.
  const std::string script = "sethelp \"H\"\nlet DIR = \"abcdef\"\nmask \"T\" 60 10\nfield 2 2 \"DIR\" 30\n"
                             "button 2 8 \"OK\" 1\nendmask\n" +
                             report({"DIR"}) + ":H\nlet DIR = \"xy\"\nreturn\n";
  // F1 runs label H while the cursor is at position 6, behind abcdef. The value is then xy, the
  // cursor counts as 2, and Backspace removes the y.
  const FormRun back = run_form(script, "End F1 Backspace Tab Enter");
  EXPECT_EQ(back.result.exit_code, 0) << back.result.err;
  EXPECT_EQ(out_lines(back), (std::vector<std::string>{"x"}));
  // From 2, three Lefts stop at 0, Del removes the x and z goes in front of the y. A cursor left
  // at 6 would only come down to 3, where Del finds nothing.
  const FormRun del = run_form(script, "End F1 Left Left Left Del \"z\" Tab Enter");
  EXPECT_EQ(out_lines(del), (std::vector<std::string>{"zy"}));
}

struct ErrorCase {
  std::string script;
  std::string message;
};

TEST(Mask, BlocksThatCannotRunAreRefused) {
  // A block is refused for a foreign command inside it, for a script that ends before endmask and
  // for having no button; a button numbered 0 does not count as one. The exit code is 10 each
  // time, not the 20 of a failed list command.
  const ErrorCase cases[] = {
      {"mask \"T\" 40 10\nbutton 2 2 \"OK\" 1\nlet A = \"x\"\nendmask\nquit\n", "Zeile 3: RUNTIME: endmask expected"},
      {"mask \"T\" 40 10\nbutton 2 2 \"OK\" 1\n", "Zeile 3: RUNTIME: endmask expected"},
      {"mask \"T\" 40 10\nfield 2 2 \"A\" 10\nendmask\nquit\n", "Zeile 3: RUNTIME: mask has no button"},
      {"mask \"T\" 40 10\nbutton 2 2 \"OK\" 0\nendmask\nquit\n", "Zeile 3: RUNTIME: mask has no button"},
  };
  for (const ErrorCase& c : cases) {
    const FormRun r = run_form(c.script, "");
    EXPECT_EQ(r.result.exit_code, 10) << c.script;
    EXPECT_NE(r.result.err.find(c.message), std::string::npos) << r.result.err;
  }
}

}  // namespace
}  // namespace dosinst::test
