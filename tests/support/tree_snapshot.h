// Everything below a host folder, as one comparable value: each entry's
// relative path with its type and content (a file's bytes, a link's
// target), links never followed. Tests of containment compare a folder
// before and after a run to show that nothing in it changed.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace dosinst::test {

using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot snapshot_tree(const std::string& root) {
  TreeSnapshot out;
  std::error_code ec;
  namespace fs = std::filesystem;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string rel = p.lexically_relative(root).string();
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) continue;
    std::string value;
    if (S_ISLNK(st.st_mode)) {
      value = "link " + fs::read_symlink(p, ec).string();
    } else if (S_ISDIR(st.st_mode)) {
      value = "dir";
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      value = "file " + std::to_string(st.st_mode & 07777) + " " + s.str();
    } else {
      value = "other";
    }
    out[rel] = value;
  }
  return out;
}

}  // namespace dosinst::test
