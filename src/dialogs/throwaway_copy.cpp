/*
 * Measures, copies and compares folder trees on the host. copy_tree and same_tree both list one
 * folder at a time with entries_of and call themselves for each subfolder, so they agree on what
 * belongs to a tree. A folder that cannot be opened gives false, so false from same_tree or
 * tree_size_at_most can also mean a host error.
 */
#include "dialogs/throwaway_copy.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace dosinst {

namespace fs = std::filesystem;

namespace {

enum class Kind { file, folder };

// The regular files and folders directly in `dir`, by name; links and
// special files do not count.
bool entries_of(const fs::path& dir, std::map<std::string, Kind>& out) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  for (const fs::directory_entry& e : it) {
    // symlink_status looks at the link itself; following it would take a linked folder for a real
    // one and lead out of the tree.
    const fs::file_status st = e.symlink_status(ec);
    if (ec) return false;
    if (fs::is_regular_file(st)) out[e.path().filename().string()] = Kind::file;
    else if (fs::is_directory(st)) out[e.path().filename().string()] = Kind::folder;
  }
  return true;
}

bool same_contents(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  char bx[65536], by[65536];
  while (x && y) {
    x.read(bx, sizeof bx);
    y.read(by, sizeof by);
    if (x.gcount() != y.gcount() || !std::equal(bx, bx + x.gcount(), by)) return false;
  }
  // The last, short read sets eof on both streams and ends the loop; a loop ended by a read error
  // without eof counts as different.
  return x.eof() && y.eof();
}

}  // namespace

bool tree_size_at_most(const std::string& dir, uint64_t limit) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec || !fs::is_regular_file(st)) continue;
    total += it->file_size(ec);
    if (total > limit) return false;
  }
  return !ec;
}

bool copy_tree(const std::string& from, const std::string& to) {
  std::error_code ec;
  // create_directory also returns false for a folder that already exists, so `to` must be new. A
  // later failure leaves the part copied so far in place.
  if (!fs::create_directory(to, ec) || ec) return false;
  std::map<std::string, Kind> entries;
  if (!entries_of(from, entries)) return false;
  for (const auto& [name, kind] : entries) {
    const fs::path source = fs::path(from) / name, target = fs::path(to) / name;
    if (kind == Kind::folder) {
      if (!copy_tree(source.string(), target.string())) return false;
    } else if (!fs::copy_file(source, target, ec) || ec) {
      return false;
    }
  }
  return true;
}

bool same_tree(const std::string& a, const std::string& b) {
  std::map<std::string, Kind> ea, eb;
  // Comparing the maps settles names and kinds first, so below each name exists on both sides with
  // the same kind.
  if (!entries_of(a, ea) || !entries_of(b, eb) || ea != eb) return false;
  for (const auto& [name, kind] : ea) {
    const fs::path pa = fs::path(a) / name, pb = fs::path(b) / name;
    if (kind == Kind::folder ? !same_tree(pa.string(), pb.string()) : !same_contents(pa, pb)) return false;
  }
  return true;
}

}  // namespace dosinst
