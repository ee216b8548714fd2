// A person works through an installer in the terminal (tmux types and
// clicks) with --record; the recorded key script then drives the same
// installer headless, which must end the same way: the same files, the
// same last screen, the same exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TmuxPane;

// The rows of the first snapshot in a snapshot file.
std::vector<std::string> first_snapshot(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line) && line != "\f";) rows.push_back(line);
  return rows;
}

// The 1-based screen column of the byte at `offset` of a UTF-8 row.
int utf8_column(const std::string& row, size_t offset) {
  int column = 1;
  for (size_t i = 0; i < offset; ++i)
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
  return column;
}

std::string sgr_mouse(int column, int row, bool press) {
  return "\033[<0;" + std::to_string(column) + ";" + std::to_string(row) + (press ? "M" : "m");
}

// A mask with a field and a check box, a menu, a message box and a last
// wait; what was chosen goes to RESULT.TXT.
const char* const INSTALLER =
    "let DIR = \"C:\\ALT\"\n"
    "mask \"T\" pos 1 1 40 10\nfield 2 2 \"DIR\" 20\ncheck 2 4 \"Option\" \"FLAG&\"\nbutton 2 8 \"OK\" 1\nendmask\n"
    "menu \" Men\x81 \" \"a\" \"~A~lpha\" alpha \"b\" \"~B~eta\" beta endmenu\n"
    ":alpha\nlet M = \"alpha\"\ngoto \"weiter\"\n"
    ":beta\nlet M = \"beta\"\n"
    ":weiter\nfileopen 1 \"RESULT.TXT\"\nfilewrite 1 DIR\nfilewrite 1 str(FLAG&)\nfilewrite 1 M\nfileclose 1\n"
    "msg \" Fertig \" \"Alles gut\" msgopt \"O\" \" ~O~K \" fertig \"E\" \" ~E~nde \" ende endmsg\n"
    ":fertig\necho \"fertig\"\nwaitkey\nquit\n"
    ":ende\nquit\n";

TEST(RecordAndReplay, RecordedTerminalSessionRepeatsHeadless) {
  TempDir terminal_c;
  terminal_c.write("INSTALL.SCR", INSTALLER);
  TmuxPane pane(test::dosinst_in_pane(terminal_c, "--record rec.txt --screen screen.txt"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";

  // The mask: edit the field, tick the box with the mouse, leave by OK.
  ASSERT_TRUE(pane.wait_for("Option")) << pane.capture();
  for (const char* k : {"End", "BSpace", "BSpace", "BSpace"}) {
    pane.keys(k);
    std::this_thread::sleep_for(50ms);
  }
  pane.keys("-l 'NEU-\xC3\x84\xC3\x96'");  // typed as UTF-8: Ä and Ö
  std::this_thread::sleep_for(200ms);
  pane.raw(sgr_mouse(4, 5, true));
  std::this_thread::sleep_for(120ms);
  pane.raw(sgr_mouse(4, 5, false));
  std::this_thread::sleep_for(120ms);
  pane.keys("Tab");
  std::this_thread::sleep_for(50ms);
  pane.keys("Enter");

  // The menu: the second entry.
  ASSERT_TRUE(pane.wait_for("Alpha")) << pane.capture();
  pane.keys("Down");
  std::this_thread::sleep_for(50ms);
  pane.keys("Enter");

  // The message box: " OK " clicked.
  ASSERT_TRUE(pane.wait_for("Alles gut")) << pane.capture();
  std::this_thread::sleep_for(100ms);
  const auto rows = pane.capture();
  int row = 0, column = 0;
  std::istringstream in(rows);
  for (std::string line; column == 0 && std::getline(in, line);) {
    ++row;
    const size_t at = line.find(" OK ");
    if (at != std::string::npos) column = utf8_column(line, at) + 1;  // on the "O"
  }
  ASSERT_GT(column, 0) << rows;
  pane.raw(sgr_mouse(column, row, true));
  std::this_thread::sleep_for(120ms);
  pane.raw(sgr_mouse(column, row, false));

  ASSERT_TRUE(pane.wait_for("fertig")) << pane.capture();
  pane.keys("x");
  ASSERT_TRUE(test::wait_for_file(terminal_c, "exit.txt")) << pane.capture();
  const int terminal_code = test::pane_exit_code(terminal_c);
  ASSERT_EQ(terminal_code, 0) << terminal_c.read("err.txt");
  ASSERT_EQ(terminal_c.read("RESULT.TXT"), "C:\\NEU-\x8E\x99\r\n1\r\nbeta\r\n");
  const std::string record = terminal_c.read("rec.txt");

  // The recorded script, as a person would read it.
  EXPECT_NE(record.find("End\nBackspace\nBackspace\nBackspace\n\"NEU-\xC3\x84\xC3\x96\"\npress 4 5\nrelease\nTab\nEnter\n"),
            std::string::npos)
      << record;

  TempDir headless_c;
  const test::RunResult replay = test::run_script(INSTALLER, record, {}, &headless_c);
  EXPECT_EQ(replay.exit_code, terminal_code) << replay.err << "\n" << record;
  EXPECT_EQ(headless_c.read("RESULT.TXT"), terminal_c.read("RESULT.TXT"));
  EXPECT_EQ(replay.last_screen(), first_snapshot(terminal_c.read("screen.txt")));
}

}  // namespace
}  // namespace dosinst
