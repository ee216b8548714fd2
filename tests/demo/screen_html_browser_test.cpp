// The --screen-html page of the demo's walk and of a run-time error, in a
// real browser: headless Chromium renders a snapshot to a PNG, and the
// pixels of chosen cells (the grey message box, its shadow, the cyan
// focused button, the red error box) must be the text mode's colours; a
// cell with a glyph must differ from a blank one. The page must parse as
// HTML without a single error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "dialogs/screen_text.h"
#include "frontend/screen_html.h"
#include "headless_browser.h"
#include "png_pixels.h"

namespace dosinst {
namespace {

using test::PngPixels;
using test::Rgb;
using test::rgb_of;

// The viewer shows the snapshot in view at the top: 8 pixels of padding,
// the caption line, then the cells.
constexpr int VIEW_LEFT = 8, VIEW_TOP = 8 + 24;
constexpr int VIEW_WIDTH = 816, VIEW_HEIGHT = 540;

struct Cell {
  int col, row;  // 1-based
};

// The pixels of one cell, row after row.
std::vector<Rgb> cell_pixels(const PngPixels& png, Cell c) {
  std::vector<Rgb> out;
  const int x0 = VIEW_LEFT + (c.col - 1) * HTML_CELL_WIDTH, y0 = VIEW_TOP + (c.row - 1) * HTML_CELL_HEIGHT;
  for (int y = y0; y < y0 + HTML_CELL_HEIGHT; ++y)
    for (int x = x0; x < x0 + HTML_CELL_WIDTH; ++x) out.push_back(png.at(x, y));
  return out;
}

std::set<Rgb> colours_of(const std::vector<Rgb>& pixels) { return {pixels.begin(), pixels.end()}; }

// A glyph in colour `ink` on `paper`: both are there, and every pixel lies
// between them (the font's smoothed edges), channel by channel.
bool drawn_in(const std::vector<Rgb>& pixels, Rgb ink, Rgb paper) {
  const std::set<Rgb> seen = colours_of(pixels);
  if (!seen.count(ink) || !seen.count(paper)) return false;
  for (const Rgb& p : pixels)
    for (size_t i = 0; i < 3; ++i)
      if (p[i] + 2 < std::min(ink[i], paper[i]) || p[i] > std::max(ink[i], paper[i]) + 2) return false;
  return true;
}

// The 1-based cell where `text` begins on the screen.
Cell find_text(const std::vector<std::string>& screen, const std::string& text) {
  for (size_t r = 0; r < screen.size(); ++r) {
    const size_t at = screen[r].find(text);
    if (at == std::string::npos) continue;
    int col = 1;
    for (size_t i = 0; i < at; ++i)
      if ((static_cast<unsigned char>(screen[r][i]) & 0xC0) != 0x80) ++col;
    return {col, static_cast<int>(r) + 1};
  }
  ADD_FAILURE() << "not on the screen: " << text;
  return {1, 1};
}

PngPixels render(const std::string& page, int snapshot) {
  const std::string png = page + "." + std::to_string(snapshot) + ".png";
  std::string error;
  PngPixels pixels;
  EXPECT_TRUE(test::render_page(page, "#s" + std::to_string(snapshot), VIEW_WIDTH, VIEW_HEIGHT, png, error)) << error;
  EXPECT_TRUE(test::read_png(png, pixels, error)) << error;
  EXPECT_EQ(pixels.width, VIEW_WIDTH);
  EXPECT_EQ(pixels.height, VIEW_HEIGHT);
  return pixels;
}

// The errors an HTML5 parser reports on the file (python3-html5lib in
// strict mode); empty when it parses cleanly.
std::string html_parse_errors(const std::string& page) {
  const std::string command =
      "/usr/bin/python3 -c 'import sys, html5lib\n"
      "p = html5lib.HTMLParser(strict=True)\n"
      "try:\n"
      "    p.parse(open(sys.argv[1], \"rb\"))\n"
      "except Exception as e:\n"
      "    print(\"parse error:\", e, p.errors)\n"
      "    sys.exit(1)\n' " +
      test::shell_quoted_path(page) + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[1024];
  size_t n = 0;
  while (p != nullptr && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = p != nullptr ? ::pclose(p) : -1;
  return status == 0 ? std::string() : "status " + std::to_string(status) + ": " + out;
}

class ScreenHtmlInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::browser_available()) << "chromium is needed for the page tests";
  }
  test::TempDir out;
};

TEST_F(ScreenHtmlInBrowser, TheDemoWalkInItsColours) {
  test::DemoDrives d;
  const std::string page = out.path() + "/walk.html";
  // Welcome, help, hard-disk chooser, confirmation, mask, read-me, closing text.
  const test::RunResult r =
      d.run("snap F1 snap Esc Enter snap Enter snap Enter snap Tab Enter snap Esc snap Enter", {"--screen-html", page});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_EQ(html_parse_errors(page), "");

  const std::vector<std::string>& welcome = r.screens[0];
  const PngPixels png = render(page, 1);
  const Rgb grey = rgb_of("#aaaaaa"), black = rgb_of("#000000"), blue = rgb_of("#0000aa"),
            cyan = rgb_of("#00aaaa");

  // The cells stand where the page puts them: the title bar on row 1, the
  // background pattern (blue dots on grey) from row 2.
  EXPECT_EQ(colours_of(cell_pixels(png, {1, 1})), std::set<Rgb>{grey});
  EXPECT_TRUE(drawn_in(cell_pixels(png, {1, 2}), blue, grey));
  EXPECT_TRUE(drawn_in(cell_pixels(png, {80, 24}), blue, grey));
  EXPECT_EQ(colours_of(cell_pixels(png, {80, 25})), std::set<Rgb>{grey});

  // Inside the grey message box: a blank cell is all grey, the letter
  // beside it has glyph pixels too.
  const Cell text = find_text(welcome, "Dieses Programm");
  const Cell blank{text.col - 1, text.row};
  EXPECT_EQ(colours_of(cell_pixels(png, blank)), std::set<Rgb>{grey});
  EXPECT_NE(cell_pixels(png, text), cell_pixels(png, blank));
  EXPECT_GT(colours_of(cell_pixels(png, text)).size(), 1u);
  EXPECT_TRUE(colours_of(cell_pixels(png, text)).count(grey));

  // The shadow right of the frame: the background pattern in dark blue on
  // black (attribute 01h over the pattern's character).
  const Cell frame = find_text(welcome, "\xE2\x95\x91 Dieses");  // the left frame line
  const Cell right_frame{frame.col + 45, frame.row};
  ASSERT_EQ(test::columns(welcome[static_cast<size_t>(frame.row - 1)], right_frame.col, 1), "\xE2\x95\x91");
  EXPECT_TRUE(drawn_in(cell_pixels(png, {right_frame.col + 1, frame.row}), blue, black));
  EXPECT_TRUE(drawn_in(cell_pixels(png, {right_frame.col + 2, frame.row}), blue, black));

  // The focused button "Weiter": cyan, the blank before its name too.
  const Cell button = find_text(welcome, "Weiter");
  EXPECT_EQ(colours_of(cell_pixels(png, {button.col - 1, button.row})), std::set<Rgb>{cyan});
  EXPECT_TRUE(colours_of(cell_pixels(png, button)).count(cyan));
  // The other button is not focused: green.
  const Cell other = find_text(welcome, "Ende ");
  EXPECT_EQ(colours_of(cell_pixels(png, {other.col + 4, other.row})), std::set<Rgb>{rgb_of("#00aa00")});

  // The address picks the snapshot in view: the fourth is the
  // confirmation, whose focused button is " OK ".
  const PngPixels confirmation = render(page, 4);
  const Cell ok = find_text(r.screens[3], " OK ");
  EXPECT_EQ(colours_of(cell_pixels(confirmation, ok)), std::set<Rgb>{cyan});
  EXPECT_NE(cell_pixels(confirmation, ok), cell_pixels(png, ok));
}

// The arrow keys step through the snapshots: typed into the page (held in
// a frame of a page that types them), Right, Right, Down and Left from the
// first show the third, exactly as its own address shows it.
TEST_F(ScreenHtmlInBrowser, TheArrowKeysStepThroughTheSnapshots) {
  test::DemoDrives d;
  const std::string page = out.path() + "/walk.html";
  // Welcome, hard-disk chooser, confirmation, mask, and on to the end.
  const test::RunResult r =
      d.run("snap Enter snap Enter snap Enter snap Tab Enter Esc Enter", {"--screen-html", page});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string typing = out.write(
      "typing.html",
      "<!DOCTYPE html><html><head><style>body{margin:0}iframe{border:0;width:816px;height:540px;display:block}"
      "</style></head><body><iframe src=\"walk.html#s1\" onload=\"var d=this.contentDocument;"
      "['ArrowRight','ArrowRight','ArrowDown','ArrowLeft'].forEach(function(k){"
      "d.dispatchEvent(new KeyboardEvent('keydown',{key:k,bubbles:true}));});\"></iframe></body></html>");
  const std::string png = out.path() + "/typed.png";
  std::string error;
  ASSERT_TRUE(test::render_page(typing, "", VIEW_WIDTH, VIEW_HEIGHT, png, error, true)) << error;
  PngPixels typed;
  ASSERT_TRUE(test::read_png(png, typed, error)) << error;
  const PngPixels third = render(page, 3), first = render(page, 1);
  EXPECT_TRUE(typed.rgb == third.rgb) << "the typed keys did not lead to the third snapshot";
  EXPECT_FALSE(typed.rgb == first.rgb);
}

TEST_F(ScreenHtmlInBrowser, TheRunTimeErrorBoxIsRed) {
  test::TempDir c;
  const std::string page = out.path() + "/error.html";
  const test::RunResult r =
      test::run_script("back \" Test\" \"x\" \"y\"\r\ngoto \"Nirgends\"\r\nquit\r\n", "snap Enter",
                       {"--screen-html", page}, &c);
  ASSERT_EQ(r.exit_code, 20) << r.err;
  ASSERT_GE(r.screens.size(), 1u);
  EXPECT_EQ(html_parse_errors(page), "");
  const PngPixels png = render(page, 1);
  const Cell message = find_text(r.screens[0], "RUNTIME");
  EXPECT_EQ(colours_of(cell_pixels(png, {message.col - 1, message.row})), std::set<Rgb>{rgb_of("#aa0000")});
  // The message in bright white on the red.
  EXPECT_TRUE(drawn_in(cell_pixels(png, message), rgb_of("#ffffff"), rgb_of("#aa0000")));
  // Its button has the focus: cyan.
  const Cell button = find_text(r.screens[0], "Abbruch");
  EXPECT_EQ(colours_of(cell_pixels(png, {button.col - 1, button.row})), std::set<Rgb>{rgb_of("#00aaaa")});
}

// The parse check itself catches a broken page, so a clean result means
// something.
TEST(HtmlParseCheck, ReportsABrokenPage) {
  test::TempDir dir;
  const std::string page = dir.write("broken.html", "<!DOCTYPE html><html><head><title>x</title></head><body><i "
                                                    "class=a>x</b></body></html>");
  EXPECT_NE(html_parse_errors(page), "");
  const std::string good = dir.write("good.html", screen_html_page({}));
  EXPECT_EQ(html_parse_errors(good), "");
}

}  // namespace
}  // namespace dosinst
