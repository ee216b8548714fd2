// Processor and video detection over the emulated processor models and
// video adapter sets.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "screen/detect.h"
#include "snapshot.h"

namespace dosinst {
namespace {

TEST(DetectCpu, EveryModelGivesItsName) {
  const struct {
    CpuKind kind;
    const char* name;
  } cases[] = {
      {CpuKind::i8088, "088"}, {CpuKind::i8086, "086"}, {CpuKind::v20, "V20"},   {CpuKind::v30, "V30"},
      {CpuKind::i80188, "188"}, {CpuKind::i80186, "186"}, {CpuKind::i286, "286"}, {CpuKind::i386, "386"},
      {CpuKind::i486, "486"},  {CpuKind::modern, "386"},
  };
  for (const auto& c : cases) {
    MachineConfig config;
    config.cpu = c.kind;
    // The configuration is passed to the constructor, so processor and adapters have to be chosen
    // before the machine is built.
    Machine m(config);
    EXPECT_STREQ(cpu_name(detect_cpu(m)), c.name) << c.name;
  }
}

TEST(DetectCpu, NamesOutsideTheTableAreEmpty) {
  // The models above give nine different names, for indices 0 to 8; -1 and 9 are the neighbours on
  // either side and must not read past the table.
  EXPECT_STREQ(cpu_name(-1), "");
  EXPECT_STREQ(cpu_name(9), "");
}

// letters holds four characters: adapter and display of the active subsystem, then adapter and
// display of the inactive one, with N where there is none.
struct VideoCase {
  const char* adapters;
  const char* letters;
};

TEST(DetectVideo, AdapterSetsGiveTheirLetters) {
  // With two adapters the order in the name matters: "cga+mda" and "mda+cga" hold the same cards
  // but give "CCMD" and "MDCC", as the first one is active.
  const VideoCase cases[] = {
      {"vga", "VANN"},
      {"vga-mono", "VMNN"},
      {"ega", "EHNN"},
      {"ega-colour", "ECNN"},
      {"ega-mono", "EDNN"},
      {"cga", "CCNN"},
      {"mda", "MDNN"},
      {"hercules", "HDNN"},
      {"none", "NNNN"},
      // An EGA on a monochrome display and a CGA: the video mode decides
      // which one is in use.
      {"cga+ega-mono", "CCED"},
      {"ega-mono+cga", "EDCC"},
      {"cga+mda", "CCMD"},
      {"mda+cga", "MDCC"},
      {"hercules+cga", "HDCC"},
      {"cga+hercules", "CCHD"},
      // The VGA reports a second, monochrome subsystem; the monochrome test
      // still runs and its answer becomes the inactive subsystem.
      {"vga+mda", "VAMD"},
      {"vga+hercules", "VAHD"},
      {"hercules+vga", "MDHD"},
  };
  for (const auto& c : cases) {
    MachineConfig config;
    config.video = c.adapters;
    Machine m(config);
    EXPECT_EQ(video_letters(detect_video(m)), c.letters) << c.adapters;
  }
}

TEST(DetectVideo, CodesOfTheActiveSubsystem) {
  MachineConfig config;
  config.video = "cga+ega-mono";
  Machine m(config);
  // The same set as in the table, seen as numbers: 5, 2, 2, 1 are what video_letters turns into C,
  // C, E, D.
  const DetectedVideo v = detect_video(m);
  EXPECT_EQ(v.adapter, 5);
  EXPECT_EQ(v.display, 2);
  EXPECT_EQ(v.inactive_adapter, 2);
  EXPECT_EQ(v.inactive_display, 1);
}

TEST(DetectVideo, ControllerRegisterIsLeftAsFound) {
  MachineConfig config;
  config.video = "cga+mda";
  Machine m(config);
  // Writing 0x0A to the index port selects the cursor start register of the display controller,
  // and the port above it gives the value. The lambda writes only the index, so it does not
  // disturb what it measures.
  auto cursor_start = [&m](uint16_t port) {
    m.out(port, 0x0A);
    return m.in(static_cast<uint16_t>(port + 1));
  };
  // Both controllers are present in this set, colour at 0x3D4 and monochrome at 0x3B4, so each has
  // a real value to compare with.
  const uint8_t colour_before = cursor_start(0x3D4), mono_before = cursor_start(0x3B4);
  detect_video(m);
  EXPECT_EQ(cursor_start(0x3D4), colour_before);
  EXPECT_EQ(cursor_start(0x3B4), mono_before);
}

TEST(DetectVideo, MonochromeTestEndsAcrossMidnight) {
  MachineConfig config;
  config.video = "mda";
  Machine m(config);
  // Moves the clock to the last tick of the day, so the next tick sets the count back to 0 during
  // the monochrome test. A wait that just looked for a larger tick count would not end.
  m.advance_ticks(Machine::TICKS_PER_DAY - 1 - m.peek_ticks());
  EXPECT_EQ(video_letters(detect_video(m)), "MDNN");
  EXPECT_LT(m.peek_ticks(), 10u);  // the wait passed midnight and stopped
}

TEST(DetectVideo, LettersOfUnknownCodesAreN) {
  // 6 is a code just past the known displays, as 5 still gives A in the next line; 9 and 200 lie
  // further out.
  EXPECT_EQ(video_letters({9, 9, 200, 6}), "NNNN");
  EXPECT_EQ(video_letters({4, 3, 1, 5}), "HHVA");
}

}  // namespace
}  // namespace dosinst

namespace dosinst::test {
namespace {

TEST(DetectCommands, SetCpuAndVideo) {
  const struct {
    const char* cpu;
    const char* video;
    const char* cpu_name;
    const char* letters;
  } cases[] = {
      {"8088", "vga", "088", "VANN"},   {"v30", "cga", "V30", "CCNN"},     {"286", "hercules", "286", "HDNN"},
      {"486", "mda", "486", "MDNN"},    {"modern", "cga+ega-mono", "386", "CCED"},
      {"80186", "none", "186", "NNNN"},
  };
  // Both commands stand on one line and leave their results in the script variables cpu and video,
  // which the script writes out in that order.
  const std::string script =
      "cpudetect videodetect\nfileopen 1 \"OUT.TXT\"\nfilewrite 1 cpu\nfilewrite 1 video\nfileclose 1\nquit\n";
  for (const auto& c : cases) {
    // The models come from the command line here, so this also covers the option names, such as
    // "8088" for the processor reported as "088".
    const FormRun r = run_form(script, "", {}, {"--cpu", c.cpu, "--video", c.video});
    EXPECT_EQ(r.result.exit_code, 0) << c.cpu << " " << c.video << ": " << r.result.err;
    EXPECT_EQ(out_lines(r), (std::vector<std::string>{c.cpu_name, c.letters})) << c.cpu << " " << c.video;
  }
}

}  // namespace
}  // namespace dosinst::test
