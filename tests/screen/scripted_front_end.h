// A front end for screen tests: keys, mouse states and probes come from a
// queue, one entry at a time and only when the program waits for input,
// the way a person would act on a dialog. A probe runs test code at the
// moment the next key would be delivered (to look at a waiting dialog).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/machine.h"
#include "platform/program_exit.h"
#include "screen/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace dosinst::test {

class ScriptedFrontEnd : public FrontEnd {
 public:
  struct Key { uint16_t word; };
  struct Mouse { MouseState state; };
  using Probe = std::function<void()>;
  using Event = std::variant<Key, Mouse, Probe>;

  void key(uint16_t word) { events_.push_back(Key{word}); }
  void text(const std::string& s) {
    for (char c : s) key(static_cast<uint8_t>(c));
  }
  // Mouse on a 1-based screen cell.
  void mouse(int column, int row, bool left_down) {
    MouseState s;
    s.x = static_cast<uint16_t>((column - 1) * 8);
    s.y = static_cast<uint16_t>((row - 1) * 8);
    s.buttons = left_down ? 1 : 0;
    events_.push_back(Mouse{s});
  }
  void probe(Probe p) { events_.push_back(std::move(p)); }
  bool done() const { return events_.empty(); }
  uint16_t buttons() const { return current_.buttons; }
  const std::string& console() const { return console_; }

  void wait_key(Machine& m) override {
    while (!events_.empty() && m.keys_buffered() == 0) {
      if (!deliver_key_or_probe(m)) {
        apply_mouse(m);  // a person lets go of the mouse before typing
      }
    }
    if (m.keys_buffered() == 0) throw KeysExhausted{};
  }
  // A program that keeps polling after the last entry would wait forever.
  void key_poll_empty(Machine& m, unsigned streak) override {
    if (streak < 2) return;
    if (events_.empty()) throw KeysExhausted{};
    deliver_key_or_probe(m);
  }
  // A loop that reads the mouse this often without taking the next entry
  // is stuck (for example, it does not read keys while a button is held).
  void mouse_read(Machine& m, unsigned reads) override {
    if (reads >= 2) apply_mouse(m);
    if (reads > 10000) throw KeysExhausted{};
  }
  void tick_unchanged(Machine& m) override { m.advance_ticks(1); }
  void console_text(Machine&, uint8_t c) override { console_ += static_cast<char>(c); }

 private:
  bool deliver_key_or_probe(Machine& m) {
    if (events_.empty()) return false;
    if (auto* k = std::get_if<Key>(&events_.front())) {
      const uint16_t word = k->word;
      events_.pop_front();
      m.push_key(word);
      return true;
    }
    if (auto* p = std::get_if<Probe>(&events_.front())) {
      Probe probe = std::move(*p);
      events_.pop_front();
      probe();
      return true;
    }
    return false;
  }
  void apply_mouse(Machine& m) {
    if (events_.empty()) return;
    if (auto* e = std::get_if<Mouse>(&events_.front())) {
      current_ = e->state;
      events_.pop_front();
      m.set_mouse(current_);
    }
  }

  std::deque<Event> events_;
  MouseState current_{};
  std::string console_;
};

// A fresh emulated PC with the screen, keyboard and item levels set up as
// the start-up hooks leave them.
struct ScreenRig {
  explicit ScreenRig(bool mouse = false, const std::string& video = "vga")
      : machine(config(mouse, video)), screen(machine, levels), input(machine) {
    machine.set_front_end(&front);
    levels.push_item_level();
    input.mouse_init();
    screen.screen_init();
  }
  static MachineConfig config(bool mouse, const std::string& video) {
    MachineConfig c;
    c.mouse_present = mouse;
    c.video = video;
    return c;
  }

  // Absolute 1-based cells read straight from video memory.
  uint16_t cell(int column, int row) const {
    return machine.memory.read16(screen.video_segment(),
                                 static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2));
  }
  uint8_t ch(int column, int row) const { return static_cast<uint8_t>(cell(column, row)); }
  uint8_t attr(int column, int row) const { return static_cast<uint8_t>(cell(column, row) >> 8); }
  std::string text(int column, int row, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(ch(column + i, row));
    return s;
  }
  std::vector<uint16_t> all_cells() const {
    std::vector<uint16_t> v;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) v.push_back(cell(c, r));
    return v;
  }
  // Fills the whole screen with a pattern so that restoring can be checked.
  void fill_pattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        machine.memory.write16(screen.video_segment(), static_cast<uint16_t>((r - 1) * 160 + (c - 1) * 2),
                               static_cast<uint16_t>(('A' + (r + c) % 26) | (((r * 7 + c) & 0x7F) << 8)));
  }

  ScriptedFrontEnd front;
  Machine machine;
  ItemLevels levels;
  Screen screen;
  Input input;
};

}  // namespace dosinst::test
