// One member header of an archive as the extractor reads it, member
// selection by pattern, and the file name a member is written under.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "archive/archive_stream.h"

namespace dosinst {

// Header byte positions, counted from the byte after the checksum.
namespace header_pos {
inline constexpr int METHOD = 0;         // "zjq" digit "!"
inline constexpr int COMPRESSED = 5;
inline constexpr int UNPACKED = 9;
inline constexpr int STAMP = 13;
inline constexpr int ATTRIBUTE = 17;
inline constexpr int LEVEL = 18;
inline constexpr int NAME_LENGTH = 19;
inline constexpr int NAME = 20;
inline constexpr int CRC_FROM_END = 5;        // CRC at size - 5
inline constexpr int EXTENSION_FROM_END = 2;  // first extended header size at size - 2
}  // namespace header_pos

// The smallest header that holds every field: a name of 0 characters.
inline constexpr int MIN_HEADER_SIZE = 25;

struct MemberHeader {
  std::array<uint8_t, 256> bytes{};  // the HS header bytes
  uint8_t size = 0;                  // HS
  uint32_t compressed = 0;           // data plus extended headers
  uint32_t unpacked = 0;
  uint16_t crc = 0;
  std::string name;                  // as stored up to a zero byte, directory part included

  uint8_t method_byte() const { return bytes[header_pos::METHOD + 3]; }
  // "zjq" + one of "0", "4", "5" + "!".
  bool method_known() const;
  uint16_t first_extension_size() const;
};

enum class HeaderRead { member, end, sum_error };

// Reads the next member header through the running CRC. `end` for the 0
// byte or the end of the file where a header would begin; `sum_error` for a
// checksum that does not match, a header cut short by the end of the file,
// or one too short for its own fields.
HeaderRead read_member_header(ArchiveInput& in, Crc16& crc, MemberHeader& header);

// ASCII letters a-z to upper case, other bytes unchanged.
std::string upper_ascii(std::string s);

// "*" matches any run of characters (dots and backslashes too), "?" one
// character, anything else itself; letter case is ignored and name and
// pattern must end together.
bool match_pattern(const std::string& name, const std::string& pattern);

// True when the pattern contains "*" or "?".
bool has_wildcard(const std::string& pattern);

// The part of a stored name after its last "\", "/" or ":"; members are
// written directly into the target directory, never outside it.
std::string member_file_name(const std::string& stored);

// A file name the member may be written under: not empty, not "." or "..".
bool usable_file_name(const std::string& name);

}  // namespace dosinst
