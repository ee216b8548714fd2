// Maps a found file name through a target pattern: the name builder of
// copy, ren and del. The result has at most 127 characters.
#pragma once

#include <string>
#include <string_view>

namespace dosinst {

// source_pattern: the pattern that was searched (gives drive and
// directory); found: the file name the search returned; target: the target
// pattern ("*.*" yields the source's full name).
std::string build_name(std::string_view source_pattern, std::string_view found, std::string_view target);

}  // namespace dosinst
