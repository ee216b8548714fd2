/*
 * Decodes a PNG through libpng's simplified API into packed RGB bytes, and parses colour literals
 * into the same three-byte form for direct comparison.
 */
#include "png_pixels.h"

#include <cstdlib>
#include <cstring>

#include <png.h>

namespace dosinst::test {

bool read_png(const std::string& path, PngPixels& out, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    return false;
  }
  // Set before PNG_IMAGE_SIZE, which computes the buffer size from this format.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

Rgb rgb_of(const char* hex) {
  // Skips the first character unchecked, so "#00aaaa" parses as 0x00AAAA and yields {0, 170, 170}.
  const unsigned long v = std::strtoul(hex + 1, nullptr, 16);
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

}  // namespace dosinst::test
