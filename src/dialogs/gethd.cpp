/*
 * Finds the drives a script can install to and lets the user pick one. The command first probes
 * each drive number through DOS device queries; an empty result goes to the script's own error
 * label or to a run error. Otherwise a window is sized to the number of drives, gets one button
 * per drive plus a close box, and runs as a dialog. The number that the dialog returns is turned
 * into text and stored in the script variable HD.
 */
#include "dialogs/gethd.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "interpreter/run_error.h"
#include "platform/dos.h"
#include "screen/screen.h"
#include "startup/run.h"

namespace dosinst {

namespace {

constexpr int CHOOSER_INSIDE = 25, CHOOSER_FRAME = 26, CHOOSER_TITLE = 27;
constexpr int DOUBLE_FRAME = 1;
constexpr int BUTTONS_PER_ROW = 5;
constexpr int FACE_WIDTH = 9;

// Attribute bits of IOCTL 4409h: substituted, remote, no direct access.
constexpr uint16_t ATTR_SUBST = 0x8000, ATTR_REMOTE = 0x1000, ATTR_NO_DIRECT = 0x0200;
constexpr uint8_t DEVICE_FIXED_DISK = 5;

constexpr uint8_t HALF_LOWER = 0xDC, HALF_UPPER = 0xDF, FULL_BLOCK = 0xDB;

// Listed as what? Returns false for a drive the chooser leaves out.
bool probe_drive(Dos& dos, int d, bool& network) {
  uint16_t attributes = 0;
  if (dos.ioctl_remote(d, attributes) != doserr::OK) return false;
  const AttributeVerdict verdict = attribute_verdict(attributes);
  if (verdict != AttributeVerdict::ask_device) {
    network = verdict == AttributeVerdict::network;
    // The network flag doubles as the answer here: a network drive is listed without further
    // queries, a not_listed one is dropped.
    return network;
  }
  // Only the success of this call matters; the map value itself plays no part in the decision.
  uint8_t map = 0;
  if (dos.ioctl_logical_map(d, map) != doserr::OK) return false;
  uint8_t type = 0;
  if (dos.ioctl_device_type(d, type) != doserr::OK) return false;
  network = false;
  return type == DEVICE_FIXED_DISK;
}

int32_t free_bytes(Dos& dos, int drive) {
  const DiskFree f = dos.free_space(drive);
  const uint32_t bytes = uint32_t{f.free_clusters} * f.bytes_per_sector * f.sectors_per_cluster;
  return static_cast<int32_t>(bytes);
}

}  // namespace

AttributeVerdict attribute_verdict(uint16_t attributes) {
  if ((attributes & (ATTR_SUBST | ATTR_REMOTE | ATTR_NO_DIRECT)) == 0) return AttributeVerdict::ask_device;
  // The comparison is with the whole word, not just the remote bit: 1000h is a network drive, but
  // 9000h (also substituted) or 1002h is not listed.
  return attributes == ATTR_REMOTE ? AttributeVerdict::network : AttributeVerdict::not_listed;
}

std::vector<ProbedDrive> probe_drives(Dos& dos) {
  std::vector<ProbedDrive> drives;
  for (int d = 3; d <= 26; ++d) {
    bool network = false;
    if (probe_drive(dos, d, network)) drives.push_back({d, network});
  }
  return drives;
}

// Each division drops the remainder, so 1,500,000 bytes become 1464 K and then 1 M.
DriveSize drive_size(int32_t free) {
  if (free < 1024) return {' ', static_cast<int16_t>(free)};
  free /= 1024;
  if (free < 1024) return {'K', static_cast<int16_t>(free)};
  free /= 1024;
  // DOS reports at most about 2 GB, so this only guards the 16-bit field.
  return {'M', static_cast<int16_t>(std::min<int32_t>(free, 32767))};
}

DriveButton::DriveButton(Screen& screen, int x, int y, int drive, bool network, DriveSize size)
    : DialogItem(screen, x, y, x + 10, y + 2), size_(size), drive_(drive), network_(network) {}

void DriveButton::draw(int mode) {
  Screen& s = screen();
  char line1[32];
  // Without the tildes around the letter this makes nine characters, the width of the face, for
  // instance "C: 512MB ".
  std::snprintf(line1, sizeof line1, "~%c~:%4i%cB ", static_cast<char>(drive_ + 64), size_.size, size_.unit);
  const char* line2 = network_ ? " \xFE \xF0NET\xF0 " : " \xFE \xF0\xF0\xF0\xF0\xF0 ";
  const uint8_t normal = s.colour_of(focused ? 11 : 9);
  const uint8_t highlight = s.colour_of(focused ? 12 : 10);
  const uint8_t window = s.get_attr();
  if (mode == DRAW_PRESSED) {
    // The face moves one column right and the shadow disappears.
    s.put_text_right(x1, y1, FACE_WIDTH + 1, line1, normal, highlight);
    s.put_text_right(x1, y1 + 1, FACE_WIDTH + 1, line2, normal, highlight);
    s.put_chars(x1, y1, ' ', 1);
    s.put_chars(x1, y1 + 1, ' ', 1);
    s.put_chars(x1, y1 + 2, ' ', FACE_WIDTH + 1);
    return;
  }
  s.put_text_right(x1, y1, FACE_WIDTH, line1, normal, highlight);
  s.put_text_right(x1, y1 + 1, FACE_WIDTH, line2, normal, highlight);
  // Keeps the window's background and makes the foreground black for the half-block shadow; the
  // old attribute must be put back afterwards because it belongs to the whole screen state.
  s.set_attr(window & 0x70);
  s.put_chars(x1 + 1, y1 + 2, HALF_UPPER, FACE_WIDTH);
  s.put_chars(x1 + FACE_WIDTH, y1, HALF_LOWER, 1);
  s.put_chars(x1 + FACE_WIDTH, y1 + 1, FULL_BLOCK, 1);
  s.set_attr(window);
}

namespace {

void show_chooser(Run& run, const std::vector<ProbedDrive>& drives) {
  Screen& s = run.screen;
  const int n = static_cast<int>(drives.size());
  // Buttons are 11 columns apart, so a full row of five needs 5 * 11 + 2 = 57; the minimum of 45
  // leaves room for the prompt when there are few drives.
  const int width = std::max(n <= BUTTONS_PER_ROW ? 11 * n + 2 : 57, 45);
  // The row count is rounded up: 7 drives give 2 rows and a height of 12.
  const int height = 4 * ((n + BUTTONS_PER_ROW - 1) / BUTTONS_PER_ROW) + 4;
  s.open_window((82 - width) / 2, (27 - height) / 2, width, height, s.colour_of(CHOOSER_INSIDE));
  s.set_cursor_shape(CURSOR_HIDDEN);
  s.draw_shadow();
  s.draw_frame(DOUBLE_FRAME, s.colour_of(CHOOSER_FRAME));
  s.draw_title(" Auswahl Festplatte ", s.colour_of(CHOOSER_TITLE));
  s.move_cursor(2, 2);
  s.write_text("Bitte Festplatte f\x81r Installation w\x84hlen:");
  for (int k = 0; k < n; ++k) {
    const ProbedDrive& d = drives[static_cast<size_t>(k)];
    const DriveSize size = drive_size(free_bytes(run.machine.dos, d.drive));
    run.levels.add(std::make_unique<DriveButton>(s, (k % BUTTONS_PER_ROW) * 11 + 2, (k / BUTTONS_PER_ROW) * 4 + 4,
                                                 d.drive, d.network, size));
  }
  run.levels.add(std::make_unique<CloseBox>(s));
  const int result = run_dialog(run.levels, s, run.input);
  s.close_window();
  // Drive 4 becomes 4 + 64 = 68, the letter D, and is stored as "D:".
  const std::string hd = result == -1 ? std::string("-") : std::string{static_cast<char>(result + 64), ':'};
  run.interp.set_string_var("HD", hd);
}

}  // namespace

void cmd_gethd(Run& run) {
  run.interp.next_token();
  const std::vector<ProbedDrive> drives = probe_drives(run.machine.dos);
  if (drives.empty()) {
    if (run.interp.gosub_if_label("ErrGetHd")) return;
    run_error(run, 0x014, "Dieses Programm ben\x94tigt eine\nFestplatte f\x81r die Installation!");
  }
  show_chooser(run, drives);
}

}  // namespace dosinst
