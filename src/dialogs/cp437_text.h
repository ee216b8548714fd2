// Code page 437 and Unicode for the text that passes between the
// installer and the programs it runs on a host terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dosinst {

// The code page 437 byte of a printable character (ASCII as itself, "ä" as
// 84h); none for characters the code page lacks and for control codes.
std::optional<uint8_t> cp437_from_unicode(char32_t code_point);

// The character a code page 437 byte 20h-FFh shows (7Fh is the house).
char32_t unicode_of_cp437(uint8_t byte);

void append_utf8(char32_t code_point, std::string& out);

}  // namespace dosinst
