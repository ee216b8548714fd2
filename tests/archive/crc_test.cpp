// The CRC-16 of the archive format against a bit-by-bit reference.
#include <gtest/gtest.h>

#include <string>

#include "archive/crc16.h"

namespace dosinst {
namespace {

// Checks the table-driven CRC-16 against this plain loop, which shifts each byte out lowest bit
// first and folds in 0xA001 whenever a one falls out. The sum starts at 0 and is not inverted at
// the end. The table has to be built before the first update, and crc.value carries the running
// sum from one update to the next.
uint16_t bitwise_crc(const std::string& s) {
  uint16_t crc = 0;
  for (unsigned char c : s) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

TEST(Crc16, CheckValueOfTheReflectedPolynomial) {
  Crc16 crc;
  build_crc_table(crc);
  const std::string check = "123456789";
  crc_update(crc, reinterpret_cast<const uint8_t*>(check.data()), check.size());
  EXPECT_EQ(crc.value, 0xBB3D);  // the published check value of this CRC
}

TEST(Crc16, AnyLengthAndAnySplitMatchesTheBitwiseReference) {
  std::string data;
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>(i * 131 + (i >> 3)));
  Crc16 crc;
  build_crc_table(crc);
  for (size_t len = 0; len <= data.size(); len += 7) {
    // For length 21 the splits are 0, 7 and 21, so an empty piece also comes first or last and
    // must leave the sum unchanged.
    for (size_t split : {size_t{0}, len / 3, len}) {
      crc.value = 0;
      crc_update(crc, reinterpret_cast<const uint8_t*>(data.data()), split);
      crc_update(crc, reinterpret_cast<const uint8_t*>(data.data()) + split, len - split);
      EXPECT_EQ(crc.value, bitwise_crc(data.substr(0, len))) << len << " split " << split;
    }
  }
}

}  // namespace
}  // namespace dosinst
