// Runs a DOS program (MZ or .COM) of the emulated drives in DOSBox,
// unattended: a configuration made for this run in a private temporary
// folder (also DOSBox's HOME), every drive mounted at its letter with its
// type and label, read-only drives as CD-ROMs, then `config -securemode`;
// the run's environment, DOS version and current directories; and our
// helper program DOSHELP.COM, which starts the program, takes its return
// code and writes it with the final text screen to its own drive above
// every mapped one. DOSBox's own output never reaches the screen.
//
// With a display in a terminal run DOSBox shows its window, so a person
// can use the program; otherwise it runs on SDL's dummy drivers and is
// ended after --dos-timeout seconds (ended by a signal: high byte 2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/dos_screen.h"

namespace dosinst {

struct Run;

struct DosProgramEnd {
  uint16_t code = 0;     // DOS return code: termination type << 8 | exit code
  std::optional<DosScreen> screen;  // the text screen it left; none when it was ended
};

// Runs the program (its DOS path, "C:\SUB\SETUP.EXE") with the script's
// arguments as its command tail. None when it could not be started;
// standard error says why when the reason lies outside the script.
std::optional<DosProgramEnd> run_dos_program(Run& run, const std::string& dos_path, const std::string& arguments);

// Where DOSHELP.COM is: the setting when given, else beside the
// installed program (../share/dosinst), else in the build tree.
std::optional<std::string> find_dos_helper(const std::string& setting);

}  // namespace dosinst
