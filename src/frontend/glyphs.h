// Terminals that cannot show a code page 437 glyph (no UTF-8 locale) get
// a plain ASCII stand-in; the glyphs themselves come from platform/cp437.h.
#pragma once

#include <cstdint>

namespace dosinst {

// A plain ASCII stand-in for terminals that cannot show the glyph.
char ascii_look_alike(uint8_t cell_char);

}  // namespace dosinst
