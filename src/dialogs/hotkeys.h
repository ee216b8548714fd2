// The help key and the script's hot keys: the `sethelp` and `hotkey`
// commands and the two hooks the key reading calls, which run the labels
// in the middle of whatever dialog is waiting for a key.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

struct Run;

inline constexpr int MAX_HOTKEYS = 8;
inline constexpr size_t MAX_HOTKEY_LABEL = 32;

void cmd_sethelp(Run& run);
void cmd_hotkey(Run& run);

// Adds the hot key or replaces its label name; an empty name removes it.
// A ninth distinct key is ignored; names are cut to 32 characters.
void set_hotkey(Run& run, uint16_t key, const std::string& label);

// The hooks, as the key reading calls them; installed by the commands.
void help_hook(Run& run);
bool hotkey_hook(Run& run, int index);

// After a dialog in which a help or hot-key label executed `quit`: puts the
// current token back on that `quit` and returns true, so the command skips
// its jump or call and the command loop ends the run.
bool resume_pending_quit(Run& run);

}  // namespace dosinst
