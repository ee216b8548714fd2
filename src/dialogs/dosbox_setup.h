// What DOSBox is given for one run of a DOS program: the configuration
// file with its autoexec (mounts, containment, DOS version, current
// directories, the helper's call), the helper's request (with the
// program's whole DOS environment, which DOSBox's own small environment
// could not hold), and the reading of the helper's result. Pure
// functions, so each part is tested without DOSBox.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/dos_screen.h"
#include "platform/dos.h"
#include "platform/video_hardware.h"

namespace dosinst {

// One drive as DOSBox mounts it.
struct DosBoxDrive {
  char letter = 'C';
  std::string folder;        // host folder DOSBox mounts (a plain path, no blanks or quotes)
  DriveType type = DriveType::hard_disk;
  bool read_only = false;    // mounted as a CD-ROM, which DOSBox keeps read-only
  std::string label;
  std::string current_dir;   // DOS directory without drive and leading backslash, "" for the root
};

struct DosBoxSetup {
  std::vector<DosBoxDrive> drives;
  int current_drive = 2;  // 0 = A
  uint8_t dos_major = 6, dos_minor = 22;
  std::string machine = "vgaonly";  // DOSBox's machine= value
  char helper_letter = 'H';
  std::string helper_folder;        // holds DOSHELP.COM, its request and its result
  bool window = false;              // false: no display (DOSBox runs on SDL's dummy drivers)
};

// The letter above every mapped drive for the helper's folder; none when
// Y: or Z: (DOSBox's own drive) is taken.
std::optional<char> helper_drive_letter(const std::vector<char>& mapped_letters);

// DOSBox's machine type for the video adapter in use (the first one);
// no adapter at all leaves DOSBox's VGA.
std::string dosbox_machine(const std::vector<Adapter>& adapters);

// A text that can stand in an autoexec line as it is: DOSBox would expand
// %, redirect at < > |, and split at blanks or quotes.
bool autoexec_safe(const std::string& text);

// The whole configuration file.
std::string dosbox_configuration(const DosBoxSetup& setup);

// The helper's request: the program's DOS path, its command tail (cut at
// 126 characters as DOS does), the flags and the environment block
// (NAME=value strings, as many whole ones as 32 KB hold).
std::string helper_request(const std::string& dos_path, const std::string& arguments, bool hide_mouse,
                           const std::vector<std::pair<std::string, std::string>>& environment);

// The helper's result file.
struct HelperResult {
  enum class Status { ran, not_started, bad_request } status = Status::bad_request;
  uint8_t dos_error = 0;    // of a failed start
  uint16_t return_code = 0; // termination type << 8 | exit code
  DosScreen screen;
};
std::optional<HelperResult> parse_helper_result(const std::string& bytes);

inline constexpr const char* HELPER_NAME = "DOSHELP.COM";
inline constexpr const char* HELPER_REQUEST = "DOSHELP.IN";
inline constexpr const char* HELPER_RESULT = "DOSHELP.OUT";

}  // namespace dosinst
