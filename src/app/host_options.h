// The host options of the command line ("--name value" or "--name=value")
// and the installer's own arguments (everything not starting with "--").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/exec_settings.h"
#include "platform/cpu_model.h"
#include "platform/dos.h"
#include "startup/scramble_key.h"

namespace dosinst {

struct HostOptions {
  std::vector<DriveMapping> drives;      // --drive, in the order given
  std::vector<bool> drive_typed;         // for each: its type was named
  std::optional<std::string> program;    // --program: host path of the program file
  bool headless = false;
  std::optional<std::string> keys_file;  // --keys; "-" is standard input
  std::optional<std::string> screen_file;
  std::optional<std::string> record_file;  // --record: key script of what is typed in the terminal
  bool screen_attrs = false;
  std::optional<std::string> video;      // --video, checked adapter names
  CpuKind cpu = CpuKind::modern;
  uint8_t dos_major = 6, dos_minor = 22;
  std::optional<bool> mouse;             // --mouse / --no-mouse, the last wins
  std::vector<std::pair<std::string, std::string>> env;  // --env, in order
  uint64_t max_steps = 0;                // 0: no limit
  ExecSettings exec;                     // --allow-host-programs, --dos-runner, --dos-timeout
  std::optional<std::string> log_file;   // --log: the change log
  std::optional<std::string> trace_file;  // --trace: one line per command executed
  std::optional<std::string> screen_html;  // --screen-html: the snapshots as an HTML page
  bool check = false;                    // --check: check the script, run nothing
  std::optional<std::string> journal;    // --journal DIR: what the run changes, for --undo
  std::optional<std::string> undo;       // --undo DIR: reverse the run of that journal
  bool force = false;                    // --force: undo files changed since the run too
  bool dry_run = false;                  // --dry-run: print what undo would do
  std::optional<scramble::KeyPair> scramble_key;  // --scramble-key M,A
  bool help = false;
  bool version = false;
  std::vector<std::string> installer_args;
};

// Parses argv (without the program name). On a bad or incomplete option
// returns false with a message for standard error.
bool parse_host_options(const std::vector<std::string>& argv, HostOptions& out, std::string& error);

// One --drive value: "X=DIR[,hd|floppy|net|cdrom][,label=NAME][,ro]"
// (DIR may be a disk image). Only the syntax is checked here; the folder
// or image is checked when the drives are set up. `typed`: a type was named.
bool parse_drive(const std::string& value, DriveMapping& out, std::string& error, bool* typed = nullptr);

// "X.YY" as a DOS version.
bool parse_dos_version(const std::string& value, uint8_t& major, uint8_t& minor);

}  // namespace dosinst
