// Terminal keys as BIOS keystroke words (scan code << 8 | character):
// function and cursor keys, Shift-Tab, the Ctrl combinations of the cursor
// keys, Alt and Ctrl letters, and typed characters in code page 437.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace dosinst {

class TerminalKeys {
 public:
  // Learns the codes the terminal's key definitions give the Ctrl cursor
  // keys; call once the terminal screen exists.
  void learn_terminal_keys();

  // A key code of the curses key pad (KEY_F(1), KEY_UP ...).
  std::optional<uint16_t> pad_key(int code) const;
  // A typed character (Unicode); none when code page 437 lacks it.
  static std::optional<uint16_t> typed(char32_t c);
  // Alt together with a typed character (ESC prefix); none if no such key.
  static std::optional<uint16_t> alt(char32_t c);

  // The byte of Ctrl-\, which ends the run in the terminal.
  static constexpr char32_t CTRL_BACKSLASH = 0x1C;
  static constexpr char32_t CTRL_C = 0x03;
  // Ctrl-F4's keystroke word: in the terminal it changes the disks of the
  // disk sets.
  static constexpr uint16_t CTRL_F4 = 0x6100;

 private:
  std::map<int, uint16_t> extended_;
};

}  // namespace dosinst
