// A fresh emulated DOS over temporary host folders, for the DOS tests.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/memory.h"
#include "support/headless_run.h"

namespace dosinst::test {

inline DriveMapping mapped(char letter, const std::string& dir, DriveType type = DriveType::hard_disk,
                           const std::string& label = "", bool read_only = false) {
  DriveMapping d;
  d.letter = letter;
  d.host_dir = dir;
  d.type = type;
  d.label = label;
  d.read_only = read_only;
  return d;
}

struct DosFixture {
  TempDir c;  // host folder of drive C:
  std::unique_ptr<Dos> dos;
  int critical_errors = 0;

  explicit DosFixture(std::vector<DriveMapping> extra = {}, DriveMapping c_drive = {}) {
    c_drive.letter = 'C';
    c_drive.host_dir = c.path();
    DosConfig config;
    config.drives.push_back(c_drive);
    for (auto& d : extra) config.drives.push_back(d);
    dos = std::make_unique<Dos>(config);
    dos->set_critical_error_handler([this] { ++critical_errors; });
  }

  // Writes a whole file through DOS; the DOS error code.
  int put(const std::string& path, const std::string& bytes) {
    uint16_t h = 0;
    if (int rc = dos->create(path, 0, h)) return rc;
    uint16_t written = 0;
    int rc = dos->write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), written);
    int rc_close = dos->close(h);
    return rc ? rc : rc_close;
  }
  // Reads a whole file through DOS; empty on failure.
  std::string get(const std::string& path) {
    uint16_t h = 0;
    if (dos->open(path, 0, h)) return "";
    std::string out;
    char buf[100];
    uint16_t got = 0;
    while (dos->read(h, buf, sizeof buf, got) == 0 && got > 0) out.append(buf, got);
    dos->close(h);
    return out;
  }
  // The names a search finds, in order.
  std::vector<std::string> find_all(const std::string& pattern, uint8_t attr) {
    std::vector<std::string> names;
    FindData f;
    for (int rc = dos->find_first(pattern, attr, f); rc == 0; rc = dos->find_next(f)) names.push_back(f.name);
    return names;
  }
};

inline mode_t host_mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace dosinst::test
