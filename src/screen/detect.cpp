#include "screen/detect.h"

#include <array>
#include <utility>

#include "platform/machine.h"
#include "startup/run.h"

namespace dosinst {

namespace {

constexpr std::array<const char*, 9> CPU_NAMES = {"088", "086", "V20", "V30", "188",
                                                  "186", "286", "386", "486"};
constexpr int CPU_80186 = 4, CPU_NEC = 2, CPU_8088 = 0, CPU_286 = 6, CPU_386 = 7, CPU_486 = 8;

// The processor older than the 80286 is told apart by two quirks: which
// family masks shift counts (80186 and later), whether a repeated string
// instruction with two prefixes survives an interrupt (NEC), and then the
// prefetch queue, which makes the 16-bit-bus parts count one higher.
int detect_pre_286(const CpuModel& cpu) {
  int type = CPU_80186;
  if (cpu.shift_right(0xFF, 0x21) == 0) {
    type = CPU_NEC;
    if (cpu.rep_lods_with_override(0xFFFF) != 0) type = CPU_8088;
  }
  // A 6-byte queue has already fetched the increment that the backwards
  // store overwrites, so it runs.
  if (cpu.prefetch_queue_bytes() == 6) ++type;
  return type;
}

struct Subsystem {
  uint8_t adapter = 0, display = 0;
  bool none() const { return adapter == 0 && display == 0; }
};

// Display combination codes 0-8 of the VGA BIOS. Codes beyond the table
// (the MCGA codes 0Ah-0Ch and FFh for "unknown") give no subsystem: the
// program has no adapter code for them and treats them as not identified.
constexpr std::array<Subsystem, 9> COMBINATIONS = {{
    {0, 0}, {3, 1}, {5, 2}, {0, 0}, {2, 3}, {2, 1}, {0, 0}, {1, 4}, {1, 5},
}};

Subsystem combination(uint8_t code) { return code < COMBINATIONS.size() ? COMBINATIONS[code] : Subsystem{}; }

struct VideoProbe {
  Machine& m;
  Subsystem active, inactive;
  bool test_ega = true, test_cga = true, test_mono = true;

  void record(Subsystem s) {
    if (active.none()) {
      active = s;
    } else {
      inactive = s;
    }
  }

  void ask_vga() {
    Regs r;
    r.ax = 0x1A00;
    m.int10(r);
    if (r.al() != 0x1A) return;
    active = combination(r.bl());
    inactive = combination(r.bh());
    test_ega = test_cga = false;
    test_mono = active.adapter == 3 || inactive.adapter == 3;
  }

  void ask_ega() {
    Regs r;
    r.set_ah(0x12);
    r.set_bl(0x10);
    m.int10(r);
    if (r.bl() == 0x10) return;
    static constexpr std::array<uint8_t, 3> SWITCH_DISPLAY = {2, 3, 1};
    const uint8_t display = SWITCH_DISPLAY[(r.cl() / 2) % 3];
    record({2, display});
    if (display == 1) {
      test_mono = false;
    } else {
      test_cga = false;
    }
  }

  // A CRT controller answers when its cursor-start register keeps a value
  // written to it. Real hardware needs a short pause before the read-back;
  // the emulated controller latches at once, so there is nothing to wait for.
  bool crtc_answers(uint16_t port) {
    m.out(port, 0x0A);
    const uint8_t v = m.in(static_cast<uint16_t>(port + 1));
    const auto probe = static_cast<uint8_t>(v ^ 0x4F);
    m.out(static_cast<uint16_t>(port + 1), probe);
    const uint8_t back = m.in(static_cast<uint16_t>(port + 1));
    m.out(static_cast<uint16_t>(port + 1), v);
    return back == probe;
  }

  // Ticks since midnight roll over after 1800B0h ticks.
  static uint32_t ticks_between(uint32_t from, uint32_t to) {
    constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
    return to >= from ? to - from : to + TICKS_PER_DAY - from;
  }

  // Bit 7 of the status port follows the vertical retrace on a Hercules
  // card and stays put on a plain monochrome adapter. The tick reads go
  // through the Machine, which makes the wait cheap.
  bool status_bit_changes() {
    const uint8_t first = m.in(0x3BA) & 0x80;
    const uint32_t start = m.read_ticks();
    for (;;) {
      if ((m.in(0x3BA) & 0x80) != first) return true;
      if (ticks_between(start, m.read_ticks()) >= 2) return false;
    }
  }

  void ask_mono() {
    if (!crtc_answers(0x3B4)) return;
    record(status_bit_changes() ? Subsystem{4, 1} : Subsystem{3, 1});
  }

  // Without a VGA to say which subsystem is in use, the video mode decides:
  // a monochrome mode belongs to the monochrome display.
  void order_by_mode() {
    if (active.adapter == 1 || inactive.adapter == 1) return;
    Regs r;
    r.set_ah(0x0F);
    m.int10(r);
    const bool mono_mode = (r.al() & 7) == 7;
    if (mono_mode != (active.display == 1)) std::swap(active, inactive);
  }
};

}  // namespace

int detect_cpu(Machine& m) {
  const CpuModel& cpu = m.cpu;
  // The flags are only probed, never left changed: the model answers each
  // write-and-read-back without keeping state, which is the save/restore.
  if ((cpu.flags16_after_write(0x0000) & 0xF000) == 0xF000) return detect_pre_286(cpu);
  if ((cpu.flags16_after_write(0x7000) & 0x7000) == 0) return CPU_286;
  const uint32_t flags32 = cpu.flags32_after_write(0xFFFFFFFFu);
  return (flags32 >> 16) == 0x0004 ? CPU_486 : CPU_386;
}

const char* cpu_name(int type) {
  return type >= 0 && type < static_cast<int>(CPU_NAMES.size()) ? CPU_NAMES[static_cast<size_t>(type)] : "";
}

DetectedVideo detect_video(Machine& m) {
  VideoProbe p{m, {}, {}};
  p.ask_vga();
  if (p.test_ega) p.ask_ega();
  if (p.test_cga && p.crtc_answers(0x3D4)) p.record({5, 2});
  if (p.test_mono) p.ask_mono();
  p.order_by_mode();
  return {p.active.adapter, p.active.display, p.inactive.adapter, p.inactive.display};
}

std::string video_letters(const DetectedVideo& v) {
  static constexpr std::string_view ADAPTERS = "NVEMHC", DISPLAYS = "NDCHMA";
  auto letter = [](std::string_view table, uint8_t code) { return code < table.size() ? table[code] : 'N'; };
  return {letter(ADAPTERS, v.adapter), letter(DISPLAYS, v.display), letter(ADAPTERS, v.inactive_adapter),
          letter(DISPLAYS, v.inactive_display)};
}

void cmd_cpudetect(Run& run) {
  run.interp.next_token();
  run.interp.set_string_var("cpu", cpu_name(detect_cpu(run.machine)));
}

void cmd_videodetect(Run& run) {
  run.interp.next_token();
  run.interp.set_string_var("video", video_letters(detect_video(run.machine)));
}

}  // namespace dosinst
