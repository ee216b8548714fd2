/*
 * Turns file data into archive members and finds the members of an existing archive image.
 * encode_member chooses between stored and compressed data and leaves the header to level1_member;
 * member_spans walks the headers the other way and records byte ranges without decoding any data.
 * stored_name and dos_stamp_of produce values in the form that the name and stamp of a NewMember
 * take.
 */
#include "archive_format.h"

#include <array>
#include <cmath>
#include <ctime>

#include "archive/archive_stream.h"
#include "archive/crc16.h"
#include "archive/member_header.h"
#include "level1_member.h"
#include "lh5_encoder.h"

namespace dosinst::tools {

namespace {

uint16_t crc_of(const std::string& data) {
  Crc16 crc;
  build_crc_table(crc);
  crc_update(crc, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return crc.value;
}

// Bytes spread almost evenly over all 256 values (packed, encrypted or
// random data) leave nothing for the Huffman codes to gain; when the first
// 64 KB do not get smaller either, the member is stored without a match
// search or code tables. Both tests look at the data alone.
bool incompressible(const std::string& data) {
  constexpr size_t TRIAL = 65536;
  // Shorter data skips both tests, which also guarantees the trial below a full 64 KB to read.
  if (data.size() < TRIAL) return false;
  std::array<uint64_t, 256> count{};
  for (char c : data) ++count[static_cast<uint8_t>(c)];
  double bits = 0;
  const double n = static_cast<double>(data.size());
  for (uint64_t k : count) {
    if (k != 0) bits -= static_cast<double>(k) * std::log2(static_cast<double>(k) / n);
  }
  // bits / n is the entropy in bits per byte: 256 equally frequent values give exactly 8, a single
  // repeated value gives 0.
  if (bits / n < 7.9) return false;
  const std::string trial = lh5_compress(reinterpret_cast<const uint8_t*>(data.data()), TRIAL);
  // A saving of about 1% or less counts as none: 65536 - 655 = 64881 bytes or more means stored.
  return trial.size() >= TRIAL - TRIAL / 100;
}

}  // namespace

std::string encode_member(const NewMember& m, bool compress) {
  PackedMember p;
  p.name = m.name;
  p.unpacked = static_cast<uint32_t>(m.data.size());
  p.crc = crc_of(m.data);
  p.dos_stamp = m.dos_stamp;
  if (compress && !m.data.empty() && !incompressible(m.data)) {
    p.packed = lh5_compress(reinterpret_cast<const uint8_t*>(m.data.data()), m.data.size());
    // The method is still '0' from PackedMember's default, so a result of equal size is stored
    // too.
    if (p.packed.size() < m.data.size()) p.method = '5';
  }
  if (p.method == '0') p.packed = m.data;
  return level1_member(p, own_method_id(p.method), ' ');
}

bool member_spans(const std::string& archive, std::vector<MemberSpan>& out, std::string& error) {
  MemoryInput in(archive);
  Crc16 crc;
  build_crc_table(crc);
  MemberHeader h;
  size_t pos = 0;
  for (;;) {
    HeaderRead r = read_member_header(in, crc, h);
    if (r == HeaderRead::end) return true;
    if (r == HeaderRead::sum_error) {
      error = "header sum error at offset " + std::to_string(pos);
      return false;
    }
    // The size byte does not count itself or the checksum byte after it, hence the 2.
    size_t length = 2 + h.size + size_t{h.compressed};
    if (pos + length > archive.size()) {
      error = "member " + h.name + " runs past the end of the archive";
      return false;
    }
    // Spans found before a later error stay in `out`, so the result is usable only when true is
    // returned.
    out.push_back({h.name, pos, length});
    pos += length;
    in.skip(h.compressed);
  }
}

std::string stored_name(const std::string& path) {
  std::string p = path;
  if (p.size() >= 2 && p[1] == ':') p = p.substr(2);
  std::string result, part;
  // A ".." is dropped, not resolved: "C:\games\..\a.txt" becomes "games\a.txt".
  auto flush = [&] {
    if (!part.empty() && part != "." && part != "..") result += (result.empty() ? "" : "\\") + part;
    part.clear();
  };
  for (char c : p) {
    if (c == '/' || c == '\\')
      flush();
    else
      part.push_back(c);
  }
  flush();
  return result;
}

uint32_t dos_stamp_of(int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 Jan 1980
  // Packed as 7 bits of year, 4 of month, 5 of day: 5 March 1994 gives 14 << 9 | 3 << 5 | 5 =
  // 7269. Seconds are halved to fit 5 bits, so odd ones round down.
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

}  // namespace dosinst::tools
