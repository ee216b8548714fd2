// One member with its data already packed, and its level-1 header: the
// layout this format shares with the published LHA archivers. Only the
// five-byte method identifier ("zjqN!" here, "-lhN-" there) and the
// operating-system byte differ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dosinst::tools {

struct PackedMember {
  std::string name;        // "\" between directories
  char method = '0';       // '0' stored, '4' or '5' compressed
  std::string packed;      // the member's data as stored
  uint32_t unpacked = 0;   // size of the data unpacked
  uint16_t crc = 0;        // CRC-16 of the unpacked data
  uint32_t dos_stamp = 0;  // DOS time (low word) and date (high word)
  uint8_t attribute = 0x20;
};

// The longest name a level-1 header holds (its size is one byte).
inline constexpr size_t MAX_LEVEL1_NAME = 230;

// Header size byte, checksum, header (no extended headers) and data.
// `method_id` is five characters with the method digit in the middle.
std::string level1_member(const PackedMember& m, std::string_view method_id, char os_id);

// "zjq" + digit + "!" and "-lh" + digit + "-".
std::string own_method_id(char method);
std::string lha_method_id(char method);

}  // namespace dosinst::tools
