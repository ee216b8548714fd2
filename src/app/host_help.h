// The text of --help and --version.
#pragma once

#include <string>

namespace dosinst {

std::string host_help_text();
std::string host_version_text();

}  // namespace dosinst
