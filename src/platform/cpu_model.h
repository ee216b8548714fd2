// The processor as the detection tests see it: only the primitive
// behaviours those tests probe, per model.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dosinst {

enum class CpuKind { i8088, i8086, v20, v30, i80188, i80186, i286, i386, i486, modern };

// Parses a --cpu name ("8088", "v20", "286", "modern" ...).
std::optional<CpuKind> parse_cpu_kind(std::string_view name);

class CpuModel {
 public:
  explicit CpuModel(CpuKind kind = CpuKind::modern) : kind_(kind) {}
  CpuKind kind() const { return kind_; }

  // PUSH value / POPF / PUSHF: the 16-bit flags word as it reads back.
  uint16_t flags16_after_write(uint16_t value) const;
  // PUSHFD/POPFD with a 32-bit value: the 32-bit flags as they read back
  // (only meaningful on 386 and later).
  uint32_t flags32_after_write(uint32_t value) const;
  // SHR byte, CL: the 80186 family and later mask the count to 5 bits.
  uint8_t shift_right(uint8_t value, uint8_t count) const;
  // REP LODSB with a segment override over `count` bytes with interrupts
  // enabled: the CX left afterwards (Intel 8086/8088 lose the second prefix
  // when an interrupt arrives and stop early; NEC parts finish).
  uint16_t rep_lods_with_override(uint16_t count) const;
  // Length of the instruction prefetch queue in bytes (4 or 6).
  int prefetch_queue_bytes() const;

 private:
  CpuKind kind_;
};

}  // namespace dosinst
