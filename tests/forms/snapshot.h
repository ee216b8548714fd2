// Snapshots with attributes (--screen-attrs) read back cell by cell, and a
// helper that runs a script headless and collects what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace dosinst::test {

struct Snapshot {
  std::vector<std::vector<std::string>> glyphs;  // [row][column], UTF-8, 25 x 80
  std::vector<std::vector<uint8_t>> attrs;       // [row][column]
  int cursor_col = 0, cursor_row = 0;
  uint16_t cursor_shape = 0;

  // 1-based column and row.
  std::string text(int col, int row, int count) const;
  uint8_t attr(int col, int row) const;
  // The row's text from column 1 to 80, UTF-8, trailing blanks kept.
  std::string row(int row) const { return text(1, row, 80); }
};

std::vector<Snapshot> parse_snapshots(const std::string& snapshot_text);

struct FormRun {
  RunResult result;
  std::vector<Snapshot> snaps;
  std::string out_file;  // OUT.TXT on drive C: after the run ("" if none)
};

// Runs the script headless with --screen-attrs (and `extra` options) on a
// fresh C: that holds `files` (name, bytes).
FormRun run_form(const std::string& script, const std::string& keys,
                 const std::vector<std::pair<std::string, std::string>>& files = {},
                 const std::vector<std::string>& extra = {});

// The lines of OUT.TXT written by the script (CR LF line ends).
std::vector<std::string> out_lines(const FormRun& r);

}  // namespace dosinst::test
