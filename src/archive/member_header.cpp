/*
 * Parses a member header into its fields, then offers the string tests that pick members by name
 * and derive their file names. The byte sum and the lengths are checked before any field is
 * decoded. Lookups counted from the header's end, such as first_extension_size, therefore rely on
 * a read that returned member. The name helpers keep no state.
 */
#include "archive/member_header.h"

namespace dosinst {

namespace {

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool MemberHeader::method_known() const {
  const uint8_t* m = &bytes[header_pos::METHOD];
  if (m[0] != 'z' || m[1] != 'j' || m[2] != 'q' || m[4] != '!') return false;
  return m[3] == '0' || m[3] == '4' || m[3] == '5';
}

uint16_t MemberHeader::first_extension_size() const {
  return le16(&bytes[size - header_pos::EXTENSION_FROM_END]);
}

HeaderRead read_member_header(ArchiveInput& in, Crc16& crc, MemberHeader& h) {
  int size = in.get();
  if (size <= 0) return HeaderRead::end;
  int sum = in.get();
  h.bytes.fill(0);
  h.size = static_cast<uint8_t>(size);
  size_t got = read_with_crc(crc, h.bytes.data(), h.size, in);
  // A missing checksum byte shows up here as a negative sum. On this and the other sum_error
  // returns, the decoded fields still hold their earlier values.
  if (sum < 0 || got < h.size) return HeaderRead::sum_error;
  unsigned total = 0;
  for (int i = 0; i < size; ++i) total += h.bytes[i];
  if ((total & 0xFF) != static_cast<unsigned>(sum)) return HeaderRead::sum_error;
  unsigned name_length = h.bytes[header_pos::NAME_LENGTH];
  // The name must stop before the CRC: with size 30, a name of 5 ends at 25 = 30 - 5 and passes,
  // while 6 fails.
  if (size < MIN_HEADER_SIZE || header_pos::NAME + static_cast<int>(name_length) > size - header_pos::CRC_FROM_END)
    return HeaderRead::sum_error;
  h.compressed = le32(&h.bytes[header_pos::COMPRESSED]);
  h.unpacked = le32(&h.bytes[header_pos::UNPACKED]);
  h.crc = le16(&h.bytes[size - header_pos::CRC_FROM_END]);
  h.name.assign(reinterpret_cast<const char*>(&h.bytes[header_pos::NAME]), name_length);
  // Archivers put a comment behind a zero byte in the name field.
  const size_t nul = h.name.find('\0');
  if (nul != std::string::npos) h.name.resize(nul);
  return HeaderRead::member;
}

std::string upper_ascii(std::string s) {
  for (char& c : s) c = upper(c);
  return s;
}

bool match_pattern(const std::string& name, const std::string& pattern) {
  // Greedy walk that falls back to the last "*": it gives the same answer
  // as trying every "*" shortest first, without the exponential cost.
  size_t n = 0, p = 0;
  size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so a "*" in the pattern stays a wildcard even when the
    // name has "*" there.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      // Lets the last "*" take one more character: for "AAB" and "*AB", B fails against the second
      // A, and matching restarts from there.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Leftover pattern text means no match, so "README" fails "*.*" for want of a dot.
  return p == pattern.size();
}

bool has_wildcard(const std::string& pattern) { return pattern.find_first_of("*?") != std::string::npos; }

std::string member_file_name(const std::string& stored) {
  // A name ending in a separator gives an empty result, which usable_file_name rejects.
  size_t cut = stored.find_last_of("\\/:");
  return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

bool usable_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

}  // namespace dosinst
