/*
 * Builds the machine configuration from the parsed options and later moves the finished machine to
 * its start directory. set_up_host copies the drive list, checks it against the host's file
 * system, which may settle a disk image's type, and then finds a DOS path for the program. Drive
 * numbers count from 0 for A. enter_start_directory needs the HostSetup that set_up_host filled.
 */
#include "app/host_setup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/fat_image.h"

extern char** environ;

namespace dosinst {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

bool same_name(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// The characters a DOS name may hold besides the dot: letters, digits, bytes from 0x80 up and the
// listed signs. Blanks are refused.
bool name_char(unsigned char c) {
  static const std::string PUNCT = "!#$%&'()-@^_`{}~";
  return std::isalnum(c) || c >= 0x80 || PUNCT.find(static_cast<char>(c)) != std::string::npos;
}

// A file is a disk image: it must be one the DOS can read. An image whose
// type is not named is a floppy when it has a floppy's size.
bool check_image(DriveMapping& d, bool typed, std::string& error) {
  std::string why;
  std::unique_ptr<FatImage> image = FatImage::open(d.host_dir, why);
  if (!image) {
    error = std::string("--drive ") + d.letter + ": '" + d.host_dir +
            "' is a file, so it is mounted as a disk image, but it is no FAT12 or FAT16 image that can be read: " +
            why;
    return false;
  }
  if (!typed) d.type = image->floppy_sized() ? DriveType::floppy : DriveType::hard_disk;
  return true;
}

// The disks of one letter are all floppies or all CD-ROMs.
bool check_disk_sets(const std::vector<DriveMapping>& drives, std::string& error) {
  // Runs after the image types are settled and compares each pair once. A letter given as floppy
  // and as CD-ROM fails, as does a letter given twice as a hard disk.
  for (size_t i = 0; i < drives.size(); ++i)
    for (size_t j = i + 1; j < drives.size(); ++j) {
      const DriveMapping &a = drives[i], &b = drives[j];
      if (a.letter != b.letter) continue;
      const bool set = a.type == b.type && (a.type == DriveType::floppy || a.type == DriveType::cdrom);
      if (!set) {
        error = std::string("--drive: drive ") + a.letter + ": is given twice, but '" +
                (a.type == DriveType::floppy || a.type == DriveType::cdrom ? b.host_dir : a.host_dir) +
                "' is no floppy or CD-ROM disk (only floppy and CD-ROM drives take a set of disks)";
        return false;
      }
    }
  return true;
}

bool check_drive_folders(std::vector<DriveMapping>& drives, const std::vector<bool>& typed, std::string& error) {
  for (size_t i = 0; i < drives.size(); ++i) {
    DriveMapping& d = drives[i];
    // parse_drive allows an empty path only for a floppy drive without a disk, so there is nothing
    // to look up.
    if (d.host_dir.empty()) continue;
    std::error_code ec;
    if (fs::is_regular_file(d.host_dir, ec)) {
      // `typed` is empty when set_up_host supplies the default drive, so the index is tested
      // first.
      if (!check_image(d, i < typed.size() && typed[i], error)) return false;
      continue;
    }
    if (!fs::is_directory(d.host_dir, ec)) {
      error = std::string("--drive ") + d.letter + ": the folder '" + d.host_dir + "' does not exist";
      return false;
    }
  }
  return check_disk_sets(drives, error);
}

// The DOS directory (without drive, "" for the root) of host folder `dir`
// below the mapped folder `root`, if every step is a valid DOS name.
bool relative_dos_dir(const fs::path& root, const fs::path& dir, std::string& out) {
  // Steps through both paths part by part, so /data/in is not taken for the start of /data/install
  // as a text comparison would. With root /data and folder /data/games/demo, the first loop uses
  // up the root and the second gives GAMES\DEMO. A part that is no 8.3 name makes the mapping
  // unusable.
  auto r = root.begin(), d = dir.begin();
  for (; r != root.end(); ++r, ++d)
    if (d == dir.end() || *r != *d) return false;
  out.clear();
  for (; d != dir.end(); ++d) {
    const std::string part = d->string();
    if (part.empty()) continue;
    if (!is_dos_name(part)) return false;
    if (!out.empty()) out += '\\';
    out += upper(part);
  }
  return true;
}

struct Placement {
  int drive = -1;
  std::string dir;
};

// The deepest mapping holding the folder.
Placement find_mapping(const std::vector<DriveMapping>& drives, const fs::path& folder) {
  Placement best;
  size_t best_depth = 0;
  for (const auto& d : drives) {
    if (d.host_dir.empty()) continue;
    std::error_code ec;
    // The canonical form matches the folder from place_program, which is canonical too, so links
    // and ".." do not hide a match.
    const fs::path root = fs::canonical(d.host_dir, ec);
    if (ec) continue;
    std::string rel;
    // Depth counts path parts: with C on /data and D on /data/games, a program in /data/games is
    // placed in the root of D. On equal depth the first mapping stays.
    const size_t depth = static_cast<size_t>(std::distance(root.begin(), root.end()));
    if (relative_dos_dir(root, folder, rel) && (best.drive < 0 || depth > best_depth)) {
      best = {d.letter - 'A', rel};
      best_depth = depth;
    }
  }
  return best;
}

int first_free_letter(const std::vector<DriveMapping>& drives) {
  for (char l = 'A'; l <= 'Z'; ++l)
    if (std::none_of(drives.begin(), drives.end(), [l](const DriveMapping& d) { return d.letter == l; }))
      return l - 'A';
  return -1;
}

// "A:\INSTALL.EXE": a DOS path on a mapped drive (an image drive too). The
// file itself is looked for once the DOS is up (dos_program_missing).
bool place_dos_program(const std::string& program, const std::vector<DriveMapping>& drives, HostSetup& out,
                       std::string& error) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(program[0])));
  if (std::none_of(drives.begin(), drives.end(), [letter](const DriveMapping& d) { return d.letter == letter; })) {
    error = "--program: drive " + std::string(1, letter) + ": of '" + program + "' is not mapped";
    return false;
  }
  std::string path = upper(program);
  std::replace(path.begin(), path.end(), '/', '\\');
  // For "A:\TOOLS\SETUP.EXE" the last backslash is at 8, so the name is SETUP.EXE and the
  // directory is the 5 characters from 3, TOOLS. For "A:\SETUP.EXE" it is at 2 and the directory
  // is the root.
  const size_t last = path.rfind('\\');
  if (!is_dos_name(path.substr(last + 1))) {
    error = "--program: '" + program + "' names no DOS file (8.3)";
    return false;
  }
  out.current_drive = letter - 'A';
  out.current_dir = last > 2 ? path.substr(3, last - 3) : "";
  out.config.dos.program_path = path;
  return true;
}

bool place_program(const std::string& program, std::vector<DriveMapping>& drives, HostSetup& out,
                   std::string& error) {
  if (is_dos_program_path(program)) return place_dos_program(program, drives, out, error);
  std::error_code ec;
  if (!fs::is_regular_file(program, ec)) {
    error = "--program: the file '" + program + "' does not exist";
    return false;
  }
  const fs::path file = fs::canonical(program, ec);
  const std::string name = file.filename().string();
  if (!is_dos_name(name)) {
    error = "--program: '" + name + "' is no DOS file name (8.3)";
    return false;
  }
  const fs::path folder = file.parent_path();
  Placement p = find_mapping(drives, folder);
  if (p.drive < 0) {
    // A folder outside every mapping becomes a floppy of its own.
    const int letter = first_free_letter(drives);
    if (letter < 0) {
      error = "--program: no free drive letter for the program's folder";
      return false;
    }
    DriveMapping floppy;
    floppy.letter = static_cast<char>('A' + letter);
    floppy.host_dir = folder.string();
    floppy.type = DriveType::floppy;
    drives.push_back(floppy);
    p = {letter, ""};
  }
  out.current_drive = p.drive;
  out.current_dir = p.dir;
  std::string path = std::string(1, static_cast<char>('A' + p.drive)) + ":\\";
  if (!p.dir.empty()) path += p.dir + "\\";
  out.config.dos.program_path = path + upper(name);
  return true;
}

}  // namespace

// Needs at least one character after "A:\"; a path with a forward slash after the colon is treated
// as a host path.
bool is_dos_program_path(const std::string& program) {
  return program.size() > 3 && std::isalpha(static_cast<unsigned char>(program[0])) && program[1] == ':' &&
         program[2] == '\\';
}

// Splits at the first dot; a second dot lands in the extension, where name_char refuses it.
// "README" passes, while "README.", ".TXT" and "A.B.C" fail.
bool is_dos_name(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  auto ok = [](const std::string& s) { return std::all_of(s.begin(), s.end(), [](unsigned char c) { return name_char(c); }); };
  return ok(base) && ok(ext);
}

Environment dos_environment(const Environment& host_env, const Environment& settings) {
  Environment env;
  std::string dospath;
  for (const auto& [k, v] : host_env) {
    // DOSPATH supplies the value of PATH and is also kept under its own name.
    if (k == "DOSPATH") dospath = v;
    if (k != "PATH") env.emplace_back(k, v);
  }
  env.emplace_back("PATH", dospath);
  // Applied last, so a setting can replace even PATH. For the setting "path=C:\DOS" the existing
  // entry keeps its name PATH and takes the new value; of repeated settings the last one stays.
  for (const auto& setting : settings) {
    const std::string& name = setting.first;
    auto it = std::find_if(env.begin(), env.end(), [&name](const auto& e) { return same_name(e.first, name); });
    if (it != env.end()) it->second = setting.second;
    else env.emplace_back(setting);
  }
  return env;
}

Environment process_environment() {
  Environment env;
  for (char** e = environ; e && *e; ++e) {
    const std::string s = *e;
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    env.emplace_back(s.substr(0, eq), s.substr(eq + 1));
  }
  return env;
}

bool set_up_host(const HostOptions& o, const std::string& working_dir, const Environment& host_env, HostSetup& out,
                 std::string& error) {
  out = HostSetup{};
  std::vector<DriveMapping> drives = o.drives;
  if (drives.empty()) drives.push_back(DriveMapping{'C', working_dir, DriveType::hard_disk, "", false});
  if (!check_drive_folders(drives, o.drive_typed, error)) return false;

  if (o.program) {
    if (!place_program(*o.program, drives, out, error)) return false;
  } else {
    // C:\INSTALL.EXE in the root of C:; the current drive is C: or, when C:
    // is not mapped, the first mapped letter.
    out.config.dos.program_path = "C:\\INSTALL.EXE";
    const bool has_c = std::any_of(drives.begin(), drives.end(), [](const DriveMapping& d) { return d.letter == 'C'; });
    // 25 is drive Z, the highest number, so the minimum over the mapped letters replaces it. With
    // drives D and B the result is 1, drive B.
    int first = 25;
    for (const auto& d : drives) first = std::min(first, d.letter - 'A');
    out.current_drive = has_c ? 2 : first;
    out.current_dir.clear();
  }
  out.config.cpu = o.cpu;
  if (o.video) out.config.video = *o.video;
  out.config.virtual_clock = o.headless;
  // Stored after place_program, which may have added a floppy to the list.
  out.config.dos.drives = drives;
  out.config.dos.version_major = o.dos_major;
  out.config.dos.version_minor = o.dos_minor;
  out.config.dos.environment = dos_environment(host_env, o.env);
  return true;
}

void enter_start_directory(Machine& m, const HostSetup& setup) {
  // A drive that cannot be selected ends the step, because the directory belongs to that drive.
  // The stored directory has no leading backslash, so one is added to start from the root.
  if (m.dos.set_current_drive(setup.current_drive) != 0) return;
  if (!setup.current_dir.empty()) m.dos.chdir("\\" + setup.current_dir);
}

}  // namespace dosinst
