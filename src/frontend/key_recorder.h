// Writes what a person types and clicks in the terminal as a key script,
// so the same run can be repeated unattended (--headless --keys FILE):
// key names in their stated form where the key has one (key_names.h), "text" for runs of printable
// characters, 0xNNNN for every other keystroke word, and press, move,
// release with 1-based cells for the left mouse button. Moves without a
// button held are merged into the last one before the next entry.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "platform/machine.h"

namespace dosinst {

class KeyRecorder {
 public:
  explicit KeyRecorder(std::ostream& out) : out_(out) {}
  ~KeyRecorder() { finish(); }
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  // A keystroke word as it went into the keyboard buffer.
  void key(uint16_t word);
  // A mouse state as the machine was given it.
  void mouse(const MouseState& state);
  // Disk `number` put in drive `drive` (0 = A): "disk A 2".
  void disk(int drive, int number);
  // Writes what is still held back (a text run, a move).
  void finish();

  // The key-script token for one keystroke word outside a text run: a key
  // name ("Enter") or 0xNNNN.
  static std::string word_token(uint16_t word);
  // The printable character a keystroke word types into a text run, if it
  // is one: a character that a quoted text can stand for.
  static std::optional<uint8_t> text_character(uint16_t word);

 private:
  void flush_text();
  void flush_move();
  void entry(const std::string& token);

  std::ostream& out_;
  std::string text_;  // code page 437 characters of the current run
  MouseState mouse_{};
  std::optional<MouseState> pending_move_;
};

}  // namespace dosinst
