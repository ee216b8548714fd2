#include "platform/machine.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/program_exit.h"

namespace dosinst {

namespace {

std::vector<Adapter> adapters_from(const std::string& names) {
  std::vector<Adapter> adapters;
  if (auto error = VideoHardware::parse(names, adapters)) throw std::invalid_argument(*error);
  return adapters;
}

constexpr size_t KEYBOARD_BUFFER_WORDS = 15;
constexpr uint16_t TEXT_PAGE_BYTES = 0x1000;  // 80 x 25 cells, rounded up
constexpr uint16_t BLANK_CELL = 0x0720;
constexpr uint32_t VIDEO_MEMORY_BYTES = 0x8000;

}  // namespace

Machine::Machine(MachineConfig config)
    : video(adapters_from(config.video)),
      cpu(config.cpu),
      dos(std::move(config.dos)),
      int10_vector_(&Machine::bios_video),
      mouse_present_(config.mouse_present),
      virtual_clock_(config.virtual_clock) {
  // Power-on state: both text buffers blank, the mode of the adapter in use.
  for (uint16_t seg : {MONO_SEGMENT, COLOUR_SEGMENT})
    for (uint32_t off = 0; off < VIDEO_MEMORY_BYTES; off += 2) memory.write16(seg, static_cast<uint16_t>(off), BLANK_CELL);
  video_mode_ = video.initial_mode();
  memory.write8(BDA_SEGMENT, bda::VIDEO_MODE, video_mode_);
  memory.write16(BDA_SEGMENT, bda::COLUMNS, 80);
  memory.write16(BDA_SEGMENT, bda::PAGE_SIZE, TEXT_PAGE_BYTES);
  memory.write16(BDA_SEGMENT, bda::PAGE_OFFSET, 0);
  memory.write16(BDA_SEGMENT, bda::CURSOR_SHAPE, video_mode_ == 7 ? 0x0B0C : 0x0607);
  memory.write8(BDA_SEGMENT, bda::ACTIVE_PAGE, 0);
  memory.write16(BDA_SEGMENT, bda::CRTC_PORT, video_mode_ == 7 ? 0x3B4 : 0x3D4);
  if (!virtual_clock_) update_real_clock();
  dos.attach_memory(&memory);
}

void Machine::int10(Regs& r) {
  // Copy first: a handler may replace the vector while it runs.
  InterruptHandler handler = int10_vector_;
  if (handler) handler(*this, r);
}

// --- keyboard

uint16_t Machine::read_key() {
  if (keyboard_.empty() && front_) front_->wait_key(*this);
  if (keyboard_.empty()) throw KeysExhausted{};
  uint16_t word = keyboard_.front();
  keyboard_.pop_front();
  empty_polls_ = 0;
  return word;
}

std::optional<uint16_t> Machine::peek_key() {
  if (keyboard_.empty()) {
    ++empty_polls_;
    if (front_) {
      front_->key_poll_empty(*this, empty_polls_);
    } else if (empty_polls_ >= 2) {
      // Nobody can ever type here: a program polling an empty keyboard
      // again waits for input in vain, as a headless run without keys.
      throw KeysExhausted{};
    }
    if (keyboard_.empty()) return std::nullopt;
  }
  empty_polls_ = 0;
  return keyboard_.front();
}

void Machine::push_key(uint16_t word) {
  if (keyboard_.size() < KEYBOARD_BUFFER_WORDS) keyboard_.push_back(word);
}

// --- mouse

bool Machine::mouse_reset() {
  mouse_.buttons = 0;
  return mouse_present_;
}

void Machine::mouse_hide() {}

MouseState Machine::mouse_status() {
  if (!mouse_present_) return {};
  ++mouse_reads_;
  if (front_) front_->mouse_read(*this, mouse_reads_);
  return mouse_;
}

// --- display

uint16_t Machine::displayed_segment() const { return video_mode_ == 7 ? MONO_SEGMENT : COLOUR_SEGMENT; }

const uint8_t* Machine::displayed_screen() const {
  uint16_t start = static_cast<uint16_t>(display_page_ * TEXT_PAGE_BYTES);
  return memory.at(Memory::linear(displayed_segment(), start));
}

// Byte by byte only where a segment near the top of memory wraps, as the
// 8086's addresses do.
void Machine::copy_drawing_page(TextPage& page) const {
  const uint32_t start = Memory::linear(drawing_segment(), 0);
  if (start + page.size() <= Memory::SIZE) {
    std::memcpy(page.data(), memory.at(start), page.size());
    return;
  }
  for (size_t i = 0; i < page.size(); ++i) page[i] = memory.read8(drawing_segment(), static_cast<uint16_t>(i));
}

bool Machine::drawing_page_is(const TextPage& page) const {
  const uint32_t start = Memory::linear(drawing_segment(), 0);
  if (start + page.size() <= Memory::SIZE) return std::memcmp(page.data(), memory.at(start), page.size()) == 0;
  TextPage now;
  copy_drawing_page(now);
  return now == page;
}

uint8_t Machine::displayed_page() const { return display_page_; }

uint16_t Machine::cursor_position(uint8_t page) const {
  // The BIOS keeps the column in the low byte and the row in the high byte.
  return memory.read16(BDA_SEGMENT, static_cast<uint16_t>(bda::CURSOR_POS + 2 * (page & 7)));
}

uint16_t Machine::cursor_shape() const { return memory.read16(BDA_SEGMENT, bda::CURSOR_SHAPE); }

}  // namespace dosinst
