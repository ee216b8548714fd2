// Writing archives: level-1 member headers with the "zjqN!" method
// identifiers, stored or -lh5- data, the closing 0 byte; and the member
// list of an existing archive, for adding to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst::tools {

struct NewMember {
  std::string name;       // as stored ("\" between directories)
  std::string data;       // the unpacked bytes
  uint32_t dos_stamp = 0; // DOS time (low word) and date (high word)
};

// One member's header and data; method 5 falls back to 0 when
// compressing does not make the data smaller.
std::string encode_member(const NewMember& m, bool compress);

// Header byte ranges of the members of an archive image.
struct MemberSpan {
  std::string name;
  size_t offset = 0;  // first byte of the member (its header size byte)
  size_t length = 0;  // header, extended headers and data
};

// Splits an archive image into its members; false (with `error`) for an
// image that is not an archive of this format.
bool member_spans(const std::string& archive, std::vector<MemberSpan>& out, std::string& error);

// The stored name for a path given on the command line: directory parts
// with "\", no drive, no leading separators, no "." or ".." parts.
std::string stored_name(const std::string& path);

// The DOS time and date stamp of a host time (seconds since 1970, local).
uint32_t dos_stamp_of(int64_t unix_seconds);

}  // namespace dosinst::tools
