// What a stopped or finished run may leave below a folder: temporary files
// of a rewrite (written beside the target, renamed over it at the end) and
// lock files. The hardening tests look for them after a run, and wait for a
// temporary file to know a copy or an extract is writing.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/file_lock.h"
#include "files/replacement.h"

namespace dosinst::test {

inline bool is_leftover_name(const std::string& name) {
  return is_temp_name(name) || name.find(FileLock::SUFFIX) != std::string::npos;
}

// Temporary files of a rewrite and lock files left anywhere below `dir`.
inline std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (is_leftover_name(name)) found.push_back(name);
  }
  return found;
}

// Waits (30 s at the most) until a temporary file of a rewrite stands in `dir`.
inline bool wait_for_temp_file(const std::string& dir) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < end;) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (is_temp_name(e.path().filename().string())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace dosinst::test
