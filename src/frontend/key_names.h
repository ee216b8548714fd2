// The key names of key scripts and the keystroke words they stand for, as
// the BIOS keyboard service gives them (scan code << 8 | character).
//
// A name is matched without regard to letter case, and a modifier (Ctrl,
// Alt, Shift) may be written with or without a hyphen after it: "Ctrl-A",
// "ctrla" and "CTRL-a" are one key. The recorder writes the stated form:
// the spelling of the table, modifiers with their hyphen ("Ctrl-Left").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dosinst {

// The keystroke word of a key name ("Enter" -> 1C0Dh), 0 when unknown.
uint16_t named_key_word(std::string_view name);

// The stated name of a keystroke word ("Ctrl-A" for 1E01h), if it has one.
std::optional<std::string> key_name_of(uint16_t word);

}  // namespace dosinst
