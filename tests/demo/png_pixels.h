// Pixels of a PNG file (a browser's screenshot), read with libpng.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dosinst::test {

using Rgb = std::array<uint8_t, 3>;

struct PngPixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // row after row, 3 bytes a pixel

  Rgb at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// False with `error` set when the file is no readable PNG.
bool read_png(const std::string& path, PngPixels& out, std::string& error);

// "#rrggbb" as a colour.
Rgb rgb_of(const char* hex);

}  // namespace dosinst::test
