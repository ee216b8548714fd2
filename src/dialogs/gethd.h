// The `gethd` command: lists the local hard disks and network drives from
// C: to Z: as two-line buttons with their free space, and stores the chosen
// drive in HD ("D:"), or "-" when the chooser was closed.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/dialog.h"

namespace dosinst {

class Dos;
struct Run;

struct ProbedDrive {
  int drive = 0;  // 1 = A: ... 26 = Z:
  bool network = false;
};

// What the device attribute word of IOCTL 4409h decides: a substituted,
// remote or no-direct-access drive is listed only as a plain network drive
// (exactly 1000h); any other drive is asked for its device type.
enum class AttributeVerdict { ask_device, not_listed, network };
AttributeVerdict attribute_verdict(uint16_t attributes);

// The drives the chooser lists, in drive-letter order. A: and B: are never
// listed; substituted drives and drives without direct access never are.
std::vector<ProbedDrive> probe_drives(Dos& dos);

// Free space in bytes, kilobytes or megabytes, whichever keeps it below
// 1024 (megabytes above 32767 show as 32767).
struct DriveSize {
  char unit = ' ';  // ' ', 'K' or 'M'
  int16_t size = 0;
};
DriveSize drive_size(int32_t free_bytes);

// One drive: a face of 9 by 2 cells with its shadow, 11 by 3 in all.
class DriveButton : public DialogItem {
 public:
  DriveButton(Screen& screen, int x, int y, int drive, bool network, DriveSize size);

  void draw(int mode) override;
  int result() override { return drive_; }
  // The drive's letter in lower case chooses it, whichever button has the focus.
  int handle_key(uint16_t& key) override { return key == drive_ + 96 ? drive_ : 0; }

 private:
  DriveSize size_;
  int drive_;
  bool network_;
};

void cmd_gethd(Run& run);

}  // namespace dosinst
