// The BIOS tick count: about 18.2065 ticks a second (the timer's 1193180 Hz
// divided by 65536), counted from midnight, kept in the BIOS data area.
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/machine.h"

namespace dosinst {

namespace {

constexpr uint64_t TIMER_HZ = 1193180;
constexpr uint64_t TIMER_DIVISOR = 65536;
constexpr uint64_t MICROS_PER_SECOND = 1000000;

struct HostTime {
  uint64_t micros_since_midnight;
};

HostTime host_time_of_day() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  uint64_t sec_of_day = static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
                        static_cast<uint64_t>(local.tm_sec);
  // The fraction of the second comes from the epoch count, because the broken-down local time
  // holds whole seconds only.
  auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
  return {sec_of_day * MICROS_PER_SECOND + static_cast<uint64_t>(micros)};
}

uint32_t ticks_of(uint64_t micros_since_midnight) {
  // Multiplying before dividing keeps the fraction: 1000000 microseconds give 18 ticks. A full
  // day's product is about 1.03e17, well inside 64 bits.
  uint64_t t = micros_since_midnight * TIMER_HZ / (TIMER_DIVISOR * MICROS_PER_SECOND);
  // The last two milliseconds or so of a day already work out to 1573040, which is TICKS_PER_DAY,
  // so the remainder folds them to 0.
  return static_cast<uint32_t>(t % Machine::TICKS_PER_DAY);
}

}  // namespace

void Machine::set_tick_count(uint32_t ticks, bool passed_midnight) {
  memory.write32(BDA_SEGMENT, bda::TICKS, ticks);
  // The flag is only ever raised here; read_ticks clears it, so a midnight stays pending until a
  // read reports it.
  if (passed_midnight) memory.write8(BDA_SEGMENT, bda::MIDNIGHT, 1);
}

void Machine::update_real_clock() {
  uint32_t now = ticks_of(host_time_of_day().micros_since_midnight);
  uint32_t before = memory.read32(BDA_SEGMENT, bda::TICKS);
  // A count below the stored one is taken as a passed midnight.
  set_tick_count(now, now < before);
}

void Machine::advance_ticks(uint32_t n) {
  // The sum is 64 bits wide so that a large n cannot overflow before the wrap test; 1573039 plus 1
  // gives count 0 and the flag.
  uint64_t t = static_cast<uint64_t>(memory.read32(BDA_SEGMENT, bda::TICKS)) + n;
  bool wrapped = t >= TICKS_PER_DAY;
  set_tick_count(static_cast<uint32_t>(t % TICKS_PER_DAY), wrapped);
}

uint32_t Machine::peek_ticks() const { return memory.read32(BDA_SEGMENT, bda::TICKS); }

uint32_t Machine::read_ticks() {
  bool midnight = false;
  return read_ticks(midnight);
}

uint32_t Machine::read_ticks(bool& midnight) {
  if (!virtual_clock_) update_real_clock();
  uint32_t t = peek_ticks();
  if (t == last_tick_read_) {
    // A polling loop: let time pass instead of spinning.
    if (front_) {
      front_->tick_unchanged(*this);
    } else if (virtual_clock_) {
      advance_ticks(1);
    } else {
      sleep_until_next_tick();
    }
    // The wait moved the host clock but not the stored count, so it is fetched again.
    if (!virtual_clock_) update_real_clock();
    t = peek_ticks();
  }
  last_tick_read_ = t;
  // Taken after the wait, so a midnight passed during it is reported with this read.
  midnight = memory.read8(BDA_SEGMENT, bda::MIDNIGHT) != 0;
  memory.write8(BDA_SEGMENT, bda::MIDNIGHT, 0);
  return t;
}

void Machine::sleep_until_next_tick() {
  uint64_t now = host_time_of_day().micros_since_midnight;
  uint64_t tick = now * TIMER_HZ / (TIMER_DIVISOR * MICROS_PER_SECOND);
  // Rounded up so the sleep does not end just short of the tick: from tick 0 the next begins at
  // 54925.49 microseconds, so 54926 is used.
  uint64_t next = ((tick + 1) * TIMER_DIVISOR * MICROS_PER_SECOND + TIMER_HZ - 1) / TIMER_HZ;
  if (next > now) std::this_thread::sleep_for(std::chrono::microseconds(next - now));
}

}  // namespace dosinst
