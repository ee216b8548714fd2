// dosinst --check: reads the installer's script as the start-up would (the
// program file's linked SELF.SCR, the -fNAME file, or the default .SCR
// file) and writes the checker's findings, one line each, without running
// anything.
#pragma once

#include <ostream>

#include "app/host_options.h"
#include "app/host_setup.h"

namespace dosinst {

// Exit code 0 without errors (warnings allowed), 1 with an error, 2 when
// the script cannot be read (a host set-up error).
int run_check(const HostOptions& options, HostSetup& setup, std::ostream& out, std::ostream& err);

}  // namespace dosinst
