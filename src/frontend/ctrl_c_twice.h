// Ctrl-C in the terminal: the first goes to the installer as the keystroke
// 2E03h, as a DOS program reading the BIOS gets it; a second within two
// seconds ends the run as SIGINT does.
#pragma once

#include <chrono>
#include <optional>

namespace dosinst {

class CtrlCTwice {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds WINDOW{2};

  // A Ctrl-C at `now`: true when it is the second within WINDOW (the run
  // ends); false when it is a first one (typed as a key).
  bool pressed_again(Clock::time_point now) {
    if (last_ && now - *last_ <= WINDOW) return true;
    last_ = now;
    return false;
  }

 private:
  std::optional<Clock::time_point> last_;
};

}  // namespace dosinst
