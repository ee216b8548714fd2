/*
 * Checks the answers a CpuModel gives to the low-level operations by which processors can be told
 * apart: flag bits, long shifts, an interrupted string instruction and the prefetch queue. One
 * table holds the expected answers, and one loop puts each model through the same calls. Two
 * smaller tests cover name parsing and short shifts.
 */
#include <gtest/gtest.h>

#include "platform/cpu_model.h"

namespace dosinst {
namespace {

struct CpuCase {
  CpuKind kind;
  const char* name;
  bool high_nibble_stuck;  // flags bits 12-15 read 1 after writing 0
  bool iopl_writable;      // bits 12-14 keep a written 7000h
  uint16_t upper32;        // upper half after writing all ones (386 and later)
  // 33 real shifts empty the byte; models that keep only the low five bits of the count shift by
  // 33 & 31 = 1, giving 7Fh.
  uint8_t shr_ff_by_33;
  bool rep_finishes;
  int queue;
};

TEST(CpuModel, PrimitiveAnswersOfEachModel) {
  const CpuCase cases[] = {
      {CpuKind::i8088, "8088", true, false, 0, 0x00, false, 4},
      {CpuKind::i8086, "8086", true, false, 0, 0x00, false, 6},
      {CpuKind::v20, "v20", true, false, 0, 0x00, true, 4},
      {CpuKind::v30, "v30", true, false, 0, 0x00, true, 6},
      {CpuKind::i80188, "80188", true, false, 0, 0x7F, true, 4},
      {CpuKind::i80186, "80186", true, false, 0, 0x7F, true, 6},
      {CpuKind::i286, "286", false, false, 0, 0x7F, true, 6},
      {CpuKind::i386, "386", false, true, 0x0000, 0x7F, true, 6},
      {CpuKind::i486, "486", false, true, 0x0004, 0x7F, true, 6},
      {CpuKind::modern, "modern", false, true, 0x0024, 0x7F, true, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_cpu_kind(c.name), std::optional<CpuKind>(c.kind)) << c.name;
    CpuModel cpu(c.kind);
    EXPECT_EQ((cpu.flags16_after_write(0x0000) & 0xF000) == 0xF000, c.high_nibble_stuck) << c.name;
    // Where the top four bits always read 1, writing 7000h would tell nothing.
    if (!c.high_nibble_stuck) {
      EXPECT_EQ((cpu.flags16_after_write(0x7000) & 0x7000) != 0, c.iopl_writable) << c.name;
    }
    if (c.iopl_writable) {
      // 0004h is flag bit 18; 0024h adds bit 21.
      EXPECT_EQ(cpu.flags32_after_write(0xFFFFFFFF) >> 16, c.upper32) << c.name;
    }
    EXPECT_EQ(cpu.shift_right(0xFF, 33), c.shr_ff_by_33) << c.name;
    // The result is the count left over, so zero means the repeat ran to its end.
    EXPECT_EQ(cpu.rep_lods_with_override(0xFFFF) == 0, c.rep_finishes) << c.name;
    EXPECT_EQ(cpu.prefetch_queue_bytes(), c.queue) << c.name;
    // Bit 1 always reads as 1, bits 3 and 5 as 0.
    EXPECT_EQ(cpu.flags16_after_write(0x0028) & 0x002A, 0x0002) << c.name;
  }
}

TEST(CpuModel, ParsingRefusesUnknownNames) {
  EXPECT_EQ(parse_cpu_kind("V20"), std::optional<CpuKind>(CpuKind::v20));
  EXPECT_FALSE(parse_cpu_kind("pentium").has_value());
  EXPECT_FALSE(parse_cpu_kind("").has_value());
  EXPECT_EQ(CpuModel().kind(), CpuKind::modern);
}

// These counts are below 32, so masking to five bits leaves them unchanged.
TEST(CpuModel, ShiftCountsBelowEightAreExactEverywhere) {
  for (CpuKind k : {CpuKind::i8088, CpuKind::i80186, CpuKind::modern}) {
    CpuModel cpu(k);
    EXPECT_EQ(cpu.shift_right(0xF0, 4), 0x0F);
    EXPECT_EQ(cpu.shift_right(0xF0, 0), 0xF0);
    EXPECT_EQ(cpu.shift_right(0xFF, 8), 0x00);
  }
}

}  // namespace
}  // namespace dosinst
