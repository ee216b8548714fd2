/*
 * Checks which video cards a configuration puts into the machine by asking as a DOS program would:
 * int 10h functions 1Ah, 12h and 0Fh, a write and read-back of the CRT controllers, and the status
 * port 0x3BA. One table runs these probes on a fresh machine per adapter set. The other tests
 * cover the parsing of adapter names and direct access to the controller registers.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"

namespace dosinst {
namespace {

// Does a CRT controller answer at index port p? Writes a changed cursor
// start register, reads it back and restores it.
bool crtc_answers(Machine& m, uint16_t p) {
  m.out(p, 0x0A);
  uint8_t v = m.in(static_cast<uint16_t>(p + 1));
  // The flipped value differs from v, so a port that returns a constant fails: 0xFF from an empty
  // port would have to read back as 0xB0.
  m.out(static_cast<uint16_t>(p + 1), static_cast<uint8_t>(v ^ 0x4F));
  bool answers = m.in(static_cast<uint16_t>(p + 1)) == (v ^ 0x4F);
  m.out(static_cast<uint16_t>(p + 1), v);
  return answers;
}

// On a Hercules card bit 7 of 0x3BA follows the vertical retrace; for the other sets in the table
// it stays put, so the loop needs a limit.
bool status_bit7_changes(Machine& m) {
  uint8_t first = m.in(0x3BA) & 0x80;
  for (int i = 0; i < 1000; ++i)
    if ((m.in(0x3BA) & 0x80) != first) return true;
  return false;
}

struct VideoCase {
  const char* names;
  int dcc_active;    // -1: the VGA BIOS does not answer
  int dcc_inactive;
  int ega_display;   // (CL / 2) mod 3 of 12h/10h, -1: no EGA answer
  bool crtc_colour;
  bool crtc_mono;
  bool retrace_toggles;
  uint8_t mode;
};

TEST(VideoHardware, EachAdapterSetAnswersAsItsCards) {
  // The first name is the active card: vga+mda gives 8 active and 1 inactive, mda+vga the reverse.
  // With -1 for dcc_active, dcc_inactive is not compared.
  const VideoCase cases[] = {
      {"vga", 8, 0, 1, true, false, false, 3},
      {"vga-mono", 7, 0, 2, false, true, false, 3},
      {"ega", -1, 0, 1, true, false, false, 3},
      {"ega-colour", -1, 0, 0, true, false, false, 3},
      {"ega-mono", -1, 0, 2, false, true, false, 7},
      {"cga", -1, 0, -1, true, false, false, 3},
      {"mda", -1, 0, -1, false, true, false, 7},
      {"hercules", -1, 0, -1, false, true, true, 7},
      {"none", -1, 0, -1, false, false, false, 3},
      {"vga+mda", 8, 1, 1, true, true, false, 3},
      {"mda+vga", 1, 8, 1, true, true, false, 7},
      {"cga+mda", -1, 0, -1, true, true, false, 3},
      {"hercules+cga", -1, 0, -1, true, true, true, 7},
      {"ega-mono+cga", -1, 0, 2, true, true, false, 7},
      {"cga+ega-mono", -1, 0, 2, true, true, false, 3},
  };
  for (const auto& c : cases) {
    MachineConfig config;
    config.video = c.names;
    Machine m(config);
    Regs r;
    r.ax = 0x1A00;
    m.int10(r);
    if (c.dcc_active < 0) {
      EXPECT_NE(r.al(), 0x1A) << c.names;
    } else {
      EXPECT_EQ(r.al(), 0x1A) << c.names;
      EXPECT_EQ(r.bl(), c.dcc_active) << c.names;
      EXPECT_EQ(r.bh(), c.dcc_inactive) << c.names;
    }
    r = Regs{};
    r.ax = 0x1200;
    r.bx = 0x0010;
    m.int10(r);
    if (c.ega_display < 0) {
      // BL = 10h is the request itself, so finding it unchanged means that nothing answered.
      EXPECT_EQ(r.bl(), 0x10) << c.names;
    } else {
      EXPECT_NE(r.bl(), 0x10) << c.names;
      EXPECT_EQ((r.cl() / 2) % 3, c.ega_display) << c.names;
      EXPECT_EQ(r.bh(), c.ega_display == 2 ? 1 : 0) << c.names;
    }
    EXPECT_EQ(crtc_answers(m, 0x3D4), c.crtc_colour) << c.names;
    EXPECT_EQ(crtc_answers(m, 0x3B4), c.crtc_mono) << c.names;
    EXPECT_EQ(status_bit7_changes(m), c.retrace_toggles) << c.names;
    EXPECT_EQ(m.video.initial_mode(), c.mode) << c.names;
    r = Regs{};
    r.ax = 0x0F00;
    m.int10(r);
    EXPECT_EQ(r.al(), c.mode) << c.names;
  }
}

TEST(VideoHardware, NamesAreCheckedStrictly) {
  std::vector<Adapter> out;
  // parse returns an error, so an empty optional means success.
  EXPECT_FALSE(VideoHardware::parse("cga+mda", out).has_value());
  EXPECT_EQ(out, (std::vector<Adapter>{Adapter::cga, Adapter::mda}));
  EXPECT_FALSE(VideoHardware::parse("none", out).has_value());
  EXPECT_TRUE(out.empty());
  for (const char* bad : {"", "svga", "vga+", "+vga", "vga+vga", "cga+mda+ega", "VGA", "none+vga"})
    EXPECT_TRUE(VideoHardware::parse(bad, out).has_value()) << bad;
  MachineConfig config;
  config.video = "bogus";
  EXPECT_THROW(Machine m(config), std::invalid_argument);
}

TEST(VideoHardware, CrtcRegistersKeepWhatIsWritten) {
  VideoHardware v({Adapter::cga});
  v.out(0x3D4, 0x0E);
  v.out(0x3D5, 0x12);
  v.out(0x3D4, 0x0F);
  v.out(0x3D5, 0x34);
  // Back to register 0x0E: the data written for 0x0F must not have replaced it.
  v.out(0x3D4, 0x0E);
  EXPECT_EQ(v.in(0x3D5), 0x12);
  EXPECT_EQ(v.in(0x3B5), 0xFF);  // no monochrome card
}

}  // namespace
}  // namespace dosinst
