// The program file a new installer starts from: a minimal MZ program of
// exactly one 512-byte page, so its records begin right behind it. Run on
// DOS by itself it prints one line and ends with exit code 1.
#pragma once

#include <string>

namespace dosinst::tools {

std::string mz_stub();

}  // namespace dosinst::tools
