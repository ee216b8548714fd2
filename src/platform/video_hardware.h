// The video adapters installed in the emulated PC, as the detection tests
// see them: BIOS answers (INT 10h 1A00h and 12h/10h), CRT controllers at
// 3B4h/3B5h and 3D4h/3D5h, the status port 3BAh and the video mode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

enum class Adapter {
  vga,         // VGA with analog colour display
  vga_mono,    // VGA with analog monochrome display
  ega,         // EGA with enhanced colour display
  ega_colour,  // EGA with colour display
  ega_mono,    // EGA with monochrome display
  cga,
  mda,
  hercules,
};

class VideoHardware {
 public:
  // Parses "vga", "cga+mda", "none" ... ; the adapter in use comes first.
  // Returns an error text for a bad name.
  static std::optional<std::string> parse(std::string_view names, std::vector<Adapter>& out);

  explicit VideoHardware(std::vector<Adapter> adapters = {Adapter::vga});
  const std::vector<Adapter>& adapters() const { return adapters_; }
  bool has(Adapter a) const;
  // The mode set at power-on: 7 when the adapter in use is monochrome
  // (mda, hercules, ega-mono), else 3. No adapter: 3.
  uint8_t initial_mode() const;
  bool monochrome_in_use() const;

  // Port access. Bit 7 of the monochrome status port 3BAh (the Hercules
  // vertical-sync bit) changes on every read when a Hercules card is
  // installed and never otherwise. Ports of absent adapters read FFh.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  // BIOS answers. display_combination: AL=1Ah and BL/BH when a VGA is
  // present; ega_info: BL/BH/CL as INT 10h 12h/10h returns them when an EGA
  // (or VGA) answers, nullopt when BL would stay 10h.
  struct Combination { uint8_t active = 0, inactive = 0; };
  std::optional<Combination> display_combination() const;
  struct EgaInfo { uint8_t bh = 0, bl = 0, ch = 0, cl = 0; };
  std::optional<EgaInfo> ega_info() const;

  // Is a CRT controller decoded at this index port (3B4h or 3D4h)?
  bool crtc_at(uint16_t index_port) const;

 private:
  std::vector<Adapter> adapters_;
  std::array<uint8_t, 32> crtc_mono_{};
  std::array<uint8_t, 32> crtc_colour_{};
  uint8_t index_mono_ = 0, index_colour_ = 0;
  uint8_t status_reads_ = 0;
  uint8_t colour_status_reads_ = 0;
};

}  // namespace dosinst
