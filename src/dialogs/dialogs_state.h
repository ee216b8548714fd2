// State of the script dialogs that lives across commands: the background
// flag, the echo window, the help label and the hot keys' running flags.
#pragma once

namespace dosinst {

struct DialogsState {
  bool background = false;  // set by `back`; the command loop clears the screen at the end
};

}  // namespace dosinst
