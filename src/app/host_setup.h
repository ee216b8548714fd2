// Turns the host options into the emulated PC's configuration: the drive
// mappings (C: is the working folder when none is given), where the
// program file sits on them, and the DOS environment.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/host_options.h"
#include "platform/machine.h"

namespace dosinst {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct HostSetup {
  MachineConfig config;
  int current_drive = 2;      // 0 = A
  std::string current_dir;    // DOS directory on that drive, "" for the root
};

// Checks the folders and the program file; a failure is a host set-up
// error with a message for standard error.
bool set_up_host(const HostOptions& options, const std::string& working_dir, const Environment& host_env,
                 HostSetup& out, std::string& error);

// The host environment with PATH replaced by the host's DOSPATH (empty
// when unset), then the --env settings (replacing a variable of the same
// name, compared without letter case).
Environment dos_environment(const Environment& host_env, const Environment& settings);

// "A:\INSTALL.EXE": --program names a file on a mapped drive by its DOS
// path rather than by a host path.
bool is_dos_program_path(const std::string& program);

// A valid DOS 8.3 file name ("INSTALL.EXE", "readme.txt").
bool is_dos_name(const std::string& name);

// Puts the machine's current drive and directory where the program sits.
void enter_start_directory(Machine& m, const HostSetup& setup);

// The host environment of this process.
Environment process_environment();

}  // namespace dosinst
