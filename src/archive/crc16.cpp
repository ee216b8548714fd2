#include "archive/crc16.h"

namespace dosinst {

void build_crc_table(Crc16& crc) {
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
    crc.table[i] = static_cast<uint16_t>(r);
  }
}

}  // namespace dosinst
