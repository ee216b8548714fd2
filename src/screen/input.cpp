#include "screen/input.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/program_exit.h"

namespace dosinst {

namespace {

constexpr uint16_t F1_WORD = 0x3B00;

uint16_t key_code(uint16_t word) {
  const uint16_t character = word & 0x00FF;
  return character != 0 ? character : static_cast<uint16_t>(word & 0xFF00);
}

}  // namespace

// F1 and hot keys are served here and never reach the caller, except a hot
// key whose label is already running.
uint16_t Input::get_key() {
  for (;;) {
    const uint16_t code = key_code(m_.read_key());
    if (code == KEY_F1) {
      if (help_hook) help_hook();
      continue;
    }
    bool used = false;
    const int count = std::min(hotkey_count, static_cast<int>(hotkeys.size()));
    for (int i = 0; i < count; ++i) {
      if (hotkeys[static_cast<size_t>(i)].key != code) continue;
      used = hotkey_hook && hotkey_hook(i);
      break;
    }
    if (!used) return code;
  }
}

bool Input::key_waiting() {
  for (;;) {
    const std::optional<uint16_t> word = m_.peek_key();
    if (!word) return false;
    if (*word != F1_WORD) return true;
    m_.read_key();
    if (help_hook) help_hook();
  }
}

void Input::mouse_init() {
  mouse_present_ = m_.mouse_reset();
  if (mouse_present_) m_.mouse_hide();
}

void Input::mouse_position(int& x, int& y) {
  const MouseState s = m_.mouse_status();
  x = s.x;
  y = s.y;
}

uint16_t Input::mouse_buttons() {
  if (!mouse_present_) return 0;
  return static_cast<uint16_t>(m_.mouse_status().buttons & 7);
}

MouseState Input::mouse_state() {
  if (!mouse_present_) return {};
  MouseState s = m_.mouse_status();
  s.buttons &= 7;
  return s;
}

// Counts the ticks seen between successive reads, so a restart of the
// count at midnight adds the ticks on both sides of it.
void Input::wait_ticks(int32_t count) {
  if (count <= 0) return;
  uint32_t last = m_.read_ticks();
  // A virtual clock moves only when asked to: the whole wait is one step,
  // so that even a tone of years costs nothing headless.
  if (m_.virtual_clock()) {
    m_.advance_ticks(static_cast<uint32_t>(count));
    m_.read_ticks();
    return;
  }
  int64_t elapsed = 0;
  while (elapsed < count) {
    if (stop_signal != nullptr && *stop_signal != 0) throw ProgramExit{128 + *stop_signal};
    const uint32_t now = m_.read_ticks();
    if (now >= last)
      elapsed += now - last;
    else
      elapsed += now + (last < TICKS_PER_DAY ? TICKS_PER_DAY - last : 0);
    last = now;
  }
}

}  // namespace dosinst
