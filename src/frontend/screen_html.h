// The snapshots of a run as one self-contained HTML page (--screen-html):
// each an 80 x 25 grid of cells in the 16 text-mode colours, code page 437
// glyphs as Unicode in a monospace font, the cursor in its shape, a caption
// with its number and what took it. All snapshots stand in one strip; the
// arrow keys step from one to the next. Monochrome adapters are drawn in
// greys, by the same rule the terminal uses on a terminal without colours.
#pragma once

#include <array>
#include <cstdint>
#include <sys/types.h>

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

// The page file of one run, written as the snapshots come (see start()),
// so the file is a complete page after every snapshot.
class ScreenHtmlFile {
 public:
  explicit ScreenHtmlFile(std::string path) : path_(std::move(path)) {}
  ~ScreenHtmlFile();
  ScreenHtmlFile(const ScreenHtmlFile&) = delete;
  ScreenHtmlFile& operator=(const ScreenHtmlFile&) = delete;

  // Writes the page with no snapshots, to find out early whether the file
  // can be written; false with `error` set when not.
  bool start(std::string& error);
  // Adds a snapshot of the machine's screen to the page.
  void add(const Machine& m, const std::string& caption);
  // After the run: the page of a device or pipe is written; the file is closed.
  void finish();
  // The first failure of a write after the start, empty when none.
  const std::string& failure() const { return failure_; }
  size_t count() const { return count_; }

 private:
  void note_failure(int why);

  std::string path_;
  int fd_ = -1;
  bool streamed_ = false;  // a device or pipe: written once, at the end
  off_t end_ = 0;          // where the tail begins
  std::string held_;       // the figures of a streamed page
  size_t count_ = 0;
  std::string failure_;
};

}  // namespace dosinst
