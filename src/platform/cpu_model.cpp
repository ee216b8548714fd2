#include "platform/cpu_model.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace dosinst {

namespace {

bool older_than_286(CpuKind k) {
  switch (k) {
    case CpuKind::i8088: case CpuKind::i8086: case CpuKind::v20: case CpuKind::v30:
    case CpuKind::i80188: case CpuKind::i80186:
      return true;
    default:
      return false;
  }
}

// The flag bits every processor keeps as written: CF PF AF ZF SF TF IF DF OF.
constexpr uint16_t ARITHMETIC_AND_CONTROL = 0x0FD5;
// Bit 1 always reads as 1.
constexpr uint16_t RESERVED_ONE = 0x0002;
// IOPL and NT (bits 12-14), writable in real mode on the 386 and later.
constexpr uint16_t IOPL_NT = 0x7000;

constexpr uint32_t AC_FLAG = 0x00040000;
constexpr uint32_t ID_FLAG = 0x00200000;

// An Intel 8086/8088 loses the second prefix of a repeated string
// instruction when an interrupt arrives; the timer interrupt is taken after
// this many bytes of the repeat.
constexpr uint16_t BYTES_BEFORE_TIMER_INTERRUPT = 4096;

}  // namespace

std::optional<CpuKind> parse_cpu_kind(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, CpuKind>, 10> names{{
      {"8088", CpuKind::i8088}, {"8086", CpuKind::i8086}, {"v20", CpuKind::v20},
      {"v30", CpuKind::v30}, {"80188", CpuKind::i80188}, {"80186", CpuKind::i80186},
      {"286", CpuKind::i286}, {"386", CpuKind::i386}, {"486", CpuKind::i486},
      {"modern", CpuKind::modern},
  }};
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [n, kind] : names)
    if (n == lower) return kind;
  return std::nullopt;
}

uint16_t CpuModel::flags16_after_write(uint16_t value) const {
  uint16_t kept = value & ARITHMETIC_AND_CONTROL;
  if (older_than_286(kind_)) return static_cast<uint16_t>(kept | 0xF000 | RESERVED_ONE);
  if (kind_ == CpuKind::i286) return static_cast<uint16_t>(kept | RESERVED_ONE);  // real mode: 12-15 clear
  return static_cast<uint16_t>(kept | (value & IOPL_NT) | RESERVED_ONE);
}

uint32_t CpuModel::flags32_after_write(uint32_t value) const {
  uint32_t low = flags16_after_write(static_cast<uint16_t>(value));
  switch (kind_) {
    case CpuKind::i486:
      return low | (value & AC_FLAG);
    case CpuKind::modern:
      return low | (value & (AC_FLAG | ID_FLAG));
    default:
      return low;  // RF and VM cannot be set by a flags load in real mode
  }
}

uint8_t CpuModel::shift_right(uint8_t value, uint8_t count) const {
  bool masks_count = !(kind_ == CpuKind::i8088 || kind_ == CpuKind::i8086 ||
                       kind_ == CpuKind::v20 || kind_ == CpuKind::v30);
  unsigned n = masks_count ? (count & 0x1Fu) : count;
  return n >= 8 ? 0 : static_cast<uint8_t>(value >> n);
}

uint16_t CpuModel::rep_lods_with_override(uint16_t count) const {
  bool loses_prefix = kind_ == CpuKind::i8088 || kind_ == CpuKind::i8086;
  if (!loses_prefix || count <= BYTES_BEFORE_TIMER_INTERRUPT) return 0;
  return static_cast<uint16_t>(count - BYTES_BEFORE_TIMER_INTERRUPT);
}

int CpuModel::prefetch_queue_bytes() const {
  switch (kind_) {
    case CpuKind::i8088: case CpuKind::v20: case CpuKind::i80188:
      return 4;
    default:
      return 6;
  }
}

}  // namespace dosinst
