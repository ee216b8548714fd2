// Runs arbitrary text as an installer script on a fresh machine, headless,
// with a step limit: whatever the text, the run must end with an exit code
// and without a sanitizer report.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/command_table.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/startup.h"

namespace {

using namespace dosinst;

// No keys: every wait ends the run as an exhausted key script does.
class NoKeys : public FrontEnd {
 public:
  void wait_key(Machine&) override { throw KeysExhausted{}; }
  void key_poll_empty(Machine&, unsigned streak) override {
    if (streak > 1) throw KeysExhausted{};
  }
  void mouse_read(Machine&, unsigned) override {}
  void tick_unchanged(Machine& m) override { m.advance_ticks(1); }
};

// Every command except those that start host programs.
CommandTable fuzz_table() {
  CommandTable t = command_table();
  for (Keyword k : {KW_EXEC, KW_EXECP, KW_EXECWIN, KW_EXECQUIET}) t.commands[k - TOK_KEYWORD] = nullptr;
  return t;
}

class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dosinst-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Sandbox() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sandbox c_drive;
  if (c_drive.path().empty()) return 0;
  MachineConfig config;
  config.dos.drives.push_back(DriveMapping{'C', c_drive.path(), DriveType::hard_disk, "FUZZ", false});
  config.dos.drives.push_back(DriveMapping{'A', "", DriveType::floppy, "", false});
  Machine machine(config);
  NoKeys front;
  machine.set_front_end(&front);
  const CommandTable table = fuzz_table();
  RunSettings settings;
  settings.max_steps = 2000;
  run_script_text(machine, table, std::string(reinterpret_cast<const char*>(data), size), settings);
  machine.set_front_end(nullptr);
  return 0;
}
