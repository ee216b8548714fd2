// Processor and video adapter detection: the classic tests of the machine's
// flags, string instructions and prefetch queue, and of the video BIOS and
// CRT controller ports. The screen driver uses the video answer at start-up;
// the script reaches both through `cpudetect` and `videodetect`.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

class Machine;
struct Run;

// Processor types 0-8: "088", "086", "V20", "V30", "188", "186", "286",
// "386" (and anything the tests cannot tell from it), "486".
int detect_cpu(Machine& m);
const char* cpu_name(int type);

// Adapter codes: 0 none, 1 VGA, 2 EGA, 3 MDA, 4 Hercules, 5 CGA.
// Display codes: 0 none, 1 monochrome, 2 colour, 3 EGA enhanced colour,
// 4 analog monochrome, 5 analog colour.
struct DetectedVideo {
  uint8_t adapter = 0, display = 0;                    // the subsystem in use
  uint8_t inactive_adapter = 0, inactive_display = 0;  // the other one
};

DetectedVideo detect_video(Machine& m);
// The four letters of `video`: active adapter and display, inactive adapter
// and display ("VANN").
std::string video_letters(const DetectedVideo& v);

// Script commands: set `cpu` and `video`.
void cmd_cpudetect(Run& run);
void cmd_videodetect(Run& run);

}  // namespace dosinst
