// The demo installer as a user runs it: the built program file on a
// labelled floppy A:, a fresh hard disk C: seeded with the demo's
// AUTOEXEC.BAT and CONFIG.SYS.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace dosinst::test {

inline std::string demo_source(const std::string& relative) {
  return std::string(DOSINST_SOURCE_DIR) + "/examples/demo/" + relative;
}

// A path as one shell word in single quotes.
inline std::string shell_quoted_path(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string demo_program() { return std::string(DOSINST_BINARY_DIR) + "/examples/demo/INSTALL.EXE"; }

inline std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The payload files, in the order the archive holds them.
inline const std::vector<std::string>& demo_payload() {
  static const std::vector<std::string> names = {"LIESMICH.TXT", "STERNE.BAT", "STERNE.DAT"};
  return names;
}

struct DemoDrives {
  TempDir floppy, disk;
  // `seed`: copy the demo's AUTOEXEC.BAT and CONFIG.SYS onto C:.
  explicit DemoDrives(bool seed = true) {
    floppy.write("INSTALL.EXE", file_bytes(demo_program()));
    if (seed)
      for (const char* name : {"AUTOEXEC.BAT", "CONFIG.SYS"}) disk.write(name, file_bytes(demo_source(std::string("hd/") + name)));
  }
  std::string program() const { return floppy.path() + "/INSTALL.EXE"; }
  std::vector<std::string> drive_args() const {
    return {"--drive", "A=" + floppy.path() + ",floppy,label=DEMO", "--drive", "C=" + disk.path() + ",hd",
            "--program", program()};
  }
  RunResult run(const std::string& keys, std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = drive_args();
    args.insert(args.end(), extra.begin(), extra.end());
    return run_dosinst(args, keys);
  }
};

}  // namespace dosinst::test
