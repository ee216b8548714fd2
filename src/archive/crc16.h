// CRC-16 of the archive format: reflected polynomial 0xA001, start value 0,
// table-driven. Each member's unpacked data is checked against it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dosinst {

struct Crc16 {
  // table[0] is the byte table; table[k] advances a byte followed by k
  // zero bytes, so eight bytes are folded in one step.
  std::array<std::array<uint16_t, 256>, 8> table{};
  uint16_t value = 0;  // the running CRC of the current member
};

// Fills the tables; done whenever an archive is opened.
void build_crc_table(Crc16& crc);

// crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8) for every byte b.
void crc_update(Crc16& crc, const uint8_t* data, size_t count);

}  // namespace dosinst
