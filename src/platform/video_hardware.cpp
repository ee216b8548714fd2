/*
 * Models the installed video adapters as programs probe them: through CRT controller and status
 * ports, and through the answers a video BIOS gives about its display. A list of names is first
 * parsed into adapters, and their order matters from then on, since the first one is the adapter
 * in use. Port reads and writes reach a register only if some installed adapter decodes that
 * address; otherwise reads give FFh and writes are lost. Monochrome and colour controllers keep
 * separate index and data registers, so two cards can be driven side by side.
 */
#include "platform/video_hardware.h"

#include <algorithm>
#include <utility>

namespace dosinst {

namespace {

struct AdapterName {
  std::string_view name;
  Adapter adapter;
};
constexpr AdapterName ADAPTER_NAMES[] = {
    {"vga", Adapter::vga},       {"vga-mono", Adapter::vga_mono}, {"ega", Adapter::ega},
    {"ega-colour", Adapter::ega_colour}, {"ega-mono", Adapter::ega_mono}, {"cga", Adapter::cga},
    {"mda", Adapter::mda},       {"hercules", Adapter::hercules},
};

bool is_vga(Adapter a) { return a == Adapter::vga || a == Adapter::vga_mono; }
bool is_ega(Adapter a) { return a == Adapter::ega || a == Adapter::ega_colour || a == Adapter::ega_mono; }
// Adapters whose CRT controller sits at 3B4h (monochrome) rather than 3D4h.
bool crtc_is_mono(Adapter a) {
  return a == Adapter::mda || a == Adapter::hercules || a == Adapter::ega_mono || a == Adapter::vga_mono;
}

// Display combination code the VGA BIOS reports for an adapter.
uint8_t combination_code(Adapter a) {
  switch (a) {
    case Adapter::mda: case Adapter::hercules: return 1;
    case Adapter::cga: return 2;
    case Adapter::ega: case Adapter::ega_colour: return 4;
    case Adapter::ega_mono: return 5;
    case Adapter::vga_mono: return 7;
    case Adapter::vga: return 8;
  }
  return 0;
}

// Configuration switches as the EGA BIOS reports them in CL; (CL / 2) mod 3
// tells the display: 0 colour, 1 enhanced colour, 2 monochrome.
uint8_t switch_settings(Adapter a) {
  // Worked through the formula: 07h gives 3 mod 3 = 0, 09h gives 4 mod 3 = 1, and 0Bh gives 5 mod
  // 3 = 2.
  switch (a) {
    case Adapter::ega_colour: return 0x07;
    case Adapter::ega_mono: case Adapter::vga_mono: return 0x0B;
    default: return 0x09;
  }
}

constexpr uint8_t CURSOR_START_REGISTER = 0x0A;
constexpr uint8_t EGA_MEMORY_256K = 0x03;

// The valid names, for a message: "vga vga-mono ... none; two joined by +".
std::string adapter_names() {
  std::string names;
  for (const AdapterName& n : ADAPTER_NAMES) names += std::string(n.name) + " ";
  return names + "none; two joined by +";
}

}  // namespace

// Returns the error message, or nothing on success. After an error `out` may still hold the
// adapters accepted before it, so callers must not use it then.
std::optional<std::string> VideoHardware::parse(std::string_view names, std::vector<Adapter>& out) {
  out.clear();
  // Accepted only as the whole string; in "none+vga" it is looked up as an adapter name and
  // refused.
  if (names == "none") return std::nullopt;
  size_t start = 0;
  while (true) {
    size_t plus = names.find('+', start);
    std::string_view one = names.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    auto it = std::find_if(std::begin(ADAPTER_NAMES), std::end(ADAPTER_NAMES),
                           [&](const AdapterName& n) { return n.name == one; });
    // An empty piece matches no table entry, so "", "vga+" and "+vga" all end here.
    if (it == std::end(ADAPTER_NAMES)) return "unknown video adapter '" + std::string(one) + "' (" + adapter_names() + ")";
    if (std::find(out.begin(), out.end(), it->adapter) != out.end())
      return "video adapter '" + std::string(one) + "' named twice";
    out.push_back(it->adapter);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Checked after the loop, so an unknown or repeated name is reported before an excess of
  // adapters.
  if (out.size() > 2) return "at most two video adapters can be installed";
  return std::nullopt;
}

VideoHardware::VideoHardware(std::vector<Adapter> adapters) : adapters_(std::move(adapters)) {
  // These start lines agree with the high bytes of the cursor shapes Machine stores at power-on,
  // 0B0Ch for mode 7 and 0607h otherwise.
  crtc_mono_[CURSOR_START_REGISTER] = 0x0B;
  crtc_colour_[CURSOR_START_REGISTER] = 0x06;
}

bool VideoHardware::has(Adapter a) const {
  return std::find(adapters_.begin(), adapters_.end(), a) != adapters_.end();
}

bool VideoHardware::monochrome_in_use() const {
  if (adapters_.empty()) return false;
  // Only the first adapter decides: "mda+vga" starts in mode 7, "vga+mda" in mode 3.
  Adapter a = adapters_.front();
  return a == Adapter::mda || a == Adapter::hercules || a == Adapter::ega_mono;
}

uint8_t VideoHardware::initial_mode() const { return monochrome_in_use() ? 7 : 3; }

bool VideoHardware::crtc_at(uint16_t index_port) const {
  bool mono = index_port == 0x3B4;
  if (!mono && index_port != 0x3D4) return false;
  // Either adapter may answer, whichever is in use, so with "mda+vga" both port pairs respond.
  return std::any_of(adapters_.begin(), adapters_.end(), [&](Adapter a) { return crtc_is_mono(a) == mono; });
}

uint8_t VideoHardware::in(uint16_t port) {
  switch (port) {
    case 0x3B4: return crtc_at(0x3B4) ? index_mono_ : 0xFF;
    // The index is kept as written and masked only on access, so the array of registers is never
    // overrun: index 2Ah reaches register 0Ah.
    case 0x3B5: return crtc_at(0x3B4) ? crtc_mono_[index_mono_ & 0x1F] : 0xFF;
    case 0x3D4: return crtc_at(0x3D4) ? index_colour_ : 0xFF;
    case 0x3D5: return crtc_at(0x3D4) ? crtc_colour_[index_colour_ & 0x1F] : 0xFF;
    case 0x3BA: {
      if (!crtc_at(0x3B4)) return 0xFF;
      // Each read advances the count, so a loop waiting for the bit to change comes to an end
      // without any real timing.
      ++status_reads_;
      // Bit 0 (horizontal retrace) moves on every card; bit 7 only on a Hercules.
      uint8_t v = static_cast<uint8_t>(status_reads_ & 1);
      if (has(Adapter::hercules) && (status_reads_ & 1)) v |= 0x80;
      return v;
    }
    case 0x3DA: {
      if (!crtc_at(0x3D4)) return 0xFF;
      ++colour_status_reads_;
      // Display enable (bit 0) and vertical retrace (bit 3) move as the beam does.
      return static_cast<uint8_t>((colour_status_reads_ & 1) | ((colour_status_reads_ & 8) ? 0x08 : 0));
    }
    default:
      return 0xFF;
  }
}

void VideoHardware::out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3B4: if (crtc_at(0x3B4)) index_mono_ = value; break;
    case 0x3B5: if (crtc_at(0x3B4)) crtc_mono_[index_mono_ & 0x1F] = value; break;
    case 0x3D4: if (crtc_at(0x3D4)) index_colour_ = value; break;
    case 0x3D5: if (crtc_at(0x3D4)) crtc_colour_[index_colour_ & 0x1F] = value; break;
    default: break;
  }
}

std::optional<VideoHardware::Combination> VideoHardware::display_combination() const {
  // Without a VGA among the adapters there is no such report, even if an EGA is installed.
  if (std::none_of(adapters_.begin(), adapters_.end(), is_vga)) return std::nullopt;
  Combination c;
  // List order gives the roles, so "mda+vga" reports 1 as active and 8 as inactive.
  c.active = combination_code(adapters_[0]);
  if (adapters_.size() > 1) c.inactive = combination_code(adapters_[1]);
  return c;
}

std::optional<VideoHardware::EgaInfo> VideoHardware::ega_info() const {
  // Takes the first EGA or VGA in the list even when another adapter is in use: "mda+ega"
  // describes the EGA, with BH 0 and CL 09h.
  auto it = std::find_if(adapters_.begin(), adapters_.end(), [](Adapter a) { return is_vga(a) || is_ega(a); });
  if (it == adapters_.end()) return std::nullopt;
  EgaInfo info;
  info.bh = crtc_is_mono(*it) ? 1 : 0;
  info.bl = EGA_MEMORY_256K;
  info.ch = 0;
  info.cl = switch_settings(*it);
  return info;
}

}  // namespace dosinst
