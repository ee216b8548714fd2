// Screen snapshots of headless runs: the 25 rows of the displayed text
// screen as UTF-8 lines (trailing blanks removed), then a line holding a
// single form feed. With attributes, each row's line is followed by its 80
// attributes as two-digit hex numbers and the form feed line by
// "cursor COL ROW SHAPE".
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

class Machine;

// 4000 bytes of screen (character, attribute per cell), the cursor as the
// BIOS holds it (row << 8 | column, 0-based) and its shape.
std::string format_snapshot(const uint8_t* screen, uint16_t cursor, uint16_t shape, bool with_attributes);

// The snapshot of what the machine displays now.
std::string machine_snapshot(const Machine& m, bool with_attributes);

}  // namespace dosinst
