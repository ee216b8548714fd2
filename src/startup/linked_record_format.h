// Layout of the linked records appended to the program file, shared by the
// reader and by the tool that writes them. Integers are little-endian.
//
//   offset  size    field
//   0       6       "LINKIO"
//   6       4       absolute file offset of the next record, 0xFFFFFFFF last
//   10      4       data length
//   14      12      name without the colon, zero-padded (12 characters: none)
//   26      1       1 = data scrambled, anything else plain
//   27      length  data
#pragma once

#include <cstdint>
#include <string_view>

namespace dosinst::linked_record {

inline constexpr std::string_view MAGIC = "LINKIO";
inline constexpr uint32_t NEXT_OFFSET = 6;
inline constexpr uint32_t LENGTH_OFFSET = 10;
inline constexpr uint32_t NAME_OFFSET = 14;
inline constexpr uint32_t FLAG_OFFSET = 26;
inline constexpr uint32_t HEADER_SIZE = 27;
inline constexpr uint32_t NAME_SIZE = 12;
inline constexpr uint32_t LAST = 0xFFFFFFFF;
inline constexpr uint8_t SCRAMBLED = 1;

// A data byte at offset p of the record's data is stored exclusive-or'ed
// with the low 8 bits of p * M + A; the same step undoes it.
inline constexpr uint8_t SCRAMBLE_M = 0x6D;
inline constexpr uint8_t SCRAMBLE_A = 0x35;

constexpr uint8_t scramble_key(uint32_t p) { return static_cast<uint8_t>(p * SCRAMBLE_M + SCRAMBLE_A); }

// The first record lies at pages * 512 + bytes-in-last-page of the MZ
// header (words at file offsets 4 and 2).
constexpr uint32_t first_record_offset(uint16_t last_page_bytes, uint16_t pages) {
  return static_cast<uint32_t>(pages) * 512u + last_page_bytes;
}

}  // namespace dosinst::linked_record
