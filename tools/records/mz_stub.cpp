#include "mz_stub.h"

#include <cstdint>

namespace dosinst::tools {

namespace {

constexpr unsigned PAGE = 512;
constexpr unsigned HEADER_PARAGRAPHS = 2;  // 32 header bytes
constexpr unsigned CODE_START = HEADER_PARAGRAPHS * 16;

// "This file holds an installation; it runs with dosinst." in code page 437.
const char MESSAGE[] = "Diese Datei enth\x84lt eine Installation; sie l\x84uft mit dosinst.\r\n$";

void put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

std::string mz_stub() {
  std::string image(PAGE, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  put16(image, 2, 0);     // bytes in the last page: 0, the page is full
  put16(image, 4, 1);     // pages
  put16(image, 6, 0);     // relocations
  put16(image, 8, HEADER_PARAGRAPHS);
  put16(image, 10, 0x10);  // minimum extra paragraphs: room for the stack
  put16(image, 12, 0x10);  // maximum extra paragraphs
  put16(image, 14, 0);     // SS, relative to the load segment
  put16(image, 16, PAGE - CODE_START + 0x100);  // SP: top of the extra room
  put16(image, 20, 0);     // IP
  put16(image, 22, 0);     // CS
  put16(image, 24, 0x1C);  // relocation table offset

  // push cs; pop ds; mov dx, MESSAGE; mov ah, 9; int 21h; mov ax, 4C01h; int 21h
  const uint8_t code[] = {0x0E, 0x1F, 0xBA, 0x00, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  const uint16_t message_at = sizeof code;  // offset from CS
  std::string c(reinterpret_cast<const char*>(code), sizeof code);
  put16(c, 3, message_at);
  image.replace(CODE_START, c.size(), c);
  image.replace(CODE_START + c.size(), sizeof MESSAGE - 1, MESSAGE);
  return image;
}

}  // namespace dosinst::tools
