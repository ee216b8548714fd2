// Splits a DOS path into drive ("C:"), directory (ends with its
// backslash), name and extension (with its dot), as the DOS C library's
// path splitter does.
#pragma once

#include <string>
#include <string_view>

namespace dosinst {

struct PathParts {
  std::string drive;
  std::string dir;
  std::string name;
  std::string ext;
};

PathParts split_path(std::string_view path);

// Drive and directory of a path ("C:\DIR\" of "C:\DIR\FILE.INI"): the
// place where a file beside it is made.
std::string directory_of(std::string_view path);

}  // namespace dosinst
