#include "files_fixture.h"

#include "files/file_lock.h"
#include "files/replacement.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/command_table.h"
#include "platform/program_exit.h"
#include "startup/startup.h"

namespace dosinst::test {

namespace fs = std::filesystem;

namespace {

// Ends every wait for a key (a fatal error's box then ends the run) and
// lets the virtual clock run.
class EndingFrontEnd : public FrontEnd {
 public:
  void wait_key(Machine&) override { throw KeysExhausted{}; }
  // A dialog that polls for keys (the fatal error's box does) is answered
  // as if the user never typed: the run ends as it would on a timeout.
  void key_poll_empty(Machine& m, unsigned streak) override {
    if (streak > 64) throw KeysExhausted{};
    m.advance_ticks(1);
  }
  void mouse_read(Machine&, unsigned) override {}
  void tick_unchanged(Machine& m) override { m.advance_ticks(1); }
};

}  // namespace

HostFolder::HostFolder() {
  std::string templ = (fs::temp_directory_path() / "dosinst_files_XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

HostFolder::~HostFolder() {
  std::error_code ec;
  // Read-only files and folders are made writable first so that they go too.
  for (auto& e : fs::recursive_directory_iterator(path_, ec))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void HostFolder::write(const std::string& relative, const std::string& bytes) const {
  const fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string HostFolder::read(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool HostFolder::exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

void HostFolder::mkdir(const std::string& relative) const { fs::create_directories(fs::path(path_) / relative); }

int HostFolder::entries(const std::string& relative) const {
  int n = 0;
  for (auto& e : fs::directory_iterator(fs::path(path_) / relative)) {
    (void)e;
    ++n;
  }
  return n;
}

bool HostFolder::has_leftovers(const std::string& relative) const {
  for (auto& e : fs::directory_iterator(fs::path(path_) / relative)) {
    const std::string name = e.path().filename().string();
    if (is_temp_name(name) || name.find(FileLock::SUFFIX) != std::string::npos) return true;
  }
  return false;
}

FilesWorld::FilesWorld() {
  MachineConfig config;
  config.dos.drives = {DriveMapping{'C', c.path(), DriveType::hard_disk, "", false},
                       DriveMapping{'D', d.path(), DriveType::hard_disk, "", false}};
  machine_ = std::make_unique<Machine>(config);
  front_ = std::make_unique<EndingFrontEnd>();
  machine_->set_front_end(front_.get());
}

ScriptOutcome FilesWorld::run(const std::string& script) {
  ScriptOutcome out;
  RunSettings settings;
  settings.max_steps = 100000;
  settings.error_line = [&out](const std::string& line) { out.error = line; };
  out.code = run_script_text(*machine_, command_table(), script, settings);
  return out;
}

std::string FilesWorld::screen_row(int row) const {
  const uint8_t* cells = machine_->displayed_screen();
  std::string text;
  for (int col = 0; col < 80; ++col) text.push_back(static_cast<char>(cells[((row - 1) * 80 + col) * 2]));
  return text;
}

}  // namespace dosinst::test
