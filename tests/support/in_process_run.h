// Runs the system in-process on a fresh Machine, without the host command
// line: a quiet front end that has no keys (a wait ends the run as an
// exhausted key script does), a scratch folder as drive C:, and everything
// the run wrote captured for the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace dosinst::test {

// A fresh folder below the system's temporary folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string put(const std::string& relative, const std::string& bytes) const;

 private:
  std::string path_;
};

// Front end without keys: waiting for a key throws KeysExhausted, the clock
// moves on every unchanged tick read; console text is collected.
class QuietFrontEnd : public FrontEnd {
 public:
  void wait_key(Machine& m) override;
  void key_poll_empty(Machine& m, unsigned streak) override;
  void mouse_read(Machine& m, unsigned reads) override;
  void tick_unchanged(Machine& m) override;
  void console_text(Machine& m, uint8_t c) override;
  std::string console;
};

struct InProcessResult {
  int exit_code = -1;
  std::string console;     // teletype text before anything else was drawn
  std::string trace;       // DEBUG scanner trace
  std::string error_line;  // copy of a fatal error for standard error
  std::vector<std::string> rows;  // the 25 displayed rows (characters only) at the end
  // Whether any displayed row contains `text` (code page 437).
  bool screen_has(const std::string& text) const;
};

struct InProcessOptions {
  std::vector<std::string> args;  // the installer's own arguments
  std::vector<std::pair<std::string, std::string>> env;
  uint64_t max_steps = 1000000;
  std::string program_path = "C:\\INSTALL.EXE";
  uint8_t dos_major = 6, dos_minor = 22;
  std::vector<DriveMapping> extra_drives;
  std::vector<DosFault> faults;  // injected into the Machine's DOS before the run
};

// run_program with C: mapped onto `c_drive`.
InProcessResult run_in_process(const ScratchDir& c_drive, const InProcessOptions& o = {});
// run_script_text: the script without options or script file.
InProcessResult run_text_in_process(const std::string& script, const InProcessOptions& o = {});

}  // namespace dosinst::test
