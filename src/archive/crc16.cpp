#include "archive/crc16.h"

namespace dosinst {

void build_crc_table(Crc16& crc) {
  auto& t = crc.table;
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
    t[0][i] = static_cast<uint16_t>(r);
  }
  for (unsigned k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<uint16_t>(t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8));
}

void crc_update(Crc16& crc, const uint8_t* p, size_t count) {
  const auto& t = crc.table;
  uint32_t v = crc.value;
  for (; count >= 8; count -= 8, p += 8) {
    // The CRC is 16 bits: it meets the first two bytes; the other six
    // come in unchanged, each advanced by the bytes after it.
    v = t[7][(v ^ p[0]) & 0xFF] ^ t[6][((v >> 8) ^ p[1]) & 0xFF] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
        t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; count > 0; --count, ++p) v = t[0][(v ^ *p) & 0xFF] ^ (v >> 8);
  crc.value = static_cast<uint16_t>(v);
}

}  // namespace dosinst
