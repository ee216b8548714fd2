#include "files/name_builder.h"

#include "files/path_split.h"
#include "interpreter/interpreter.h"

namespace dosinst {

namespace {

// Walks a part of the found name and a part of the pattern side by side:
// "?" takes the found character, any other pattern character replaces it,
// and "*" takes the rest of the found part. Literal pattern characters stop
// where the found part ends.
std::string map_part(std::string_view found, std::string_view pattern) {
  std::string out;
  size_t i = 0;
  while (i < found.size() && i < pattern.size() && pattern[i] != '*') {
    out.push_back(pattern[i] == '?' ? found[i] : pattern[i]);
    ++i;
  }
  if (i < pattern.size() && pattern[i] == '*') out.append(found.substr(i));
  return out;
}

}  // namespace

std::string build_name(std::string_view source_pattern, std::string_view found, std::string_view target) {
  const PathParts s = split_path(source_pattern);
  const PathParts f = split_path(found);
  PathParts t = split_path(target);
  std::string out = t.drive.empty() ? s.drive : t.drive;
  out += t.dir.empty() ? s.dir : t.dir;
  if (t.name.empty()) t.name = "*";
  if (t.ext.empty()) t.ext = ".*";
  out += map_part(f.name, t.name);
  out += map_part(f.ext, t.ext);
  if (out.size() > static_cast<size_t>(MAX_STRING)) out.resize(MAX_STRING);
  return out;
}

}  // namespace dosinst
