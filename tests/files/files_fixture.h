// A small emulated PC for the file command tests: drives C: and D: on
// fresh host folders, a headless front end that ends any wait for a key,
// and a way to run a script and see its exit code and error message.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/machine.h"

namespace dosinst::test {

// Passes when `text` contains `part`.
inline ::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not contain \"" << part << "\"";
}

class HostFolder {
 public:
  HostFolder();
  ~HostFolder();
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;
  const std::string& path() const { return path_; }
  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void mkdir(const std::string& relative) const;
  // Number of entries directly in the folder (or a subfolder).
  int entries(const std::string& relative = "") const;
  // Whether a temporary file of a rewrite or a lock file lies in the
  // folder (or a subfolder), left behind.
  bool has_leftovers(const std::string& relative = "") const;

 private:
  std::string path_;
};

struct ScriptOutcome {
  int code = -1;
  std::string error;  // the one-line copy of a fatal error, "" when none
};

class FilesWorld {
 public:
  FilesWorld();
  HostFolder c, d;
  Machine& machine() { return *machine_; }
  Dos& dos() { return machine_->dos; }
  // Runs the script text (from its first line, C: current).
  ScriptOutcome run(const std::string& script);
  // The characters of screen row `row` (1-based) as last shown.
  std::string screen_row(int row) const;

 private:
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<FrontEnd> front_;
};

}  // namespace dosinst::test
