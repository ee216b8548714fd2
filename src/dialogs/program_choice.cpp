/*
 * Turns a program name into a way to start it, or into none. choose_program looks the name up
 * first, then sorts the file found into DOS or host program and checks that against the settings
 * in run.dialogs.exec. Refusals go through tell_once under one key for host programs and another
 * for DOS programs, so a notice about one kind does not use up the other's.
 */
#include "dialogs/program_choice.h"

#include <cstdlib>

#include "dialogs/exec_notice.h"
#include "dialogs/program_lookup.h"
#include "startup/run.h"

namespace dosinst {

namespace {

void tell_host_programs_off(Run& run, const std::string& program) {
  tell_once(run, "host programs off",
            program + " is a host program and was not started: host programs run only with --allow-host-programs");
}

void tell_dos_programs_off(Run& run, const std::string& program) {
  const std::string why = run.dialogs.exec.dos_runner_given ? "DOS programs are turned off by --dos-runner none"
                                                            : "DOS programs run only with --dos-runner dosbox";
  tell_once(run, "DOS programs off", program + " is a DOS program and was not started: " + why);
}

}  // namespace

std::string host_search_path() {
  const char* p = std::getenv("PATH");
  return p != nullptr ? p : "";
}

std::optional<ProgramChoice> choose_program(Run& run, const std::string& name) {
  const ExecSettings& exec = run.dialogs.exec;
  const Dos& dos = run.machine.dos;
  const std::optional<std::string> found = find_program(dos, name, exec.allow_host_programs ? host_search_path() : "");
  if (!found) {
    // Not on the drives; the host's PATH is searched only when allowed.
    if (!exec.allow_host_programs && find_program(dos, name, host_search_path())) tell_host_programs_off(run, name);
    return std::nullopt;
  }
  // A file found through the host's PATH may have no DOS path; the notice then shows the name as
  // it was asked for.
  const std::string shown_name = dos.dos_path_of_host(*found).value_or(name);
  const bool dos_program = is_dos_program(*found);
  // Decided before the host program check, so DOSBox is chosen even while allow_host_programs is
  // off.
  if (dos_program && exec.dos_runner == DosRunnerKind::dosbox) return ProgramChoice{StartWay::dosbox, *found};
  if (dos_program && exec.dos_runner == DosRunnerKind::none) {
    tell_dos_programs_off(run, shown_name);
    return std::nullopt;
  }
  // A host program, or the runner command, which is one too.
  if (!exec.allow_host_programs) {
    tell_host_programs_off(run, shown_name);
    return std::nullopt;
  }
  return ProgramChoice{StartWay::host_command, *found};
}

}  // namespace dosinst
