#include "frontend/glyphs.h"

#include <string_view>

namespace dosinst {

namespace {

// ASCII stand-ins for 80h-FFh: accented letters lose their accents, lines
// become - | +, shades become # and the rest a near shape.
constexpr std::string_view HIGH_ASCII =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>"
    "###|++++++|+++++++++-++++++++=+++++++++++++#####"
    "aBGpSsmtFTOd8fen=+><()-=o..Vn2# ";

constexpr std::string_view LOW_ASCII = " @@**+*.o0o0mf#*><|!PS_|^v><L-^v";

}  // namespace

char ascii_look_alike(uint8_t c) {
  if (c < 0x20) return LOW_ASCII[c];
  if (c < 0x7F) return static_cast<char>(c);
  if (c == 0x7F) return '^';
  return HIGH_ASCII[c - 0x80];
}

}  // namespace dosinst
