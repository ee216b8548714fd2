// What the exec commands may start, set by the host options: host
// programs only when the user allows them, DOS programs (MZ or .COM)
// through the DOS runner, which is DOSBox, a host command, or none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst {

enum class DosRunnerKind {
  none,     // DOS programs fail to start
  dosbox,   // DOSBox with the helper program, see dosbox_runner.h
  command,  // a host command given the program's host path and arguments
};

struct ExecSettings {
  // Host executables (anything but a DOS program) may run; without this
  // they fail to start, so a script cannot reach outside its drives.
  bool allow_host_programs = false;
  DosRunnerKind dos_runner = DosRunnerKind::none;
  bool dos_runner_given = false;            // --dos-runner none, as opposed to no option
  std::vector<std::string> runner_command;  // DosRunnerKind::command: program and first arguments
  // DOSBox without a window: the longest run of one program, 0 for none.
  uint32_t dos_timeout_seconds = 300;
  // Host path of the helper program run inside DOSBox; empty: where the
  // build or the installation put it.
  std::string dos_helper;
};

}  // namespace dosinst
