// A scratch folder for one fuzz target process, emptied before each input,
// and a machine whose drive C: is that folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine.h"

#include "files/file_lock.h"
#include "files/replacement.h"

namespace dosinst::fuzz {

class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dosinst-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Sandbox() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& path() const { return path_; }

  void clear() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) std::filesystem::remove_all(e.path(), ec);
  }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }
  // Whether a temporary file of a rewrite or a lock file is left in the
  // folder.
  bool has_leftovers() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) {
      const std::string name = e.path().filename().string();
      if (is_temp_name(name) || name.find(FileLock::SUFFIX) != std::string::npos) return true;
    }
    return false;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  MachineConfig config() const {
    MachineConfig c;
    c.dos.drives.push_back(DriveMapping{'C', path_, DriveType::hard_disk, "FUZZ", false});
    return c;
  }

 private:
  std::string path_;
};

// The one sandbox of the fuzz target's process, made at the first input
// and removed when the process ends.
inline const Sandbox& sandbox() {
  static const Sandbox s;
  return s;
}

// Stops the process with a message when an invariant does not hold, so
// that libFuzzer keeps the input as a finding.
inline void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace dosinst::fuzz
