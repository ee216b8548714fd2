// The final text screen of a DOS program that ran in DOSBox, as its helper
// reports it, and putting that screen where the exec command shows a
// program's output.
#pragma once

#include <array>
#include <cstdint>

namespace dosinst {

struct Run;

struct DosScreen {
  uint8_t mode = 3;       // BIOS video mode the program left
  uint8_t columns = 80;   // characters per row in that mode
  uint8_t cursor_column = 0, cursor_row = 0;
  std::array<uint16_t, 2000> cells{};  // attribute << 8 | character, `columns` to a row
  // Text modes only; a program that left a graphics mode shows nothing.
  bool text() const { return mode <= 3 || mode == 7; }
};

// Writes the screen onto the BIOS's active page (the full-screen window of
// exec and execp, or the hidden page that execwin mirrors into its window)
// and sets the cursor through the INT 10h vector.
void show_dos_screen(Run& run, const DosScreen& screen);

}  // namespace dosinst
