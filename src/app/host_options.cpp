/*
 * Turns the argument list into a HostOptions record, or stops with one error text at the first
 * argument that does not fit. parse_host_options walks the list, sends arguments without a leading
 * "--" to the installer, looks the others up in a table that tells whether a value follows, and
 * hands name and value to apply_option. That function checks the value and stores it. Drives and
 * environment settings add up, while other options overwrite what came before. A rule that spans
 * two options is checked after the loop.
 */
#include "app/host_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "dialogs/program_lookup.h"
#include "platform/video_hardware.h"

namespace dosinst {

namespace {

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Keeps empty parts: n separators give n + 1 parts, so "a,,b" gives "a", "", "b" and an empty
// string gives one empty part. parse_drive relies on this when it reads part 0 without a check.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return parts;
    start = p + 1;
  }
}

// Leaves `type` untouched when the word is unknown. The words match in lower case only, so the
// caller lowers its input first.
bool drive_type(const std::string& word, DriveType& type) {
  static const std::pair<const char*, DriveType> TYPES[] = {
      {"hd", DriveType::hard_disk}, {"floppy", DriveType::floppy}, {"net", DriveType::network}, {"cdrom", DriveType::cdrom}};
  for (const auto& [name, t] : TYPES)
    if (word == name) {
      type = t;
      return true;
    }
  return false;
}

// A letter given again forms a set of disks, for floppy and CD-ROM drives
// only. An image without a type may be a floppy (its size tells when the
// drives are set up); a folder without one is a hard disk.
bool may_hold_disks(const DriveMapping& d, bool typed) {
  if (typed) return d.type == DriveType::floppy || d.type == DriveType::cdrom;
  // With the error_code form a path that cannot be examined counts as no image instead of
  // throwing, so an untyped path that does not exist cannot join a set.
  std::error_code ec;
  return std::filesystem::is_regular_file(d.host_dir, ec);
}

// What each option does with its value; flags take none.
struct OptionSpec {
  const char* name;
  bool takes_value;
};

// Each name here needs a branch in apply_option, which returns true without storing anything for a
// name it does not test. takes_value decides whether parse_host_options consumes the next
// argument, so a wrong flag would shift the reading of the arguments that follow.
constexpr OptionSpec OPTIONS[] = {
    {"drive", true},   {"program", true}, {"headless", false}, {"keys", true},       {"screen", true},
    {"screen-attrs", false}, {"video", true}, {"cpu", true},   {"dos-version", true}, {"mouse", false},
    {"no-mouse", false}, {"env", true},   {"max-steps", true}, {"help", false},      {"version", false},
    {"dos-runner", true}, {"log", true}, {"record", true}, {"check", false}, {"screen-html", true},
    {"journal", true}, {"undo", true}, {"force", false}, {"dry-run", false},
    {"allow-host-programs", false}, {"dos-timeout", true},
    {"scramble-key", true}, {"trace", true},
};

const OptionSpec* find_option(const std::string& name) {
  for (const auto& o : OPTIONS)
    if (name == o.name) return &o;
  return nullptr;
}

// "dosbox", "none", or a host command split at blanks.
bool parse_dos_runner(const std::string& value, ExecSettings& exec, std::string& error) {
  exec.dos_runner_given = true;
  // A repeated option replaces the earlier one, so words left from a command must not survive a
  // later "dosbox" or "none".
  exec.runner_command.clear();
  if (value == "dosbox") {
    exec.dos_runner = DosRunnerKind::dosbox;
  } else if (value == "none") {
    exec.dos_runner = DosRunnerKind::none;
  } else {
    exec.runner_command = split_arguments(value);
    if (exec.runner_command.empty()) {
      error = "--dos-runner needs dosbox, none or a command";
      return false;
    }
    exec.dos_runner = DosRunnerKind::command;
  }
  return true;
}

bool apply_option(const std::string& name, const std::string& value, HostOptions& o, std::string& error) {
  if (name == "drive") {
    DriveMapping d;
    bool typed = false;
    if (!parse_drive(value, d, error, &typed)) return false;
    // Both mappings of a letter must be able to hold disks: "A=/d1,floppy" and "A=/d2,floppy"
    // pass, while two folders without a type on C are refused. A floppy paired with a CD-ROM still
    // passes here; check_disk_sets refuses it once image types are known.
    for (size_t i = 0; i < o.drives.size(); ++i)
      if (o.drives[i].letter == d.letter && !(may_hold_disks(o.drives[i], o.drive_typed[i]) && may_hold_disks(d, typed))) {
        error = std::string("--drive: drive ") + d.letter +
                ": is given twice (only floppy and CD-ROM drives take a set of disks)";
        return false;
      }
    o.drives.push_back(d);
    o.drive_typed.push_back(typed);
  } else if (name == "program") {
    if (value.empty()) { error = "--program needs a file name"; return false; }
    o.program = value;
  } else if (name == "headless") {
    o.headless = true;
  } else if (name == "keys") {
    if (value.empty()) { error = "--keys needs a file name or -"; return false; }
    o.keys_file = value;
  } else if (name == "screen") {
    if (value.empty()) { error = "--screen needs a file name"; return false; }
    o.screen_file = value;
  } else if (name == "screen-attrs") {
    o.screen_attrs = true;
  } else if (name == "video") {
    // Parsed only to check the names; the list is dropped and the text itself is kept.
    std::vector<Adapter> adapters;
    if (auto bad = VideoHardware::parse(value, adapters)) { error = "--video: " + *bad; return false; }
    o.video = value;
  } else if (name == "cpu") {
    auto kind = parse_cpu_kind(value);
    if (!kind) {
      error = "--cpu: unknown processor '" + value + "' (8088 8086 v20 v30 80188 80186 286 386 486 modern)";
      return false;
    }
    o.cpu = *kind;
  } else if (name == "dos-version") {
    if (!parse_dos_version(value, o.dos_major, o.dos_minor)) {
      error = "--dos-version: '" + value + "' is no version X.YY (for example 6.22)";
      return false;
    }
  } else if (name == "mouse" || name == "no-mouse") {
    o.mouse = name == "mouse";
  } else if (name == "env") {
    // Splits at the first equals sign, so "A=B=C" sets A to "B=C" and "A=" sets an empty value;
    // "=B" has no name and is refused.
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) { error = "--env needs NAME=VALUE, got '" + value + "'"; return false; }
    o.env.emplace_back(value.substr(0, eq), value.substr(eq + 1));
  } else if (name == "max-steps") {
    // from_chars reports a value beyond 64 bits, so 18446744073709551616 is refused rather than
    // wrapped. Zero is refused because the field uses 0 for no limit.
    uint64_t n = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (!all_digits(value) || ec != std::errc() || p != value.data() + value.size() || n == 0) {
      error = "--max-steps needs a positive number, got '" + value + "'";
      return false;
    }
    o.max_steps = n;
  } else if (name == "dos-runner") {
    if (!parse_dos_runner(value, o.exec, error)) return false;
  } else if (name == "allow-host-programs") {
    o.exec.allow_host_programs = true;
  } else if (name == "dos-timeout") {
    uint32_t seconds = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (!all_digits(value) || ec != std::errc() || p != value.data() + value.size()) {
      error = "--dos-timeout needs a number of seconds (0: no limit), got '" + value + "'";
      return false;
    }
    o.exec.dos_timeout_seconds = seconds;
  } else if (name == "trace") {
    if (value.empty()) { error = "--trace needs a file name"; return false; }
    o.trace_file = value;
  } else if (name == "check") {
    o.check = true;
  } else if (name == "record") {
    if (value.empty()) { error = "--record needs a file name"; return false; }
    o.record_file = value;
  } else if (name == "journal" || name == "undo") {
    if (value.empty()) { error = "--" + name + " needs a folder"; return false; }
    (name == "journal" ? o.journal : o.undo) = value;
  } else if (name == "force") {
    o.force = true;
  } else if (name == "dry-run") {
    o.dry_run = true;
  } else if (name == "screen-html") {
    if (value.empty()) { error = "--screen-html needs a file name"; return false; }
    o.screen_html = value;
  } else if (name == "log") {
    if (value.empty()) { error = "--log needs a file name"; return false; }
    o.log_file = value;
  } else if (name == "scramble-key") {
    scramble::KeyPair pair;
    if (!scramble::parse_pair(value, pair, error)) {
      error = "--scramble-key: " + error;
      return false;
    }
    o.scramble_key = pair;
  } else if (name == "help") {
    o.help = true;
  } else if (name == "version") {
    o.version = true;
  }
  return true;
}

}  // namespace

// The minor part must have exactly two digits: "6.22" gives 6 and 22, "5.00" gives 5 and 0, and
// "6.2" is refused. The major part runs from 1 to 99. The outputs are written only on success.
bool parse_dos_version(const std::string& value, uint8_t& major, uint8_t& minor) {
  const size_t dot = value.find('.');
  if (dot == std::string::npos) return false;
  const std::string a = value.substr(0, dot), b = value.substr(dot + 1);
  if (!all_digits(a) || a.size() > 2 || !all_digits(b) || b.size() != 2) return false;
  const int ma = std::stoi(a);
  if (ma < 1) return false;
  major = static_cast<uint8_t>(ma);
  minor = static_cast<uint8_t>(std::stoi(b));
  return true;
}

bool parse_drive(const std::string& value, DriveMapping& out, std::string& error, bool* typed_out) {
  const std::string where = "--drive '" + value + "': ";
  if (value.size() < 2 || value[1] != '=' || !std::isalpha(static_cast<unsigned char>(value[0]))) {
    error = where + "expected X=DIR with a drive letter A-Z";
    return false;
  }
  out = DriveMapping{};
  out.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  // The text after "X=" is cut at each comma, so the first part is the folder or image and a comma
  // cannot be part of its name. For "a=/d1,floppy,ro" the letter becomes A, the path /d1, and two
  // settings remain.
  auto parts = split(value.substr(2), ',');
  out.host_dir = parts[0];
  bool typed = false;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    DriveType t;
    if (drive_type(lower(p), t)) {
      if (typed) { error = where + "more than one drive type"; return false; }
      out.type = t;
      typed = true;
    } else if (lower(p) == "ro") {
      out.read_only = true;
    } else if (lower(p.substr(0, 6)) == "label=") {
      out.label = p.substr(6);
      if (out.label.empty() || out.label.size() > 11) {
        error = where + "a volume label has 1 to 11 characters";
        return false;
      }
    } else {
      error = where + "unknown drive setting '" + p + "' (hd, floppy, net, cdrom, label=NAME, ro)";
      return false;
    }
  }
  // Tested after the loop because the type comes after the path: "A=,floppy" is valid while
  // "D=,cdrom" is not.
  if (out.host_dir.empty() && out.type != DriveType::floppy) {
    error = where + "only a floppy drive may have no folder (an empty drive)";
    return false;
  }
  if (typed_out != nullptr) *typed_out = typed;
  return true;
}

bool parse_host_options(const std::vector<std::string>& argv, HostOptions& out, std::string& error) {
  out = HostOptions{};
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      out.installer_args.push_back(arg);
      continue;
    }
    const size_t eq = arg.find('=');
    // For "--env=A=B" the first equals sign is at 5, so the name is the 3 characters from 2,
    // "env", and the value is "A=B".
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const OptionSpec* option = find_option(name);
    if (!option) {
      error = "unknown host option '" + arg + "' (see --help)";
      return false;
    }
    std::string value;
    if (eq != std::string::npos) {
      if (!option->takes_value) { error = "--" + name + " takes no value"; return false; }
      value = arg.substr(eq + 1);
    } else if (option->takes_value) {
      if (i + 1 >= argv.size()) { error = "--" + name + " needs a value"; return false; }
      // Takes the next argument whatever it looks like, even one starting with "--", and moves i
      // past it so that it is not read again.
      value = argv[++i];
    }
    if (!apply_option(name, value, out, error)) return false;
  }
  // A runner command is a host program like any other.
  if (out.exec.dos_runner == DosRunnerKind::command && !out.exec.allow_host_programs) {
    // Word 0 exists because parse_dos_runner selects the command kind only for a non-empty list.
    // Testing after the loop lets --allow-host-programs stand before or after --dos-runner.
    error = "--dos-runner " + out.exec.runner_command[0] +
            " runs a host program, which needs --allow-host-programs (or use --dos-runner dosbox)";
    return false;
  }
  return true;
}

}  // namespace dosinst
