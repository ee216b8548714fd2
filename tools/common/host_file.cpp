#include "host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace dosinst::tools {

// Read with the plain calls: a stream would take a failed read for the
// end of the file and hand back what came before it.
bool read_file(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bytes.clear();
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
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
