// The 1 MiB real-mode address space, with the BIOS data area at 0040h:0000h
// and the text video memory at B000h and B800h.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <new>

namespace dosinst {

namespace bda {
// Offsets in segment 0040h.
inline constexpr uint16_t VIDEO_MODE = 0x49;     // byte
inline constexpr uint16_t COLUMNS = 0x4A;        // word
inline constexpr uint16_t PAGE_SIZE = 0x4C;      // word
inline constexpr uint16_t PAGE_OFFSET = 0x4E;    // word: start of active page
inline constexpr uint16_t CURSOR_POS = 0x50;     // 8 words, col lo / row hi
inline constexpr uint16_t CURSOR_SHAPE = 0x60;   // word
inline constexpr uint16_t ACTIVE_PAGE = 0x62;    // byte
inline constexpr uint16_t CRTC_PORT = 0x63;      // word
inline constexpr uint16_t TICKS = 0x6C;          // dword
inline constexpr uint16_t MIDNIGHT = 0x70;       // byte
}  // namespace bda

inline constexpr uint16_t BDA_SEGMENT = 0x0040;
inline constexpr uint16_t MONO_SEGMENT = 0xB000;
inline constexpr uint16_t COLOUR_SEGMENT = 0xB800;

class Memory {
 public:
  static constexpr uint32_t SIZE = 1u << 20;
  // The address space starts as zero pages that the host maps only when
  // they are first touched: an anonymous mapping of its own, so nothing is
  // filled at start-up (calloc may hand out reused heap that it must clear).
  Memory() {
    void* p = ::mmap(nullptr, SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    bytes_.reset(static_cast<uint8_t*>(p));
  }

  static uint32_t linear(uint16_t seg, uint16_t off) {
    return ((static_cast<uint32_t>(seg) << 4) + off) & (SIZE - 1);
  }
  uint8_t read8(uint16_t seg, uint16_t off) const { return bytes_[linear(seg, off)]; }
  void write8(uint16_t seg, uint16_t off, uint8_t v) { bytes_[linear(seg, off)] = v; }
  uint16_t read16(uint16_t seg, uint16_t off) const {
    return static_cast<uint16_t>(read8(seg, off) | (read8(seg, static_cast<uint16_t>(off + 1)) << 8));
  }
  void write16(uint16_t seg, uint16_t off, uint16_t v) {
    write8(seg, off, static_cast<uint8_t>(v));
    write8(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
  }
  uint32_t read32(uint16_t seg, uint16_t off) const {
    return read16(seg, off) | (static_cast<uint32_t>(read16(seg, static_cast<uint16_t>(off + 2))) << 16);
  }
  void write32(uint16_t seg, uint16_t off, uint32_t v) {
    write16(seg, off, static_cast<uint16_t>(v));
    write16(seg, static_cast<uint16_t>(off + 2), static_cast<uint16_t>(v >> 16));
  }
  // Direct access for block copies; the caller keeps within SIZE.
  uint8_t* at(uint32_t linear_address) { return bytes_.get() + (linear_address & (SIZE - 1)); }
  const uint8_t* at(uint32_t linear_address) const { return bytes_.get() + (linear_address & (SIZE - 1)); }

 private:
  struct Unmap {
    void operator()(uint8_t* p) const { ::munmap(p, SIZE); }
  };
  std::unique_ptr<uint8_t[], Unmap> bytes_;
};

}  // namespace dosinst
