// Keyboard, mouse and timer as the dialogs use them: key codes with the help
// and hot-key hooks, mouse position and buttons, waiting for timer ticks.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

namespace dosinst {

class Machine;
struct MouseState;

inline constexpr uint16_t KEY_BACKSPACE = 0x0008, KEY_TAB = 0x0009, KEY_ENTER = 0x000D,
                          KEY_ESC = 0x001B, KEY_SPACE = 0x0020, KEY_SHIFT_TAB = 0x0F00,
                          KEY_F1 = 0x3B00, KEY_HOME = 0x4700, KEY_UP = 0x4800,
                          KEY_PGUP = 0x4900, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00,
                          KEY_END = 0x4F00, KEY_DOWN = 0x5000, KEY_PGDN = 0x5100,
                          KEY_INS = 0x5200, KEY_DEL = 0x5300, KEY_CTRL_LEFT = 0x7300,
                          KEY_CTRL_RIGHT = 0x7400, KEY_CTRL_PGDN = 0x7600,
                          KEY_CTRL_PGUP = 0x8400;

struct HotKey {
  uint16_t key = 0;
  std::string label;  // at most 32 characters
};

class Input {
 public:
  explicit Input(Machine& machine) : m_(machine) {}

  uint16_t get_key();
  bool key_waiting();
  void mouse_init();
  bool mouse_present() const { return mouse_present_; }
  void mouse_position(int& x, int& y);
  uint16_t mouse_buttons();
  // Position and buttons from one driver call, so that a dialog pass sees
  // one consistent mouse state.
  MouseState mouse_state();
  void wait_ticks(int32_t count);

  // Ticks from one midnight to the next; the BIOS count restarts at 0.
  static constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

  // Hooks owned by the help and hot-key commands; empty until set.
  std::function<void()> help_hook;
  std::function<bool(int index)> hotkey_hook;
  std::array<HotKey, 8> hotkeys{};
  int hotkey_count = 0;

  // A terminating signal noted during the run (startup/run_signals.h);
  // a long wait for ticks ends the run on it. Null: none is watched.
  const volatile std::sig_atomic_t* stop_signal = nullptr;

 private:
  Machine& m_;
  bool mouse_present_ = false;
};

}  // namespace dosinst
