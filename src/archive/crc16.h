// CRC-16 of the archive format: reflected polynomial 0xA001, start value 0,
// table-driven. Each member's unpacked data is checked against it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dosinst {

struct Crc16 {
  std::array<uint16_t, 256> table{};
  uint16_t value = 0;  // the running CRC of the current member
};

// Fills the 256-entry table; done whenever an archive is opened.
void build_crc_table(Crc16& crc);

inline void crc_update(Crc16& crc, const uint8_t* data, size_t count) {
  uint16_t v = crc.value;
  for (size_t i = 0; i < count; ++i) v = static_cast<uint16_t>(crc.table[(v ^ data[i]) & 0xFF] ^ (v >> 8));
  crc.value = v;
}

}  // namespace dosinst
