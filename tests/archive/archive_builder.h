// Builds archives member by member for tests: level-1 headers with the
// checksum, optional extended headers, stored or pre-compressed data.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/crc16.h"

namespace dosinst::test {

inline uint16_t crc16_of(const std::string& s) {
  Crc16 crc;
  build_crc_table(crc);
  crc_update(crc, reinterpret_cast<const uint8_t*>(s.data()), s.size());
  return crc.value;
}

inline std::string fixture(const std::string& name) {
  std::ifstream f(std::string(DOSINST_SOURCE_DIR) + "/tests/fixtures/archive/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct MemberSpec {
  std::string name;
  std::string data;              // as stored in the archive
  uint32_t unpacked = 0;         // unpacked size
  uint16_t crc = 0;              // CRC of the unpacked data
  char method = '0';
  std::vector<std::string> extensions;  // contents of extended headers
};

// A stored member whose CRC is right.
inline MemberSpec stored(const std::string& name, const std::string& data) {
  return MemberSpec{name, data, static_cast<uint32_t>(data.size()), crc16_of(data), '0', {}};
}

inline void put_le(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

inline std::string member_bytes(const MemberSpec& m) {
  // Each extended header ends with the size of the next one.
  std::string chain;
  for (size_t i = 0; i < m.extensions.size(); ++i) {
    chain += m.extensions[i];
    uint32_t next = i + 1 < m.extensions.size() ? static_cast<uint32_t>(m.extensions[i + 1].size() + 2) : 0;
    put_le(chain, next, 2);
  }
  std::string h = std::string("zjq") + m.method + "!";
  put_le(h, static_cast<uint32_t>(chain.size() + m.data.size()), 4);
  put_le(h, m.unpacked, 4);
  put_le(h, 0x21A0'6000, 4);
  h += std::string("\x20\x01", 2);
  h.push_back(static_cast<char>(m.name.size()));
  h += m.name;
  put_le(h, m.crc, 2);
  h.push_back('\x20');
  put_le(h, m.extensions.empty() ? 0 : static_cast<uint32_t>(m.extensions[0].size() + 2), 2);
  unsigned sum = 0;
  for (char c : h) sum += static_cast<uint8_t>(c);
  return std::string(1, static_cast<char>(h.size())) + static_cast<char>(sum) + h + chain + m.data;
}

inline std::string archive_of(const std::vector<MemberSpec>& members, bool end_byte = true) {
  std::string a;
  for (const MemberSpec& m : members) a += member_bytes(m);
  if (end_byte) a.push_back('\0');
  return a;
}

}  // namespace dosinst::test
