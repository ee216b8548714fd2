// The --screen-html page: one grid of 2000 cells per snapshot with a class
// per attribute, the colour and grey rules behind those classes, glyphs and
// escaping, the cursor in its shape, captions; and the page a headless run
// writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frontend/screen_html.h"
#include "support/headless_run.h"

namespace dosinst {
namespace {

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

ScreenPicture blank_picture(uint8_t attribute = 0x07) {
  ScreenPicture p;
  for (size_t i = 0; i < 2000; ++i) {
    p.cells[i * 2] = ' ';
    p.cells[i * 2 + 1] = attribute;
  }
  p.shape = 0x2000;
  return p;
}

void put(ScreenPicture& p, int col, int row, uint8_t ch, uint8_t attribute) {
  const size_t i = static_cast<size_t>(row * 80 + col) * 2;
  p.cells[i] = ch;
  p.cells[i + 1] = attribute;
}

// The CSS rule of one class.
std::string rule(const std::string& page, const std::string& cls) {
  const size_t at = page.find("\n." + cls + "{");
  if (at == std::string::npos) return "";
  return page.substr(at + 1, page.find('}', at) - at);
}

TEST(ScreenHtml, EveryCellAsVideoMemoryHoldsIt) {
  ScreenPicture p = blank_picture(0x17);
  put(p, 0, 0, 0xC9, 0x1F);   // frame corner
  put(p, 1, 0, '<', 0x4F);
  put(p, 2, 0, '&', 0x4F);
  put(p, 3, 0, 0x00, 0x70);   // NUL shows as a blank
  put(p, 4, 0, 0x84, 0x9E);   // a umlaut, blinking
  p.caption = "key script line 3";
  const std::string page = screen_html_page({p, blank_picture()});
  EXPECT_EQ(count_of(page, "<figure>"), 2u);
  EXPECT_EQ(count_of(page, "<i class="), 4000u);
  EXPECT_NE(page.find("<i class=c1f>\xE2\x95\x94</i><i class=c4f>&lt;</i><i class=c4f>&amp;</i>"
                      "<i class=c70> </i><i class=c9e>\xC3\xA4</i><i class=c17> </i>"),
            std::string::npos);
  EXPECT_NE(page.find("<figcaption>1 \xC2\xB7 key script line 3</figcaption>"), std::string::npos);
  EXPECT_NE(page.find("<figure><figcaption>2 \xC2\xB7 </figcaption>"), std::string::npos);
  // Self-contained: nothing is loaded from elsewhere.
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  EXPECT_EQ(page.find("url("), std::string::npos);
}

TEST(ScreenHtml, AttributeClassesInColourAndInGreys) {
  const std::string page = screen_html_page({});
  struct Case {
    const char* cls;
    const char* expected;
  };
  const Case cases[] = {
      {"c1f", ".c1f{color:#ffffff;background:#0000aa"},
      {"c4f", ".c4f{color:#ffffff;background:#aa0000"},
      {"c3f", ".c3f{color:#ffffff;background:#00aaaa"},
      {"c70", ".c70{color:#000000;background:#aaaaaa"},
      {"c06", ".c06{color:#aa5500;background:#000000"},
      {"c78", ".c78{color:#555555;background:#aaaaaa"},
      // bit 7 blinks: the background stays the dark one
      {"c9e", ".c9e{color:#ffff55;background:#0000aa;animation:blink"},
      // a monochrome display as the terminal shows it without colours
      {"m07", ".m07{color:#aaaaaa;background:#000000"},
      {"m0f", ".m0f{color:#ffffff;background:#000000"},
      {"m70", ".m70{color:#000000;background:#aaaaaa"},
      {"m78", ".m78{color:#000000;background:#ffffff"},
      {"m01", ".m01{color:#aaaaaa;background:#000000;text-decoration:underline"},
      {"m00", ".m00{color:#000000;background:#000000"},
      {"m87", ".m87{color:#aaaaaa;background:#000000;animation:blink"},
  };
  for (const Case& c : cases) EXPECT_EQ(rule(page, c.cls).rfind(c.expected, 0), 0u) << rule(page, c.cls);
  EXPECT_EQ(rule(page, "c1f").find("animation"), std::string::npos);
  EXPECT_EQ(rule(page, "m07").find("underline"), std::string::npos);
}

TEST(ScreenHtml, MonochromePicturesUseTheGreyClasses) {
  ScreenPicture p = blank_picture(0x07);
  p.monochrome = true;
  const std::string page = screen_html_page({p});
  EXPECT_EQ(count_of(page, "<i class=m07>"), 2000u);
  EXPECT_EQ(count_of(page, "<i class=c"), 0u);
}

TEST(ScreenHtml, TheCursorInItsShape) {
  struct Case {
    const char* name;
    uint16_t cursor, shape;
    bool monochrome;
    const char* expected;  // the cursor element, or "" when hidden
  };
  const Case cases[] = {
      {"underline at column 5, row 4", 0x0304, 0x0607, false, "left:40px;top:75px;height:5px;background:#ffff55"},
      {"full block", 0x0000, 0x0007, false, "left:0px;top:0px;height:20px;background:#ffff55"},
      {"end beyond the cell is cut", 0x0000, 0x0708, false, "left:0px;top:17px;height:3px"},
      {"monochrome, 14 lines", 0x0000, 0x0B0C, true, "left:0px;top:15px;height:3px;background:#aaaaaa"},
      {"bit 13 hides it", 0x0000, 0x2607, false, ""},
      {"start below the end hides it", 0x0000, 0x0700, false, ""},
      {"off the screen", 0x1900, 0x0607, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenPicture p = blank_picture(0x1E);
    if (c.monochrome) {
      p = blank_picture(0x07);
      p.monochrome = true;
      p.char_height = 14;
    } else {
      p.char_height = 8;
    }
    p.cursor = c.cursor;
    p.shape = c.shape;
    const std::string page = screen_html_page({p});
    if (*c.expected == 0) {
      EXPECT_EQ(page.find("<div class=cursor"), std::string::npos);
    } else {
      EXPECT_NE(page.find(std::string("<div class=cursor style=\"") + c.expected), std::string::npos) << page.substr(page.find("</i><div") + 4, 120);
    }
  }
}

TEST(ScreenHtml, AHeadlessRunWritesEverySnapAndTheFinalScreen) {
  test::TempDir dir;
  const std::string page = dir.path() + "/page.html";
  const test::RunResult r = test::run_script("echowin 5 5 30 6\necho \"warte\"\nwaitkey\nwaitkey\nquit\n",
                                             "snap Enter\n# a comment\n\nsnap\nEnter", {"--screen-html", page});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string html = dir.read("page.html");
  EXPECT_EQ(count_of(html, "<figure>"), 3u);
  const std::regex caption("<figcaption>([^<]*)</figcaption>");
  std::vector<std::string> captions;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), caption); it != std::sregex_iterator(); ++it)
    captions.push_back((*it)[1]);
  EXPECT_EQ(captions, (std::vector<std::string>{"1 \xC2\xB7 key script line 1", "2 \xC2\xB7 key script line 4",
                                                "3 \xC2\xB7 final screen"}));
  // The cells' glyphs, read one after the other, hold the echoed text.
  const std::string glyphs = std::regex_replace(html, std::regex("</i><i class=[cm][0-9a-f]{2}>"), "");
  EXPECT_NE(glyphs.find("warte"), std::string::npos);
  EXPECT_FALSE(dir.exists("page.html.tmp"));
}

// A run on a monochrome adapter is drawn in the greys, by the terminal's
// rule for a terminal without colours.
TEST(ScreenHtml, AMonochromeAdapterIsDrawnInGreys) {
  for (const char* video : {"mda", "hercules", "vga-mono"}) {
    SCOPED_TRACE(video);
    test::TempDir dir;
    const std::string page = dir.path() + "/page.html";
    const test::RunResult r = test::run_script("echowin 5 5 30 6\necho \"warte\"\nwaitkey\nquit\n", "snap Enter",
                                               {"--screen-html", page, "--video", video});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string html = dir.read("page.html");
    EXPECT_EQ(count_of(html, "<i class=c"), 0u);
    EXPECT_EQ(count_of(html, "<i class=m"), 4000u);
  }
}

TEST(ScreenHtml, AFileThatCannotBeWrittenAtTheStartIsASetUpError) {
  test::TempDir dir;
  const std::string path = dir.path() + "/no/such/page.html";
  const test::RunResult r = test::run_script("quit\n", "", {"--screen-html", path});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("dosinst: --screen-html: cannot write '" + path + "': No such file or directory"),
            std::string::npos)
      << r.err;
}

// A device named as the page gets the whole page once, at the end; when
// that fails, the failure is reported with the installer's own exit code
// and the run ends with 2, as for every host output file.
TEST(ScreenHtml, ADeviceGetsThePageAtTheEndAndItsFailureIsReported) {
  const test::RunResult full = test::run_script("waitkey\nquit\n", "snap Enter", {"--screen-html", "/dev/full"});
  EXPECT_EQ(full.exit_code, 2) << full.err;
  EXPECT_NE(full.err.find("dosinst: --screen-html: cannot write '/dev/full': No space left on device (the installer "
                          "ended with exit code 0)"),
            std::string::npos)
      << full.err;
  // Through a pipe: one page, whole.
  test::TempDir dir;
  dir.write("INSTALL.SCR", "waitkey\nwaitkey\nquit\n");
  const std::string command = std::string(DOSINST_BINARY_DIR) + "/dosinst --headless --keys /dev/null --drive C=" +
                              dir.path() + " --screen-html /dev/stdout -fC:\\INSTALL.SCR 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string html;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) html.append(buffer, n);
  ::pclose(p);
  EXPECT_EQ(count_of(html, "<!DOCTYPE html>"), 1u);
  EXPECT_EQ(count_of(html, "<figure>"), 1u);  // the final screen
  EXPECT_EQ(html.rfind("</html>\n"), html.size() - 8);
}

// The page is whole after every snapshot: a program the installer runs
// between two snapshots copies it, and the copy is a complete page with
// the first snapshot; at the end the page holds all of them.
TEST(ScreenHtml, ThePageIsCompleteAfterEverySnapshot) {
  test::TempDir c, out;
  const std::string page = out.path() + "/page.html";
  const std::string program = c.write("COPYPAGE", "#!/bin/sh\ncp '" + page + "' MID.HTM\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const test::RunResult r = test::run_script("waitkey\nexecquiet \"COPYPAGE\"\nwaitkey\nquit\n", "snap Enter snap Enter",
                                             {"--screen-html", page, "--allow-host-programs"}, &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string middle = c.read("MID.HTM");
  EXPECT_EQ(count_of(middle, "<figure>"), 1u);
  EXPECT_EQ(middle.rfind("</html>\n"), middle.size() - 8);
  const std::string html = out.read("page.html");
  EXPECT_EQ(count_of(html, "<figure>"), 3u);
  EXPECT_EQ(count_of(html, "</html>"), 1u);
  EXPECT_EQ(html.rfind("</html>\n"), html.size() - 8);
  EXPECT_EQ(html.substr(0, html.find("<figure>")), middle.substr(0, middle.find("<figure>")));
}

}  // namespace
}  // namespace dosinst
