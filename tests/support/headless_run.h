// Runs dosinst in-process, headless, the way a user would from the shell,
// and hands back what it showed: exit code, console and error text, and the
// screen snapshots (each 25 lines of UTF-8).
#pragma once

#include <string>
#include <vector>

namespace dosinst::test {

// A fresh temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file (bytes as given) below the folder, making directories.
  std::string write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  std::string mkdir(const std::string& relative) const;

 private:
  std::string path_;
};

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output (console text, DEBUG trace)
  std::string err;  // standard error
  std::vector<std::vector<std::string>> screens;  // every snapshot, 25 lines each
  // The snapshot file as written (with --screen-attrs it also holds the
  // attribute lines and the cursor line, which `screens` leaves out).
  std::string snapshot_text;
  // The last snapshot's rows (the screen when the program ended); empty
  // when no snapshot was written.
  const std::vector<std::string>& last_screen() const;
};

// Runs the host entry with these arguments plus "--headless", the key script
// (key-script syntax, may be empty) and a snapshot file.
RunResult run_dosinst(const std::vector<std::string>& args, const std::string& keys = "");

// Writes `script` as INSTALL.SCR into a fresh C: folder (or into `c_drive`
// when given) and runs it headless with `keys` and `extra_args`.
RunResult run_script(const std::string& script, const std::string& keys = "",
                     const std::vector<std::string>& extra_args = {}, const TempDir* c_drive = nullptr);

}  // namespace dosinst::test
