// A throw-away copy of a drive's folder for DOSBox, which would otherwise
// write to a drive that must stay as it is (a read-only or image drive):
// regular files and folders are copied, links and special files are left
// out. After the run the copy is compared with its source, so that the
// changes DOSBox made and that were dropped can be reported.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

// Whether the regular files below `dir` hold at most `limit` bytes in all
// (counting stops once past it).
bool tree_size_at_most(const std::string& dir, uint64_t limit);

// Copies the tree below `from` into the new folder `to`; false on a
// failure of the host.
bool copy_tree(const std::string& from, const std::string& to);

// Whether the two trees hold the same regular files and folders with the
// same names and contents (links and special files are not looked at).
bool same_tree(const std::string& a, const std::string& b);

}  // namespace dosinst
