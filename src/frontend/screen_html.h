// The snapshots of a run as one self-contained HTML page (--screen-html):
// each an 80 x 25 grid of cells in the 16 text-mode colours, code page 437
// glyphs as Unicode in a monospace font, the cursor in its shape, a caption
// with its number and what took it. All snapshots stand in one strip; the
// arrow keys step from one to the next. Monochrome adapters are drawn in
// greys, by the same rule the terminal uses on a terminal without colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dosinst {

class Machine;

struct ScreenPicture {
  std::array<uint8_t, 4000> cells{};  // character, attribute per cell, as video memory holds them
  uint16_t cursor = 0;                // row << 8 | column, 0-based
  uint16_t shape = 0;                 // start scan line << 8 | end scan line; bit 13 hides it
  bool monochrome = false;
  uint8_t char_height = 16;           // scan lines of a character cell
  std::string caption;                // UTF-8
};

// What the machine displays now.
ScreenPicture picture_of(const Machine& m, std::string caption);

// Geometry of the page, in CSS pixels, for readers of a rendered page.
inline constexpr int HTML_CELL_WIDTH = 10, HTML_CELL_HEIGHT = 20;

// The whole page.
std::string screen_html_page(const std::vector<ScreenPicture>& pictures);

// The page file of one run: rewritten whole after each snapshot (written
// beside and renamed over), so the file is a complete page at every moment.
class ScreenHtmlFile {
 public:
  explicit ScreenHtmlFile(std::string path) : path_(std::move(path)) {}

  // Writes the page with no snapshots, to find out early whether the file
  // can be written; false with `error` set when not.
  bool start(std::string& error);
  // Adds a snapshot of the machine's screen and rewrites the page.
  void add(const Machine& m, const std::string& caption);
  // The first failure of a later write, empty when none.
  const std::string& failure() const { return failure_; }
  size_t count() const { return pictures_.size(); }

 private:
  bool write(std::string& error) const;

  std::string path_;
  std::vector<ScreenPicture> pictures_;
  std::string failure_;
};

}  // namespace dosinst
