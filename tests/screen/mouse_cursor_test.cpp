// The dialogs' software mouse cursor when the help key runs a dialog of its
// own while the pointer rests on the waiting dialog.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace dosinst::test {
namespace {

// The attribute of a cell (1-based) in snapshot `index` of a run with
// --screen-attrs: each row line is followed by its attributes in hex, and
// each snapshot ends with a form feed line and a cursor line.
int attr_at(const RunResult& r, size_t index, int column, int row) {
  std::vector<std::string> lines;
  std::istringstream in(r.snapshot_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const size_t at = index * 52 + static_cast<size_t>(2 * (row - 1) + 1);
  if (at >= lines.size()) return -1;
  return std::stoi(lines[at].substr(static_cast<size_t>(2 * (column - 1)), 2), nullptr, 16);
}

// A box with one button; F1 shows a help box above it. The box fills
// columns 36-44, rows 10-16: text "Hallo" on row 12 from column 38, the
// button face " OK " on row 14 from column 38 (focused: 3Fh, its
// highlighted "O" 3Eh).
const char* const SCRIPT =
    "sethelp \"hilfe\"\n"
    "msg \" T \" \"Hallo\" msgopt \"o\" \" ~O~K \" ok endmsg\n"
    ":ok\nquit\n"
    ":hilfe\nmsg \" Hilfe \" \"x\" endmsg\nreturn\n";

TEST(MouseCursor, HelpBoxOverTheWaitingDialogLeavesNoStrayCell) {
  struct Case {
    int column, row;  // where the pointer rests while F1 is pressed
    int normal;       // the cell's attribute without the cursor
  };
  const Case cases[] = {
      {39, 14, 0x3E},  // on the button, which is redrawn when the help box closes
      {40, 14, 0x3F},
      {38, 12, 0x70},  // on the box's text, which only the screen copy restores
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
    const std::string at = std::to_string(c.column) + " " + std::to_string(c.row);
    // Snapshots: 0 pointer on the cell, 1 help box shown, 2 help box closed,
    // 3 pointer moved to the top-left corner.
    const RunResult r =
        run_script(SCRIPT, "move " + at + " snap F1 snap Esc snap move 1 1 snap Enter", {"--screen-attrs", "--mouse"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(attr_at(r, 0, c.column, c.row), c.normal ^ 0x77);
    EXPECT_EQ(attr_at(r, 2, c.column, c.row), c.normal ^ 0x77);  // the cursor is back on its cell
    EXPECT_EQ(attr_at(r, 3, c.column, c.row), c.normal);         // and leaves it as it was
    EXPECT_EQ(attr_at(r, 3, 1, 1), 0x07 ^ 0x77);
  }
}

}  // namespace
}  // namespace dosinst::test
