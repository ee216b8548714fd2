/*
 * Follows the path of an installer's script option down the drive's host folder and explains the
 * first part that exists there but has a name DOS cannot use. The option is found first, then its
 * drive's mapping, then the path is split and checked part by part. Whenever the walk cannot show
 * that cause, the result is empty.
 */
#include "app/script_name_check.h"

#include <cctype>
#include <filesystem>

#include "platform/dos_names.h"

namespace dosinst {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> script_option(const std::vector<std::string>& args) {
  // A bare -f is passed over and the search goes on; -fA.ISS gives A.ISS.
  for (const std::string& a : args)
    if (a.size() > 2 && (a[0] == '-' || a[0] == '/') && (a[1] == 'f' || a[1] == 'F')) return a.substr(2);
  return std::nullopt;
}

const DriveMapping* mapping_of(const HostSetup& setup, char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const DriveMapping& d : setup.config.dos.drives)
    if (d.letter == letter && !d.host_dir.empty()) return &d;
  return nullptr;
}

// The parts of a DOS path below the drive's root; a relative path starts
// in the current directory when it is on the current drive.
std::vector<std::string> path_parts(const std::string& dos_path, bool on_current_drive, const std::string& current_dir) {
  std::vector<std::string> parts;
  std::string all = dos_path;
  // In directory WIN, A.ISS becomes WIN\A.ISS; on another drive it is taken from the root.
  if (!all.empty() && all[0] != '\\' && on_current_drive && !current_dir.empty()) all = current_dir + "\\" + all;
  std::string part;
  // The added backslash ends the last part, so that one is pushed too.
  for (char c : all + "\\") {
    if (c != '\\' && c != '/') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

}  // namespace

std::optional<std::string> script_name_problem(const std::vector<std::string>& installer_args, const HostSetup& setup) {
  const auto name = script_option(installer_args);
  if (!name) return std::nullopt;
  std::string path = *name;
  // Drives count from 0, so 2 gives C.
  char letter = static_cast<char>('A' + setup.current_drive);
  if (path.size() >= 2 && path[1] == ':') {
    letter = path[0];
    path = path.substr(2);
  }
  const DriveMapping* drive = mapping_of(setup, letter);
  if (drive == nullptr) return std::nullopt;
  const bool current = std::toupper(static_cast<unsigned char>(letter)) == 'A' + setup.current_drive;
  fs::path host = drive->host_dir;
  for (const std::string& part : path_parts(path, current, setup.current_dir)) {
    if (part == "." || part == "..") return std::nullopt;
    host /= part;
    std::error_code ec;
    // A part missing on the host, or one that cannot be queried, means the name's form is not the
    // cause.
    if (!fs::exists(host, ec)) return std::nullopt;
    if (!dosname::visible_name(part)) {
      return "-f" + *name + ": the host file '" + host.string() + "' exists, but '" + part +
             "' is no valid DOS 8.3 name (at most 8 characters, a dot and 3 more, of those DOS allows), so DOS "
             "cannot open it; rename it";
    }
  }
  return std::nullopt;
}

}  // namespace dosinst
