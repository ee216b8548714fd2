// The emulated PC: memory with the BIOS data area and video memory, the
// INT 10h vector, keyboard, timer, mouse, speaker, I/O ports, the processor
// model and DOS. One Machine is one computer; a test makes a fresh one.
//
// The system's code calls these services; they never call the system back,
// except through the INT 10h vector, which the system may replace.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cpu_model.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/regs.h"
#include "platform/video_hardware.h"

namespace dosinst {

class Machine;

// A tone of the PC speaker: frequency in Hz, from tick `start` to tick `end`
// (end 0 while it still sounds; a tone reported a second time has ended).
struct Tone {
  uint32_t frequency = 0;
  uint32_t start = 0;
  uint32_t end = 0;
};

// What a front end (headless or terminal) does when the program waits.
// The Machine calls these from inside its polling services; a front end
// delivers input by calling push_key / set_mouse, or ends the run by
// throwing (KeysExhausted, ProgramExit).
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // INT 16h 00h found the keyboard buffer empty. Must leave a key in the
  // buffer (blocking until one is typed) or throw.
  virtual void wait_key(Machine& m) = 0;
  // INT 16h 01h found the buffer empty; `streak` counts the empty polls in a
  // row (1 for the first). Terminal: sleep a few ms or until input.
  virtual void key_poll_empty(Machine& m, unsigned streak) = 0;
  // INT 33h 03h was called; `reads` counts the reads since the last mouse
  // entry was delivered (1 for the first).
  virtual void mouse_read(Machine& m, unsigned reads) = 0;
  // INT 1Ah 00h found the same tick count as the read before it.
  // Headless: advance the virtual clock by one tick. Terminal: sleep until
  // the next tick.
  virtual void tick_unchanged(Machine& m) = 0;
  // The speaker started or stopped a tone.
  virtual void tone_changed(Machine& /*m*/, const Tone& /*t*/) {}
  // Console text: characters written by teletype output before the program
  // drew anything else (usage text, start-up errors). Code page 437 bytes.
  virtual void console_text(Machine& /*m*/, uint8_t /*c*/) {}
  // The screen driver drew something other than console text (called after
  // its drawing operations; must stay cheap). The terminal takes the screen
  // at the first call and refreshes it at most about 60 times a second.
  virtual void screen_drawn(Machine& /*m*/) {}
  // A fatal run-time error, its message as the box shows it (code page 437,
  // line prefix included, line breaks as blanks). The host writes it to
  // standard error as one line (the terminal after restoring itself).
  virtual void fatal_error(Machine& /*m*/, const std::string& /*message*/) {}
  // The program works through a long command without drawing or waiting
  // (a copy between its blocks; must stay cheap). The terminal looks at
  // its input now and then, so a stop asked for there (Ctrl-\) is seen;
  // it may end the run by throwing.
  virtual void busy(Machine& /*m*/) {}
  // A message of the host for standard error (UTF-8, one line without the
  // program's name and line end): why a run waits, why a host output file
  // failed. Headless it is written at once; the terminal writes it after
  // restoring itself, in the order given, before the fatal-error line.
  virtual void notice(const std::string& /*line*/) {}
  // The descriptor typed input arrives on (the terminal), for a caller
  // that sleeps on it together with other descriptors, such as the
  // terminal of a program the system runs; -1 when input does not come
  // from a descriptor. Its input is read through the key polls as ever.
  virtual int input_fd() const { return -1; }
  // The interpreter starts a command: waits before it belong to another.
  virtual void command_began(Machine& /*m*/) {}
};

struct MouseState {
  uint16_t x = 0;  // pixels, column * 8
  uint16_t y = 0;  // pixels, row * 8
  uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

struct MachineConfig {
  CpuKind cpu = CpuKind::modern;
  std::string video = "vga";  // adapter names joined by "+", see VideoHardware
  bool mouse_present = false;
  bool virtual_clock = true;  // headless: ticks move only when polled
  DosConfig dos;
};

using InterruptHandler = std::function<void(Machine&, Regs&)>;

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory memory;
  VideoHardware video;
  CpuModel cpu;
  Dos dos;

  void set_front_end(FrontEnd* f) { front_ = f; }
  FrontEnd* front_end() const { return front_; }

  // --- INT 10h: through the vector, so the system may hook it.
  void int10(Regs& r);
  InterruptHandler int10_vector() const { return int10_vector_; }
  void set_int10_vector(InterruptHandler h) { int10_vector_ = std::move(h); }
  // The BIOS's own video service (the vector's initial value): functions
  // 00h, 01h, 02h, 03h, 05h, 06h, 08h, 09h, 0Ah, 0Eh, 0Fh, 1A00h, 12h/10h.
  static void bios_video(Machine& m, Regs& r);

  // --- INT 16h keyboard: 16-bit keystroke words (scan << 8 | char).
  // 00h: waits (asks the front end's wait_key while the buffer is empty;
  // KeysExhausted when there is no front end or it left no key).
  uint16_t read_key();
  // 01h: the waiting word, or none. Empty polls in a row are counted and
  // reported to the front end's key_poll_empty; finding a key resets it.
  // Without a front end the second empty poll in a row throws
  // KeysExhausted, as a headless run whose key script is empty.
  std::optional<uint16_t> peek_key();
  // The front end types a key; a full buffer (15 words) drops it as the
  // BIOS does.
  void push_key(uint16_t word);
  size_t keys_buffered() const { return keyboard_.size(); }

  // --- INT 1Ah 00h: ticks since midnight (about 18.2065 a second).
  // A read finding the same count as the read before it asks the front end
  // (tick_unchanged) and reads again. The midnight flag that INT 1Ah 00h
  // returns in AL is handed back through `midnight` and cleared.
  uint32_t read_ticks();
  uint32_t read_ticks(bool& midnight);
  // Clock control for front ends: the virtual clock moves only by these.
  // Counting past the last tick of the day restarts at 0 and sets the
  // midnight flag.
  void advance_ticks(uint32_t n);
  uint32_t peek_ticks() const;  // without the polling side effects
  bool virtual_clock() const { return virtual_clock_; }
  // Real clock: blocks until the host clock reaches the next tick.
  void sleep_until_next_tick();
  // Ticks in one day (the count restarts at midnight).
  static constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

  // --- INT 33h mouse.
  bool mouse_reset();  // 00h: true when a driver is installed
  void mouse_hide();   // 02h
  MouseState mouse_status();  // 03h (asks the front end)
  // The front end delivers a mouse state; the count of reads restarts.
  void set_mouse(const MouseState& s) { mouse_ = s; mouse_reads_ = 0; }
  bool mouse_present() const { return mouse_present_; }

  // --- I/O ports: 42h/43h/61h speaker, 3B4h/3B5h/3D4h/3D5h CRT
  // controllers, 3BAh status.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  const std::vector<Tone>& tones() const { return tones_; }

  // --- What the display shows: the 4000 bytes of the text screen from the
  // CRT display start in the current mode's video segment.
  const uint8_t* displayed_screen() const;
  uint8_t displayed_page() const;        // page set through INT 10h 05h
  uint8_t video_mode() const { return video_mode_; }  // mode set through INT 10h 00h
  uint16_t displayed_segment() const;    // B000h in mode 7, else B800h
  uint16_t cursor_position(uint8_t page) const;  // BIOS data: row << 8 | col
  uint16_t cursor_shape() const;         // BIOS data 0060h

  // --- What the system's screen driver draws into: page 0 of its video
  // segment (it may differ from the displayed one, e.g. with -s). Until
  // the driver names one, the displayed segment.
  static constexpr size_t TEXT_PAGE_SIZE = 4000;
  using TextPage = std::array<uint8_t, TEXT_PAGE_SIZE>;
  void set_drawing_segment(uint16_t segment) { drawing_segment_ = segment; }
  uint16_t drawing_segment() const { return drawing_segment_ != 0 ? drawing_segment_ : displayed_segment(); }
  void copy_drawing_page(TextPage& page) const;
  bool drawing_page_is(const TextPage& page) const;

  // --- The interpreter starts a command (told to the front end).
  void command_began() {
    if (front_) front_->command_began(*this);
  }

 private:
  FrontEnd* front_ = nullptr;
  InterruptHandler int10_vector_;
  std::deque<uint16_t> keyboard_;  // at most 15 words, as the BIOS buffer
  unsigned empty_polls_ = 0;
  unsigned mouse_reads_ = 0;
  bool mouse_present_ = false;
  MouseState mouse_{};
  uint32_t last_tick_read_ = 0xFFFFFFFF;
  bool virtual_clock_ = true;
  uint64_t virtual_ticks_ = 0;
  std::vector<Tone> tones_;
  uint16_t pit_divisor_ = 0;
  bool pit_low_next_ = true;
  uint8_t port61_ = 0;
  bool tone_sounding_ = false;
  uint8_t display_page_ = 0;
  uint8_t video_mode_ = 3;
  uint16_t drawing_segment_ = 0;

  void update_real_clock();
  void set_tick_count(uint32_t ticks, bool passed_midnight);
  void speaker_changed();
};

}  // namespace dosinst
