/*
 * Cuts a path from the front, drive first and then directory, so that the four parts joined again
 * give the input.
 */
#include "files/path_split.h"

namespace dosinst {

PathParts split_path(std::string_view path) {
  PathParts p;
  if (path.size() >= 2 && path[1] == ':') {
    p.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    p.dir = std::string(path.substr(0, slash + 1));
    path.remove_prefix(slash + 1);
  }
  // The directory is already gone here, so a dot in a folder name never counts; "A.B.C" gives
  // "A.B" and ".C".
  const size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    p.ext = std::string(path.substr(dot));
    path = path.substr(0, dot);
  }
  p.name = std::string(path);
  return p;
}

std::string directory_of(std::string_view path) {
  const PathParts p = split_path(path);
  return p.drive + p.dir;
}

}  // namespace dosinst
