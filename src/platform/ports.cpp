// I/O ports: the PC speaker (timer channel 2 at 42h/43h, gate and data bits
// of 61h) and the video adapters' CRT controller and status ports.
#include "platform/machine.h"

namespace dosinst {

namespace {

constexpr uint32_t TIMER_HZ = 1193180;
constexpr uint8_t SPEAKER_BITS = 0x03;  // bit 0 timer gate, bit 1 speaker data
constexpr uint8_t SELECT_CHANNEL_2 = 0x80;
constexpr uint8_t SELECT_CHANNEL_MASK = 0xC0;

uint32_t frequency_of(uint16_t divisor) { return TIMER_HZ / (divisor == 0 ? 65536u : divisor); }

}  // namespace

uint8_t Machine::in(uint16_t port) {
  switch (port) {
    case 0x61: return port61_;
    case 0x42: case 0x43: return 0;
    default: return video.in(port);
  }
}

void Machine::out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x43:
      // Channel 2 is programmed low byte first, then high byte.
      if ((value & SELECT_CHANNEL_MASK) == SELECT_CHANNEL_2) pit_low_next_ = true;
      break;
    case 0x42:
      if (pit_low_next_) {
        pit_divisor_ = static_cast<uint16_t>((pit_divisor_ & 0xFF00) | value);
      } else {
        pit_divisor_ = static_cast<uint16_t>((pit_divisor_ & 0x00FF) | (value << 8));
        // A new frequency while the speaker sounds ends the tone and starts another.
        if ((port61_ & SPEAKER_BITS) == SPEAKER_BITS) speaker_changed();
      }
      pit_low_next_ = !pit_low_next_;
      break;
    case 0x61: {
      bool was_on = (port61_ & SPEAKER_BITS) == SPEAKER_BITS;
      port61_ = value;
      bool on = (value & SPEAKER_BITS) == SPEAKER_BITS;
      if (on != was_on) speaker_changed();
      break;
    }
    default:
      video.out(port, value);
      break;
  }
}

void Machine::speaker_changed() {
  uint32_t now = peek_ticks();
  if (tone_sounding_) {
    tones_.back().end = now;
    tone_sounding_ = false;
    if (front_) front_->tone_changed(*this, tones_.back());
  }
  if ((port61_ & SPEAKER_BITS) == SPEAKER_BITS) {
    tones_.push_back(Tone{frequency_of(pit_divisor_), now, 0});
    tone_sounding_ = true;
    if (front_) front_->tone_changed(*this, tones_.back());
  }
}

}  // namespace dosinst
