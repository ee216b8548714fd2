// Why an installer's -fNAME cannot find a script that is there on the
// host: a file or folder of that name exists in the drive's folder, but its
// name is no valid DOS 8.3 name, so DOS never sees it. The installer itself
// only says it cannot open the file; the host names the real cause.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/host_setup.h"

namespace dosinst {

// The host message for the first -f or /f option among the installer's
// arguments whose name is blocked so; none when there is no such option or
// nothing on the host explains a failure.
std::optional<std::string> script_name_problem(const std::vector<std::string>& installer_args, const HostSetup& setup);

}  // namespace dosinst
