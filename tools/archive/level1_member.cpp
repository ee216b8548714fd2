/*
 * Builds a member's level-1 header in memory and joins it to the packed data; the size and
 * checksum bytes come last because they are computed from the rest.
 */
#include "level1_member.h"

namespace dosinst::tools {

namespace {

void put_le(std::string& s, uint32_t v, int bytes) {
  // Lowest byte first: 0x1234 in 2 bytes is appended as 0x34, 0x12.
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

std::string own_method_id(char method) { return std::string("zjq") + method + "!"; }
std::string lha_method_id(char method) { return std::string("-lh") + method + "-"; }

std::string level1_member(const PackedMember& m, std::string_view method_id, char os_id) {
  std::string h(method_id);
  put_le(h, static_cast<uint32_t>(m.packed.size()), 4);
  put_le(h, m.unpacked, 4);
  put_le(h, m.dos_stamp, 4);
  h.push_back(static_cast<char>(m.attribute));
  h.push_back('\x01');  // header level
  h.push_back(static_cast<char>(m.name.size()));
  h += m.name;
  put_le(h, m.crc, 2);
  h.push_back(os_id);
  put_le(h, 0, 2);  // no extended headers
  unsigned sum = 0;
  for (char c : h) sum += static_cast<uint8_t>(c);
  // The fixed fields take 25 bytes, so a name of MAX_LEVEL1_NAME (230) gives 255, the most the
  // size byte can hold.
  return std::string(1, static_cast<char>(h.size())) + static_cast<char>(sum & 0xFF) + h + m.packed;
}

}  // namespace dosinst::tools
