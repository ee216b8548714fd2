// Running programs: `exec` on a cleared full screen, `execp` with a key
// prompt afterwards, `execwin` with the output in a framed window, and
// `execquiet` showing nothing. While `execwin` or `execquiet` runs a
// program, a display hook takes the INT 10h vector and moves the program's
// video calls to the hidden text page 2.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace dosinst {

struct Run;

void cmd_exec(Run& run);
void cmd_execp(Run& run);
void cmd_execwin(Run& run);
void cmd_execquiet(Run& run);

// The hidden page: text page 2, at offset 2000h of the video segment.
inline constexpr uint16_t HIDDEN_PAGE = 2;
inline constexpr uint16_t HIDDEN_PAGE_OFFSET = 0x2000;

// Where `execwin` shows the hidden page: the inner area of its window
// (1-based screen column and row, size in cells).
struct ExecView {
  int column = 1, row = 1, width = 0, height = 0;
  bool mirror = false;  // clear for `execquiet`
};

// The INT 10h handler installed while the program runs; `previous` is the
// handler it replaces.
InterruptHandler make_display_hook(Run& run, InterruptHandler previous, const ExecView& view);

// Copies the part of the hidden page around its cursor into the view and
// puts the visible cursor at the cursor's place in the copy.
void mirror_hidden_page(Run& run, const InterruptHandler& previous, const ExecView& view);

}  // namespace dosinst
