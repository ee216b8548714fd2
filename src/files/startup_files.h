// The start-up file commands: modopen, modclose, modgetval, modsetval,
// modgetprog, modsetprog, modpath.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

struct Run;
class Dos;
class TempNames;
struct StartupFileBuffer;

void cmd_modopen(Run& run);
void cmd_modclose(Run& run);
void cmd_modgetval(Run& run);
void cmd_modsetval(Run& run);
void cmd_modgetprog(Run& run);
void cmd_modsetprog(Run& run);
void cmd_modpath(Run& run);

// The largest start-up file modopen loads: 1 MB.
inline constexpr uint32_t MAX_STARTUP_FILE = 1024 * 1024;

// Whether the file is there and larger than MAX_STARTUP_FILE.
bool startup_file_too_large(Dos& dos, const std::string& name);

// Loads the file into the buffer (empty when it cannot be opened; trailing
// Ctrl-Z bytes dropped).
void load_startup_file(Dos& dos, StartupFileBuffer& edit, const std::string& name);
// Writes a changed buffer back: into a new file beside the old one, which
// then takes the old one's place (keeping its permission bits, owner and
// DOS attributes), so a failed write leaves the old file whole. A read-only file is not written. True when the file now holds the
// buffer (or nothing needed writing).
bool save_startup_file(Dos& dos, TempNames& names, StartupFileBuffer& edit);

}  // namespace dosinst
