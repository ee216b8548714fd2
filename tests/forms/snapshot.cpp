/*
 * Runs an installer script in a temporary directory and turns its screen dumps into cells that
 * tests can look up by column and row. A dump gives each screen row as a line of text followed by
 * a line of attributes, and a cursor line closes the snapshot. What the script wrote to OUT.TXT is
 * picked up as well and can be split into lines for comparison.
 */
#include "snapshot.h"

#include <sstream>

namespace dosinst::test {

namespace {

std::vector<std::string> split_glyphs(const std::string& line) {
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    // The lead byte gives the length of a UTF-8 character: 0xC3 starts two bytes, 0xE2 three.
    // Splitting this way makes an index a screen column and not a byte offset.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    glyphs.push_back(line.substr(i, n));
    i += n;
  }
  glyphs.resize(80, " ");
  return glyphs;
}

std::vector<uint8_t> parse_attrs(const std::string& line) {
  std::vector<uint8_t> attrs(80, 0);
  for (size_t c = 0; c < 80 && 2 * c + 1 < line.size(); ++c) {
    attrs[c] = static_cast<uint8_t>(std::stoi(line.substr(2 * c, 2), nullptr, 16));
  }
  return attrs;
}

}  // namespace

// Columns and rows count from 1. Cells off the screen read as blanks here, whereas attr throws for
// them.
std::string Snapshot::text(int col, int row, int count) const {
  std::string out;
  for (int c = col; c < col + count; ++c) {
    if (row < 1 || row > 25 || c < 1 || c > 80) {
      out += " ";
    } else {
      out += glyphs[static_cast<size_t>(row - 1)][static_cast<size_t>(c - 1)];
    }
  }
  return out;
}

uint8_t Snapshot::attr(int col, int row) const {
  return attrs.at(static_cast<size_t>(row - 1)).at(static_cast<size_t>(col - 1));
}

std::vector<Snapshot> parse_snapshots(const std::string& snapshot_text) {
  std::vector<Snapshot> snaps;
  std::istringstream in(snapshot_text);
  std::string line;
  Snapshot current;
  while (std::getline(in, line)) {
    if (line == "\f") continue;
    if (line.rfind("cursor ", 0) == 0) {
      std::istringstream c(line.substr(7));
      std::string shape;
      c >> current.cursor_col >> current.cursor_row >> shape;
      current.cursor_shape = static_cast<uint16_t>(std::stoi(shape, nullptr, 16));
      snaps.push_back(std::move(current));
      // A moved-from object has unspecified contents, so the next snapshot needs a fresh one.
      current = Snapshot{};
      continue;
    }
    current.glyphs.push_back(split_glyphs(line));
    std::string attr_line;
    std::getline(in, attr_line);
    current.attrs.push_back(parse_attrs(attr_line));
  }
  return snaps;
}

FormRun run_form(const std::string& script, const std::string& keys,
                 const std::vector<std::pair<std::string, std::string>>& files,
                 const std::vector<std::string>& extra) {
  TempDir c;
  for (const auto& [name, bytes] : files) c.write(name, bytes);
  std::vector<std::string> args = {"--screen-attrs"};
  args.insert(args.end(), extra.begin(), extra.end());
  FormRun r;
  r.result = run_script(script, keys, args, &c);
  r.snaps = parse_snapshots(r.result.snapshot_text);
  // OUT.TXT must be read before the temporary directory goes out of scope. A script that wrote
  // none leaves out_file empty.
  if (c.exists("OUT.TXT")) r.out_file = c.read("OUT.TXT");
  return r;
}

std::vector<std::string> out_lines(const FormRun& r) {
  std::vector<std::string> lines;
  std::string line;
  for (char ch : r.out_file) {
    if (ch == '\r') continue;
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  // A last line without LF still counts as a line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace dosinst::test
