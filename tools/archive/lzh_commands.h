// The conversions of dosinst-archive between this format and the standard
// .lzh archives of the published LHA archivers: import (levels 0, 1 and 2;
// stored, -lh4- and -lh5- members, taken over as packed) and export (a
// level-1 .lzh). Every member is decoded and its CRC checked before the
// result is written, beside the target and renamed over it, so a refused
// conversion leaves nothing behind.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dosinst::tools {

// args: "import" FILE.LZH ARCHIVE, "export" ARCHIVE FILE.LZH.
int import_lzh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int export_lzh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dosinst::tools
