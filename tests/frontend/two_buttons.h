// The installer the terminal tests drive with keys and clicks: a message box
// " Titel " with the buttons " OK " and " Ende "; the one chosen writes its
// label ("ok" or "ende") to CHOSEN.TXT and ends the run.
#pragma once

namespace dosinst {

inline constexpr const char* TWO_BUTTONS =
    "msg \" Titel \" \"Hallo Welt\" msgopt \"O\" \" ~O~K \" ok \"E\" \" ~E~nde \" ende endmsg\n"
    ":ok\nfileopen 1 \"CHOSEN.TXT\"\nfilewrite 1 \"ok\"\nfileclose 1\nquit\n"
    ":ende\nfileopen 1 \"CHOSEN.TXT\"\nfilewrite 1 \"ende\"\nfileclose 1\nquit\n";

}  // namespace dosinst
