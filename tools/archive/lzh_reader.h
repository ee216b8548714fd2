// Reading the members of an LHA-style archive image with their data as
// packed: header levels 0, 1 and 2, the name from the base header or the
// file-name and directory extended headers, directory entries passed over.
// The same walk reads this system's own archives (level 1, "zjqN!").
#pragma once

#include <string>
#include <vector>

#include "level1_member.h"

namespace dosinst::tools {

enum class MethodIds {
  lha,  // "-lh0-", "-lh4-", "-lh5-"; the archive may follow a self-extractor stub
  own,  // "zjq0!", "zjq4!", "zjq5!"; the archive begins at the first byte
};

// The members in their order; false with `error` naming the member (or
// its number) and the reason: an unknown method or header level, a
// damaged header, data past the end of the image, a name that cannot be
// stored. Members with no file name are reported by their number.
bool read_lzh(const std::string& image, MethodIds ids, std::vector<PackedMember>& out, std::string& error);

}  // namespace dosinst::tools
