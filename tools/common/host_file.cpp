#include "host_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace dosinst::tools {

bool read_file(const std::string& path, std::string& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  bytes = s.str();
  return !f.bad();
}

// The new contents go to a file beside the old one, which the rename then
// replaces in one step: a failure on the way leaves the old file whole and
// no part-written file behind.
bool write_file(const std::string& path, const std::string& bytes) {
  const std::string beside = path + ".new-" + std::to_string(::getpid());
  bool ok = false;
  {
    std::ofstream f(beside, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.flush();
    ok = static_cast<bool>(f);
  }
  if (ok) ok = std::rename(beside.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(beside.c_str());
  return ok;
}

}  // namespace dosinst::tools
