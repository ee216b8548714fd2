// The script's simplest ways to talk to the user: the `msg` box with up to
// eight choices leading to labels, the background screen, the echo window,
// the `waitkey` prompt and `beep` on the PC speaker.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

struct Run;

inline constexpr int MAX_MSG_OPTIONS = 8;
inline constexpr size_t MAX_MSG_TEXT = 2541;    // the command's own text buffer
inline constexpr size_t MAX_BUTTON_TEXT = 20;
inline constexpr size_t MAX_MSG_LABEL = 20;

void cmd_msg(Run& run);
void cmd_back(Run& run);
void cmd_echowin(Run& run);
void cmd_echo(Run& run);
void cmd_echooff(Run& run);
void cmd_waitkey(Run& run);
void cmd_beep(Run& run);

// The prompt line "Bitte eine Taste drücken oder Mausclick" on row 25 and
// the wait for a key or a click; also used by `execp`.
void wait_for_key_prompt(Run& run);

// The key of a one-character string (its only character), else 0.
uint16_t single_char_key(const std::string& text);

// A `msg` text is a format without arguments: "%%" shows one percent sign,
// every other "%" stands as written.
std::string msg_text_shown(const std::string& text);

// One tone on the PC speaker for `ticks` timer ticks; 18 Hz or less is a
// silent pause of the same length.
void play_tone(Run& run, uint16_t frequency, int32_t ticks);

}  // namespace dosinst
