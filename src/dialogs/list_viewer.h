// The `list` command: a text file (on disk or a linked record) in a framed
// window, scrolled by a vertical bar on the right frame line and a
// horizontal bar on the bottom one; Esc or the close box ends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst {

struct Run;
class Screen;

inline constexpr int LIST_MAX_LINES = 1000;     // entries of the line-start table
// A file of this many bytes or more is refused: the text and its closing
// zero byte must stay below 64000 bytes.
inline constexpr uint32_t LIST_MAX_BYTES = 63999;

// The text and where its lines start. Each CR ends a line; a file with LF
// alone as line end is one long line that is shown up to its first LF.
struct ListText {
  std::string bytes;              // the file followed by one zero byte
  std::vector<uint16_t> starts;   // at least `height` entries, at most 1000 real ones
  int32_t longest = 0;            // longest line ended by a CR, in bytes
};

// Builds the line table; rows beyond the file's lines (up to `height`) are
// empty rows.
ListText index_list_text(std::string file, int height);

// Draws rows top .. top + height - 1 from column offset `column` into the
// current window's drawing area.
void draw_list_text(Screen& screen, const ListText& text, int top, int column);

void cmd_list(Run& run);

}  // namespace dosinst
