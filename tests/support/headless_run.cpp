/*
 * Drives the host entry point with a headless command line and gathers its results into one value.
 * Key script and snapshot file travel through a temporary folder that lasts only for the call, so
 * everything is copied into the result before returning. A script run first places the script in
 * the folder mapped as drive C: and then goes through the same path. The snapshot text is kept raw
 * and also split into screens.
 */
#include "headless_run.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "app/host_main.h"

namespace dosinst::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, so the string
  // holds the real name afterwards.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dosinst-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
  // The path must be relative: joining an absolute one would discard the temporary folder.
  const fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p.string();
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + relative);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

std::string TempDir::mkdir(const std::string& relative) const {
  const fs::path p = fs::path(path_) / relative;
  fs::create_directories(p);
  return p.string();
}

const std::vector<std::string>& RunResult::last_screen() const {
  // The function returns a reference, so the empty case needs an object that outlives the call.
  static const std::vector<std::string> none;
  return screens.empty() ? none : screens.back();
}

namespace {

// Splits the snapshot file into screens of 25 row lines; with attributes
// every second line (the attributes) and the cursor line are left out.
std::vector<std::vector<std::string>> split_snapshots(const std::string& text, bool with_attributes) {
  std::vector<std::vector<std::string>> screens;
  std::vector<std::string> current;
  std::istringstream in(text);
  std::string line;
  bool skip_next = false;
  while (std::getline(in, line)) {
    // Tested before the form feed, so a skipped line is dropped whatever it contains. With
    // attributes a screen is 25 pairs, a form feed and a cursor line: 52 lines, of which 25 are
    // kept.
    if (skip_next) {
      skip_next = false;
      continue;
    }
    if (line == "\f") {
      screens.push_back(current);
      current.clear();
      skip_next = with_attributes;  // the cursor line
      continue;
    }
    current.push_back(line);
    skip_next = with_attributes;
  }
  // Rows not closed by a form feed are dropped.
  return screens;
}

}  // namespace

RunResult run_dosinst(const std::vector<std::string>& args, const std::string& keys) {
  TempDir work;
  const std::string key_file = work.write("keys.txt", keys);
  const std::string screen_file = (fs::path(work.path()) / "screen.txt").string();
  std::vector<std::string> argv = args;
  argv.insert(argv.end(), {"--headless", "--keys", key_file, "--screen", screen_file});
  // The flag decides how the snapshot file is laid out, so the splitter has to know about it.
  const bool attrs = std::find(args.begin(), args.end(), "--screen-attrs") != args.end();

  std::ostringstream out, err;
  RunResult r;
  r.exit_code = dosinst::host_main(argv, out, err);
  r.out = out.str();
  r.err = err.str();
  // A run that ends before any snapshot may leave no file, and read would throw.
  if (work.exists("screen.txt")) {
    r.snapshot_text = work.read("screen.txt");
    r.screens = split_snapshots(r.snapshot_text, attrs);
  }
  return r;
}

RunResult run_script(const std::string& script, const std::string& keys, const std::vector<std::string>& extra_args,
                     const TempDir* c_drive) {
  // Declared here so that the folder outlives the run. It is created even when the caller's folder
  // is used.
  TempDir fresh;
  const TempDir& c = c_drive ? *c_drive : fresh;
  c.write("INSTALL.SCR", script);
  std::vector<std::string> args = {"--drive", "C=" + c.path()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  return run_dosinst(args, keys);
}

}  // namespace dosinst::test
