#include "host_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace dosinst::tools {

bool read_file(const std::string& path, std::string& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  bytes = s.str();
  return !f.bad();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();  // data that only reaches the disk at the close counts too
  return !f.fail();
}

bool replace_file(const std::string& path, const std::string& bytes) {
  const std::string beside = path + ".new~";
  if (!write_file(beside, bytes)) {
    std::remove(beside.c_str());
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ::chmod(beside.c_str(), st.st_mode & 07777);
  if (std::rename(beside.c_str(), path.c_str()) != 0) {
    std::remove(beside.c_str());
    return false;
  }
  return true;
}

}  // namespace dosinst::tools
