// --screen-html in a real terminal (tmux, 80x25): F12 adds a snapshot of
// the screen at that moment and the final screen follows at the end;
// when the script has made F12 a hot key, F12 is the script's.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_run.h"
#include "support/tmux_pane.h"

namespace dosinst {
namespace {

using namespace std::chrono_literals;

// The text between the tags of each caption, in page order, so one comparison with a list checks
// the number, the order and the labels of the snapshots.
std::vector<std::string> captions(const std::string& html) {
  const std::regex caption("<figcaption>([^<]*)</figcaption>");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), caption); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// Each cell is an element of its own, so a word never stands in the page as one run of characters.
// Removing every seam between two neighbouring cells, in colour (c) or grey (m) classes, joins the
// glyphs and makes words searchable.
std::string glyph_text(const std::string& html) {
  return std::regex_replace(html, std::regex("</i><i class=[cm][0-9a-f]{2}>"), "");
}

const char* const TWO_WAITS =
    "echowin 5 5 30 6\necho \"erstens\"\nwaitkey\necho \"zweitens\"\nwaitkey\nquit\n"
    ":f12\nfileopen 1 \"HOT.TXT\"\nfilewrite 1 \"F12\"\nfileclose 1\nreturn\n";

TEST(ScreenHtmlInTmux, F12TakesASnapshotAndTheFinalScreenFollows) {
  test::TempDir dir;
  dir.write("INSTALL.SCR", TWO_WAITS);
  test::TmuxPane pane(test::dosinst_in_pane(dir, "--screen-html page.html"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("erstens")) << pane.capture();
  pane.keys("F12");
  // A snapshot leaves nothing on the screen to wait for, so a fixed pause gives a wrongly ended
  // wait time to show "zweitens".
  std::this_thread::sleep_for(300ms);
  // F12 did not end the wait: the screen is still the first one.
  EXPECT_EQ(pane.capture().find("zweitens"), std::string::npos);
  pane.keys("x");
  ASSERT_TRUE(pane.wait_for("zweitens")) << pane.capture();
  pane.keys("x");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0) << dir.read("err.txt");
  const std::string html = dir.read("page.html");
  EXPECT_EQ(captions(html), (std::vector<std::string>{"1 \xC2\xB7 F12", "2 \xC2\xB7 final screen"}));
  // Cut before the second figure, so that text of the final screen cannot count for the first
  // snapshot.
  const std::string first = glyph_text(html.substr(0, html.find("<figure><figcaption>2 ")));
  EXPECT_NE(first.find("erstens"), std::string::npos);
  EXPECT_EQ(first.find("zweitens"), std::string::npos);
  EXPECT_FALSE(dir.exists("HOT.TXT"));
}

TEST(ScreenHtmlInTmux, AHotKeyOnF12IsTheScripts) {
  test::TempDir dir;
  // The hot key has to be set before the first waitkey. 134 is 86h, the BIOS scan code of F12, and
  // 0 is its character.
  dir.write("INSTALL.SCR", std::string("hotkey 134 0 \"f12\"\n") + TWO_WAITS);
  test::TmuxPane pane(test::dosinst_in_pane(dir, "--screen-html page.html"));
  ASSERT_TRUE(pane.ok()) << "tmux is needed for the terminal tests";
  ASSERT_TRUE(pane.wait_for("erstens")) << pane.capture();
  pane.keys("F12");
  // The label has run before x is typed, so the key press cannot overtake F12.
  ASSERT_TRUE(test::wait_for_file(dir, "HOT.TXT")) << pane.capture();
  pane.keys("x");
  ASSERT_TRUE(pane.wait_for("zweitens")) << pane.capture();
  pane.keys("x");
  ASSERT_TRUE(test::wait_for_file(dir, "exit.txt")) << pane.capture();
  EXPECT_EQ(test::pane_exit_code(dir), 0) << dir.read("err.txt");
  EXPECT_EQ(captions(dir.read("page.html")), (std::vector<std::string>{"1 \xC2\xB7 final screen"}));
}

}  // namespace
}  // namespace dosinst
