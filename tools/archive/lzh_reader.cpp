/*
 * Walks an in-memory archive image from header to header and returns each file member still
 * packed, with its CRC and DOS stamp. read_lzh finds the first header; read_member then picks the
 * parser for the header level and makes the checks common to all levels. Both parsers fill the
 * same RawMember, whose next offset carries the walk to the following member. Nothing is decoded
 * here, so the CRC is only passed on.
 */
#include "lzh_reader.h"

#include <cstdint>

#include "archive_format.h"

namespace dosinst::tools {

namespace {

// Field positions of the base header, from the header's first byte.
constexpr size_t METHOD = 2, PACKED = 7, UNPACKED = 11, STAMP = 15, ATTRIBUTE = 19, LEVEL = 20;
// Fields behind the name have no fixed place: with an 8-byte name the CRC stands at 22 + 8 = 30.
constexpr size_t NAME_LENGTH = 21, NAME = 22;          // levels 0 and 1
constexpr size_t CRC2 = 21, FIRST_EXTENSION2 = 24, BASE2 = 26;  // level 2
constexpr uint8_t EXT_FILE_NAME = 0x01, EXT_DIRECTORY = 0x02;

// Little-endian value, built from the highest byte down: the bytes 34 12 give 0x12, then 0x1234.
// The range is not checked here, so callers test it first.
uint32_t le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}

// Tells only whether the identifier has the right shape. The digit is left to method_digit, so
// that "-lz5-" is refused by a message naming the method.
bool has_method_id(const std::string& s, size_t at, MethodIds ids) {
  if (at + METHOD + 5 > s.size()) return false;
  const std::string id = s.substr(at + METHOD, 5);
  if (ids == MethodIds::own) return id.compare(0, 3, "zjq") == 0 && id[4] == '!';
  return id[0] == '-' && id[1] == 'l' && (id[2] == 'h' || id[2] == 'z') && id[4] == '-';
}

// The size byte leaves out itself and the checksum byte, hence the 2. Only the low byte of the sum
// counts: 0x1234 matches a stored 0x34.
bool sum_matches(const std::string& s, size_t at) {
  const size_t size = static_cast<uint8_t>(s[at]);
  if (at + 2 + size > s.size()) return false;
  unsigned sum = 0;
  for (size_t i = 0; i < size; ++i) sum += static_cast<uint8_t>(s[at + 2 + i]);
  return (sum & 0xFF) == static_cast<uint8_t>(s[at + 1]);
}

// A header begins here: its method identifier, and for levels 0 and 1 a
// matching checksum (so a stray "-lh5-" in a stub's code is passed over).
bool header_at(const std::string& s, size_t at, MethodIds ids) {
  if (!has_method_id(s, at, ids) || at + LEVEL >= s.size()) return false;
  const uint8_t level = static_cast<uint8_t>(s[at + LEVEL]);
  if (level <= 1) return sum_matches(s, at);
  // Level 3 is let through so that read_member can name the level in its message.
  return level <= 3;
}

// Where the first header begins: at the start, or behind a self-extractor.
size_t first_header(const std::string& s, MethodIds ids) {
  if (ids == MethodIds::own) return header_at(s, 0, ids) ? 0 : std::string::npos;
  for (size_t at = 0; at < s.size(); ++at)
    if (header_at(s, at, ids)) return at;
  return std::string::npos;
}

// "\" between directories: "/" and the 0xFF of the directory header.
std::string dos_separators(std::string name) {
  const size_t nul = name.find('\0');
  if (nul != std::string::npos) name.resize(nul);  // a comment may follow the name
  for (char& c : name)
    if (c == '/' || c == '\xFF') c = '\\';
  return name;
}

// An empty string means that the chain gave no such name.
struct Extensions {
  std::string file_name, directory;
  size_t total = 0;  // bytes of the chain
  size_t end = 0;    // the byte after it
};

// The chain of extended headers at `at`, the first `size` bytes long; each
// ends with the size of the next one.
bool read_extensions(const std::string& s, size_t at, uint32_t size, Extensions& x) {
  // A header holds one type byte, the body and two bytes for the next size, so a size of 8 leaves
  // a body of 5. Sizes below 3 are refused; that keeps size - 3 from wrapping and moves the walk
  // forward on each round.
  while (size != 0) {
    if (size < 3 || at + size > s.size()) return false;
    const uint8_t type = static_cast<uint8_t>(s[at]);
    const std::string body = s.substr(at + 1, size - 3);
    if (type == EXT_FILE_NAME) x.file_name = body;
    if (type == EXT_DIRECTORY) x.directory = body;
    x.total += size;
    at += size;
    size = le(s, at - 2, 2);
  }
  x.end = at;
  return true;
}

// data and next are offsets into the whole image; packed ends up as the length of the data alone.
struct RawMember {
  std::string method_id, name;
  size_t data = 0;
  uint32_t packed = 0;
  size_t next = 0;
  PackedMember member;
};

bool read_level01(const std::string& s, size_t at, RawMember& r, std::string& why) {
  const size_t size = static_cast<uint8_t>(s[at]);
  const uint8_t level = static_cast<uint8_t>(s[at + LEVEL]);
  // The caller has checked the image only up to the level byte, which stands just before this one.
  const size_t name_length = at + NAME_LENGTH < s.size() ? static_cast<uint8_t>(s[at + NAME_LENGTH]) : 0;
  const size_t base_end = at + 2 + size;
  const size_t crc_at = at + NAME + name_length;
  // Level 1 needs five bytes behind the name: the CRC, one more byte and the first extension size.
  // With an 8-byte name the base header must reach 30 + 5 = 35. sum_matches also proves that
  // base_end lies inside the image, and members after the first are not summed anywhere else.
  if (!sum_matches(s, at) || crc_at + 2 > base_end || (level == 1 && crc_at + 5 > base_end)) {
    why = "damaged header";
    return false;
  }
  r.name = s.substr(at + NAME, name_length);
  r.member.crc = static_cast<uint16_t>(le(s, crc_at, 2));
  r.member.dos_stamp = le(s, at + STAMP, 4);
  r.member.attribute = static_cast<uint8_t>(s[at + ATTRIBUTE]);
  r.packed = le(s, at + PACKED, 4);
  r.data = base_end;
  if (level == 0) return true;
  Extensions x;
  // In level 1 the packed size includes the extension chain: 1000 with a chain of 40 leaves 960
  // bytes of data. A longer chain would make the subtraction below wrap.
  if (!read_extensions(s, base_end, le(s, base_end - 2, 2), x) || x.total > r.packed) {
    why = "damaged extended header";
    return false;
  }
  if (!x.file_name.empty()) r.name = x.file_name;
  if (!x.directory.empty()) r.name = x.directory + "\\" + r.name;
  r.packed -= static_cast<uint32_t>(x.total);
  r.data = x.end;
  return true;
}

bool read_level2(const std::string& s, size_t at, RawMember& r, std::string& why) {
  // The level 2 size is two bytes wide and covers the whole header, so the data begin at at + size
  // even if the chain ends earlier.
  const size_t size = le(s, at, 2);
  if (size < BASE2 || at + size > s.size()) {
    why = "damaged header";
    return false;
  }
  Extensions x;
  if (!read_extensions(s, at + BASE2, le(s, at + FIRST_EXTENSION2, 2), x) || x.end > at + size) {
    why = "damaged extended header";
    return false;
  }
  r.name = x.file_name;
  if (!x.directory.empty()) r.name = x.directory + "\\" + r.name;
  r.member.crc = static_cast<uint16_t>(le(s, at + CRC2, 2));
  // Level 2 stores Unix seconds where levels 0 and 1 store a DOS stamp.
  r.member.dos_stamp = dos_stamp_of(static_cast<int64_t>(le(s, at + STAMP, 4)));
  r.packed = le(s, at + PACKED, 4);
  r.data = at + size;
  return true;
}

// The method digit of a convertible method: stored, -lh4-, -lh5-; 'd'
// for a directory entry; 0 for any other.
char method_digit(const std::string& id, MethodIds ids) {
  const bool lha = ids == MethodIds::lha;
  if (lha && id.compare(0, 3, "-lh") != 0) return 0;
  const char d = id[3];
  if (d == '0' || d == '4' || d == '5') return d;
  if (lha && d == 'd') return 'd';
  return 0;
}

// One member at `at`; `number` counts from 1 for messages.
bool read_member(const std::string& s, size_t at, size_t number, MethodIds ids, RawMember& r, std::string& error) {
  const std::string which = "member " + std::to_string(number);
  if (!has_method_id(s, at, ids) || at + LEVEL >= s.size()) {
    error = which + ": damaged header";
    return false;
  }
  r.method_id = s.substr(at + METHOD, 5);
  const unsigned level = static_cast<uint8_t>(s[at + LEVEL]);
  std::string why;
  const bool ok = level <= 1 ? read_level01(s, at, r, why) : level == 2 ? read_level2(s, at, r, why) : false;
  if (!ok) {
    error = which + ": " + (level > 2 ? "header level " + std::to_string(level) + " cannot be converted (only 0, 1 and 2)" : why);
    return false;
  }
  r.name = stored_name(dos_separators(r.name));
  const std::string label = r.name.empty() ? which : r.name;
  if (r.data + r.packed > s.size()) {
    error = label + ": data run past the end of the file";
    return false;
  }
  // Set before the return for directories, since the walk needs it to step over them too.
  r.next = r.data + r.packed;
  r.member.method = method_digit(r.method_id, ids);
  if (r.member.method == 0) {
    error = label + ": method " + r.method_id + " cannot be converted (only " +
            (ids == MethodIds::lha ? "-lh0-, -lh4- and -lh5-" : "zjq0!, zjq4! and zjq5!") + ")";
    return false;
  }
  if (r.member.method == 'd') return true;
  if (r.name.empty()) {
    error = which + " has no file name";
    return false;
  }
  if (r.name.size() > MAX_LEVEL1_NAME) {
    error = r.name + ": name longer than " + std::to_string(MAX_LEVEL1_NAME) + " characters";
    return false;
  }
  r.member.name = r.name;
  r.member.unpacked = le(s, at + UNPACKED, 4);
  r.member.packed = s.substr(r.data, r.packed);
  return true;
}

}  // namespace

// Members are appended to out as they are read, so after a failure it still holds those before the
// bad one.
bool read_lzh(const std::string& image, MethodIds ids, std::vector<PackedMember>& out, std::string& error) {
  size_t at = first_header(image, ids);
  if (at == std::string::npos) {
    error = ids == MethodIds::lha ? "no LHA archive found" : "not an archive of this format";
    return false;
  }
  // A zero where a header would begin ends the archive, as does the end of the image.
  for (size_t number = 1; at < image.size() && image[at] != '\0'; ++number) {
    RawMember r;
    if (!read_member(image, at, number, ids, r, error)) return false;
    if (r.member.method != 'd') out.push_back(std::move(r.member));
    at = r.next;
  }
  return true;
}

}  // namespace dosinst::tools
