#include "dialogs/dosbox_runner.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "dialogs/child_process.h"
#include "dialogs/dosbox_setup.h"
#include "dialogs/exec_notice.h"
#include "dialogs/program_lookup.h"
#include "dialogs/throwaway_copy.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/run.h"

namespace dosinst {

namespace fs = std::filesystem;

namespace {

// The private folder of one run, removed with everything in it (the
// links to the drive folders as links) when the run is over.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // DOSBox reads the mount paths from its autoexec, so they must be plain.
    if (!autoexec_safe(base)) base = "/tmp";
    std::string pattern = base + "/dosinst-dosbox-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string host_path_variable() {
  const char* p = std::getenv("PATH");
  return p != nullptr ? p : "";
}

bool display_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

// A drive DOSBox works on as a throw-away copy: its letter and the folder
// the emulated DOS shows, to compare the copy with after the run.
struct ThrowawayDrive {
  char letter;
  std::string source;
  std::string copy;
};

// The folder the emulated DOS shows as the drive's root (for an image
// drive the folder its files are laid out in).
std::string drive_root(const Dos& dos, int drive, const DriveMapping& map) {
  std::string root;
  if (dos.host_path(std::string(1, static_cast<char>('A' + drive)) + ":\\", root) == doserr::OK && !root.empty())
    return root;
  return map.host_dir;
}

// The most a read-only drive may hold to reach DOSBox as a throw-away copy
// (every floppy and the image drives of the time); a larger one is a
// CD-ROM to DOSBox.
constexpr uint64_t THROWAWAY_LIMIT = 64ull * 1024 * 1024;

// The drives as DOSBox mounts them, each through a link in the private
// folder so that no host path ever stands in the autoexec. A read-only
// drive (every image drive is one), which DOSBox must not write, is a
// throw-away copy with its own type when it is small enough, else a CD-ROM.
bool mount_drives(const Run& run, const std::string& links, DosBoxSetup& setup,
                  std::vector<ThrowawayDrive>& throwaways) {
  const Dos& dos = run.machine.dos;
  std::error_code ec;
  fs::create_directory(links, ec);
  if (ec) return false;
  for (int drive = 0; drive < 26; ++drive) {
    const DriveMapping* map = dos.mapping(drive);
    if (map == nullptr || map->host_dir.empty()) continue;
    DosBoxDrive d;
    d.letter = static_cast<char>('A' + drive);
    d.folder = links + "/" + std::string(1, d.letter);
    const std::string root = fs::absolute(drive_root(dos, drive, *map), ec).string();
    const bool throwaway =
        map->read_only && map->type != DriveType::cdrom && tree_size_at_most(root, THROWAWAY_LIMIT);
    if (throwaway) {
      if (!copy_tree(root, d.folder)) return false;
      throwaways.push_back({d.letter, root, d.folder});
    } else {
      fs::create_directory_symlink(root, d.folder, ec);
      if (ec) return false;
    }
    d.type = map->type;
    d.read_only = map->read_only && !throwaway;
    d.label = map->label;
    if (dos.current_dir(drive + 1, d.current_dir) != doserr::OK) d.current_dir.clear();
    setup.drives.push_back(d);
  }
  return true;
}

std::vector<std::string> dosbox_environment(const std::string& home, bool window) {
  std::vector<std::string> env{"HOME=" + home, "PATH=" + host_path_variable(), "SDL_AUDIODRIVER=dummy"};
  if (!window) {
    env.push_back("SDL_VIDEODRIVER=dummy");
    return env;
  }
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  return env;
}

// The last line DOSBox wrote, for a message when it failed.
std::string last_line(const std::string& output) {
  std::string text = output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const size_t start = text.find_last_of("\r\n");
  return start == std::string::npos ? text : text.substr(start + 1);
}

struct DosBoxRun {
  bool ended_by_us = false;  // the time limit ran out
  int status = 0;            // wait status of DOSBox
  std::string output;        // what DOSBox wrote on its terminal
};

// Waits for DOSBox to end; a terminating signal of our run ends it (it is
// killed as the exception unwinds) and so does the time limit.
void wait_for_dosbox(Run& run, ChildProcess& child, uint32_t timeout_seconds, DosBoxRun& out) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  Machine& m = run.machine;
  for (;;) {
    std::string chunk;
    const bool running = child.read_output(chunk, 100);
    out.output += chunk;
    if (out.output.size() > 8192) out.output.erase(0, out.output.size() - 4096);
    const volatile std::sig_atomic_t* stop = run.interp.stop_signal;
    if (stop != nullptr && *stop != 0) throw ProgramExit{128 + *stop};
    if (!running) break;
    // A terminal keeps noticing its own keys (Ctrl-\) meanwhile.
    if (!m.virtual_clock() && m.front_end() != nullptr) m.front_end()->screen_drawn(m);
    if (timeout_seconds != 0 && !out.ended_by_us && Clock::now() >= deadline) {
      out.ended_by_us = true;
      child.kill_group();
    }
  }
  out.status = child.status();
}

// What a DOSBox run needs before anything is made: DOSBox, the helper and
// a drive letter for it. Standard error says once what is missing.
struct Prerequisites {
  std::string dosbox;
  std::string helper;
  char helper_letter = 'H';
};

std::optional<Prerequisites> find_prerequisites(Run& run, const std::string& dos_path) {
  Prerequisites p;
  const std::optional<std::string> dosbox = find_on_host_path("dosbox", host_path_variable());
  if (!dosbox) {
    tell_once(run, "no dosbox", dos_path + " was not started: --dos-runner dosbox needs DOSBox (dosbox on the PATH)");
    return std::nullopt;
  }
  p.dosbox = *dosbox;
  const std::optional<std::string> helper = find_dos_helper(run.dialogs.exec.dos_helper);
  if (!helper) {
    tell_once(run, "no helper", dos_path + " was not started: the helper " + HELPER_NAME + " is missing");
    return std::nullopt;
  }
  p.helper = *helper;
  std::vector<char> letters;
  for (int drive = 0; drive < 26; ++drive)
    if (run.machine.dos.mapping(drive) != nullptr) letters.push_back(static_cast<char>('A' + drive));
  const std::optional<char> letter = helper_drive_letter(letters);
  if (!letter) {
    tell_once(run, "no helper letter",
              dos_path + " was not started: DOSBox needs a free drive letter above every mapped drive (below Y:)");
    return std::nullopt;
  }
  p.helper_letter = *letter;
  return p;
}

// The private folder: DOSBox's home, the drive links and copies, the
// helper with its request, and the configuration.
bool prepare_folder(const Run& run, const Prerequisites& needs, const std::string& dos_path,
                    const std::string& arguments, const PrivateFolder& folder, DosBoxSetup& setup,
                    std::vector<ThrowawayDrive>& throwaways) {
  if (folder.path().empty()) return false;
  const Machine& m = run.machine;
  setup.helper_letter = needs.helper_letter;
  setup.helper_folder = folder.path() + "/helper";
  setup.current_drive = m.dos.current_drive();
  setup.dos_major = m.dos.version_major();
  setup.dos_minor = m.dos.version_minor();
  setup.machine = dosbox_machine(m.video.adapters());
  setup.window = !m.virtual_clock() && m.front_end() != nullptr && display_present();
  std::error_code ec;
  fs::create_directory(setup.helper_folder, ec);
  if (!ec) fs::create_directory(folder.path() + "/home", ec);
  if (!ec) fs::copy_file(needs.helper, setup.helper_folder + "/" + HELPER_NAME, ec);
  return !ec && mount_drives(run, folder.path() + "/drives", setup, throwaways) &&
         write_file(setup.helper_folder + "/" + HELPER_REQUEST,
                    helper_request(dos_path, arguments, !m.mouse_present(), m.dos.environment())) &&
         write_file(folder.path() + "/dosbox.conf", dosbox_configuration(setup));
}

void report_dropped_changes(Run& run, const std::string& dos_path, const std::vector<ThrowawayDrive>& throwaways) {
  for (const ThrowawayDrive& t : throwaways)
    if (!same_tree(t.source, t.copy))
      tell(run, dos_path + " changed the read-only drive " + std::string(1, t.letter) +
                    ": in DOSBox; the changes were dropped");
}

// How the program ended: the time limit, the helper's result, or DOSBox
// ending before the helper reported (killed by a signal, which is the
// program's end, or a failure of DOSBox itself, which is no start).
std::optional<DosProgramEnd> program_end(Run& run, const std::string& dos_path, const DosBoxRun& ran,
                                         const std::string& helper_folder, uint32_t timeout) {
  DosProgramEnd end;
  if (ran.ended_by_us) {
    tell(run, dos_path + " was ended after --dos-timeout " + std::to_string(timeout) + " s");
    end.code = dos_return_code(ran.status);
    return end;
  }
  const std::optional<std::string> bytes = read_file(helper_folder + "/" + HELPER_RESULT);
  const std::optional<HelperResult> result = bytes ? parse_helper_result(*bytes) : std::nullopt;
  if (!result) {
    if (WIFSIGNALED(ran.status)) {
      end.code = dos_return_code(ran.status);
      return end;
    }
    tell(run, dos_path + " was not started: DOSBox ended without running it (" + last_line(ran.output) + ")");
    return std::nullopt;
  }
  if (result->status != HelperResult::Status::ran) return std::nullopt;
  end.code = result->return_code;
  end.screen = result->screen;
  return end;
}

}  // namespace

std::optional<std::string> find_dos_helper(const std::string& setting) {
  std::vector<fs::path> candidates;
  if (!setting.empty()) {
    candidates.push_back(setting);
  } else {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      candidates.push_back(exe.parent_path() / "../share/dosinst" / HELPER_NAME);
      candidates.push_back(exe.parent_path() / HELPER_NAME);
    }
#ifdef DOSINST_HELPER_BUILT
    candidates.push_back(DOSINST_HELPER_BUILT);
#endif
  }
  for (const fs::path& p : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  return std::nullopt;
}

std::optional<DosProgramEnd> run_dos_program(Run& run, const std::string& dos_path, const std::string& arguments) {
  const std::optional<Prerequisites> needs = find_prerequisites(run, dos_path);
  if (!needs) return std::nullopt;
  PrivateFolder folder;
  DosBoxSetup setup;
  std::vector<ThrowawayDrive> throwaways;
  if (!prepare_folder(run, *needs, dos_path, arguments, folder, setup, throwaways)) {
    tell(run, dos_path + " was not started: the private folder for DOSBox cannot be made");
    return std::nullopt;
  }
  ChildSpec command;
  command.path = needs->dosbox;
  command.argv = {needs->dosbox, "-conf", folder.path() + "/dosbox.conf", "-noconsole"};
  command.env = dosbox_environment(folder.path() + "/home", setup.window);
  command.cwd = folder.path();
  ChildProcess child;
  std::string error;
  if (!child.start(command, error)) {
    tell(run, dos_path + " was not started: DOSBox could not be started (" + error + ")");
    return std::nullopt;
  }
  const uint32_t timeout = setup.window ? 0 : run.dialogs.exec.dos_timeout_seconds;
  DosBoxRun ran;
  wait_for_dosbox(run, child, timeout, ran);
  child.end_descendants();
  report_dropped_changes(run, dos_path, throwaways);
  return program_end(run, dos_path, ran, setup.helper_folder, timeout);
}

}  // namespace dosinst
