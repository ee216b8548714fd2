/*
 * Evaluates built-in functions for script expressions, from text handling to questions put to DOS
 * about drives, directories and memory. Every fn_ function is entered with its keyword as the
 * current token, reads its arguments through open_call and the shared interpreter, and leaves the
 * token after the closing parenthesis current. When curdir or a disk size fails, the argument goes
 * into the variable _p1 and a script label may handle the failure; without that label run_error is
 * called.
 */
#include "interpreter/functions.h"

#include <array>
#include <cstdio>

#include "interpreter/run_error.h"
#include "platform/cp437.h"
#include "startup/run.h"
#include "startup/script_lines.h"

namespace dosinst {

namespace {

// --- argument reading: keyword, "(", arguments separated by ",", ")"

void open_call(Interpreter& in) {
  // The keyword is still the current token, so one step is needed before the parenthesis can be
  // checked; expect_char then moves on to the first argument.
  in.next_token();
  in.expect_char('(');
}

// string_argument cuts the value to 127 characters, so the functions below receive no longer
// argument.
std::string string_arg(Interpreter& in) { return in.string_argument(); }

std::string one_string_call(Run& run) {
  Interpreter& in = run.interp;
  open_call(in);
  std::string s = string_arg(in);
  in.expect_char(')');
  return s;
}

int32_t one_number_call(Run& run) {
  Interpreter& in = run.interp;
  open_call(in);
  int32_t n = in.number_expression();
  in.expect_char(')');
  return n;
}

// The arguments share one token stream, so they are read in separate statements that fix their
// order around the comma.
std::pair<std::string, std::string> two_string_call(Run& run) {
  Interpreter& in = run.interp;
  open_call(in);
  std::string s = string_arg(in);
  in.expect_char(',');
  std::string t = string_arg(in);
  in.expect_char(')');
  return {s, t};
}

// --- drives

// "C:" or "c:" names drive C (1 = A); anything else means the current
// drive (0).
int drive_of_argument(const std::string& s) {
  // For "C:" this is 'C' - 'A' + 1 = 3. The size test must come first, as a one-character string
  // has no colon to look at.
  if (s.size() >= 2 && s[1] == ':') return static_cast<uint8_t>(fold_upper(s[0]) - 'A' + 1);
  return 0;
}

// The first character as a drive letter (1 = A), whatever follows it.
int drive_of_letter(const std::string& s) {
  const char c = s.empty() ? '\0' : s[0];
  return static_cast<uint8_t>(fold_upper(c) - 'A' + 1);
}

// --- path parts: drive, directory (to its last "\" or "/"), name (at most
// 8 characters) and extension (its dot and at most 3 more)
struct Parts {
  std::string drive, dir, name, ext;
};

// Takes the parts off from the left, so " c:\dos\longfilename.html" gives "c:", "\dos\",
// "longfile" and ".htm". A path that is empty or all blanks gives four empty parts.
Parts split(const std::string& path) {
  Parts p;
  size_t i = path.find_first_not_of(' ');
  if (i == std::string::npos) return p;
  std::string_view s(path);
  s.remove_prefix(i);
  if (s.size() >= 2 && s[1] == ':') {
    p.drive = std::string(s.substr(0, 2));
    s.remove_prefix(2);
  }
  size_t slash = s.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    p.dir = std::string(s.substr(0, slash + 1));
    s.remove_prefix(slash + 1);
  }
  // The directory is already gone from s, so a dot in a directory name cannot be taken for the
  // start of the extension.
  size_t dot = s.rfind('.');
  std::string_view name = dot == std::string_view::npos ? s : s.substr(0, dot);
  p.name = std::string(name.substr(0, 8));
  if (dot != std::string_view::npos) p.ext = std::string(s.substr(dot, 4));
  return p;
}

// An empty directory becomes "\", so a name appended to it is looked up in the root.
std::string with_backslash(const std::string& dir) {
  if (!dir.empty() && dir.back() == '\\') return dir;
  return dir + "\\";
}

// --- search

// The first file matching `name` in `dir`, or in its subdirectories too.
std::string search_dir(Dos& dos, const std::string& dir, const std::string& name, bool subdirs) {
  FindData f;
  const std::string base = with_backslash(dir);
  // The directory's own files are tried before its subdirectories, so a match here wins over a
  // deeper one.
  if (dos.find_first(base + name, 0x37, f) == doserr::OK) return base + f.name;
  if (!subdirs) return {};
  FindData d;
  for (int e = dos.find_first(base + "*.*", dosattr::DIRECTORY, d); e == doserr::OK; e = dos.find_next(d)) {
    // A DOS search for directories returns ordinary files as well, hence the attribute test.
    // Entries starting with a dot are skipped because "." and ".." would make the recursion go
    // round in circles.
    if ((d.attr & dosattr::DIRECTORY) == 0 || d.name.empty() || d.name[0] == '.') continue;
    std::string found = search_dir(dos, base + d.name, name, true);
    if (!found.empty()) return found;
  }
  return {};
}

// --- disk sizes

enum class DiskSize { free, total, used };

int32_t disk_size(Run& run, DiskSize what, const char* label, const char* message) {
  std::string s = one_string_call(run);
  DiskFree f = run.machine.dos.free_space(drive_of_argument(s));
  // DOS reports an invalid drive by 0xFFFF in place of the sectors per cluster, so this test must
  // precede the arithmetic.
  if (f.sectors_per_cluster == 0xFFFF) {
    // _p1 is set before the gosub so that the script's handler can read the failing argument.
    run.interp.set_string_var("_p1", s);
    if (!run.interp.gosub_if_label(label)) run_error(run, 0x214, message, s.c_str());
    return 0;
  }
  uint32_t clusters = what == DiskSize::free ? f.free_clusters
                      : what == DiskSize::total ? f.total_clusters
                                                : static_cast<uint32_t>(f.total_clusters - f.free_clusters);
  // The product is formed in unsigned 32-bit arithmetic: 1000 clusters of 4 sectors of 512 bytes
  // give 2048000.
  return static_cast<int32_t>(clusters * f.sectors_per_cluster * f.bytes_per_sector);
}

}  // namespace

// --- string functions

std::string fn_curdir(Run& run) {
  std::string s = one_string_call(run);
  std::string dir;
  if (run.machine.dos.current_dir(drive_of_letter(s), dir) != doserr::OK) {
    run.interp.set_string_var("_p1", s);
    if (!run.interp.gosub_if_label("ErrCurDir")) run_error(run, 0x214, "RUNTIME: curdir(%s) failed", s.c_str());
    return {};
  }
  // DOS gives the directory without its leading backslash and the root as an empty string:
  // "DOS\BIN" becomes "\DOS\BIN\", the root a single "\".
  return dir.empty() ? "\\" : "\\" + dir + "\\";
}

std::string fn_curdrive(Run& run) {
  Interpreter& in = run.interp;
  open_call(in);
  in.expect_char(')');
  // DOS counts the current drive from 0 = A, unlike the 1 = A of the drive helpers above, so 2
  // gives "C:".
  return std::string(1, static_cast<char>('A' + run.machine.dos.current_drive())) + ":";
}

std::string fn_drive(Run& run) { return split(one_string_call(run)).drive; }
std::string fn_path(Run& run) { return split(one_string_call(run)).dir; }
std::string fn_name(Run& run) { return split(one_string_call(run)).name; }
std::string fn_ext(Run& run) { return split(one_string_call(run)).ext; }

std::string fn_getenv(Run& run) {
  std::string name = one_string_call(run);
  // DOS keeps environment names in capitals, so the script may write the name in either case.
  for (char& c : name) c = fold_upper(c);
  std::optional<std::string> v = run.machine.dos.getenv(name);
  if (!v) return {};
  return v->substr(0, MAX_STRING);
}

std::string fn_label(Run& run) {
  std::string s = one_string_call(run);
  FindData f;
  const char letter = s.empty() ? '\0' : s[0];
  // Just the first character of the argument is used, so "C:" and "C" both search "C:\*.*". A
  // failed search gives an empty string and calls no error label.
  if (run.machine.dos.find_first(std::string(1, letter) + ":\\*.*", dosattr::VOLUME, f) != doserr::OK) return {};
  return f.name;
}

std::string fn_lower(Run& run) {
  std::string s = one_string_call(run);
  // The cast to uint8_t keeps characters above 127 from becoming negative where char is signed.
  for (char& c : s) c = static_cast<char>(cp437_lower(static_cast<uint8_t>(c)));
  return s;
}

std::string fn_upper(Run& run) {
  std::string s = one_string_call(run);
  for (char& c : s) c = static_cast<char>(cp437_upper(static_cast<uint8_t>(c)));
  return s;
}

std::string fn_scopy(Run& run) {
  Interpreter& in = run.interp;
  open_call(in);
  std::string s = string_arg(in);
  in.expect_char(',');
  // The script counts positions from 1. 64-bit values keep this subtraction and the later sums
  // from overflowing at the limits of int32_t.
  int64_t p = static_cast<int64_t>(in.number_expression()) - 1;
  in.expect_char(',');
  int64_t b = in.number_expression();
  in.expect_char(')');
  // A start before the string uses up part of the length: for "hello", -1, 4, p is -2 and b
  // becomes 2, giving "he".
  if (p < 0) {
    b += p;
    p = 0;
  }
  const int64_t len = static_cast<int64_t>(s.size());
  if (p >= len || b <= 0) return {};
  // A length past the end is clipped: "hello", 4, 9 has p = 3 and b = 5 - 3 = 2, giving "lo".
  if (p + b > len) b = len - p;
  return s.substr(static_cast<size_t>(p), static_cast<size_t>(b));
}

// Tries the directories of a ";" list in order and returns the first match, or an empty string
// after the last entry.
std::string fn_search(Run& run) {
  auto [list, name] = two_string_call(run);
  size_t start = 0;
  for (;;) {
    size_t end = list.find(';', start);
    std::string dir = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An entry ending in "/S" or "/s" asks for its subdirectories too; the suffix is removed
    // before the search, as it is no part of the path.
    bool subdirs = dir.size() >= 2 && dir[dir.size() - 2] == '/' && (dir.back() == 'S' || dir.back() == 's');
    if (subdirs) dir.resize(dir.size() - 2);
    std::string found = search_dir(run.machine.dos, dir, name, subdirs);
    if (!found.empty()) return found.substr(0, MAX_STRING);
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

std::string fn_str(Run& run) {
  char buffer[16];
  // The longest result, "-2147483648", takes 12 bytes with its terminating zero and fits the
  // buffer.
  std::snprintf(buffer, sizeof buffer, "%li", static_cast<long>(one_number_call(run)));
  return buffer;
}

// --- numeric functions

int32_t fn_abs(Run& run) {
  int32_t n = one_number_call(run);
  // Negating in unsigned arithmetic avoids signed overflow; the lowest int32_t value comes back
  // unchanged.
  return n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n;
}

int32_t fn_len(Run& run) { return static_cast<int32_t>(one_string_call(run).size()); }

int32_t fn_pos(Run& run) {
  auto [s, t] = two_string_call(run);
  size_t at = s.find(t);
  // Positions count from 1, leaving 0 for "not found": "lo" in "hello" gives 4, and an empty
  // second string gives 1.
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

int32_t fn_strcmp(Run& run) {
  auto [s, t] = two_string_call(run);
  int c = s.compare(t);  // std::string compares chars as unsigned bytes
  // compare promises just the sign of its result, so it is reduced to -1, 0 or 1 for the script.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t fn_sign(Run& run) {
  int32_t n = one_number_call(run);
  return n < 0 ? -1 : n > 0 ? 1 : 0;
}

int32_t fn_diskfree(Run& run) {
  return disk_size(run, DiskSize::free, "ErrDiskFree", "RUNTIME: diskfree(%s) failed");
}
int32_t fn_disktotal(Run& run) {
  return disk_size(run, DiskSize::total, "ErrDiskTotal", "RUNTIME: disktotal(%s) failed");
}
int32_t fn_diskused(Run& run) {
  return disk_size(run, DiskSize::used, "ErrDiskUsed", "RUNTIME: diskused(%s) failed");
}

// The largest run of consecutive blocks that are free or the program's own.
int32_t fn_memfree(Run& run) {
  Interpreter& in = run.interp;
  open_call(in);
  in.expect_char(')');
  const Memory& mem = run.machine.memory;
  uint16_t es = 0, bx = 0;
  run.machine.dos.list_of_lists(es, bx);
  // The word just before the DOS list of lists holds the segment of the first memory control
  // block.
  uint32_t segment = mem.read16(es, static_cast<uint16_t>(bx - 2));
  const uint16_t psp = run.machine.dos.psp_segment();
  int32_t sum = 0, largest = 0;
  for (;;) {
    const char type = static_cast<char>(mem.read8(static_cast<uint16_t>(segment), 0));
    if (type != 'M' && type != 'Z') run_error(run, 0x214, "RUNTIME: error in mcb chain");
    const uint16_t owner = mem.read16(static_cast<uint16_t>(segment), 1);
    const uint16_t size = mem.read16(static_cast<uint16_t>(segment), 3);
    // Sizes are in paragraphs of 16 bytes. A block with another owner ends the run: free blocks of
    // 100 and 50 paragraphs in a row count 2400 bytes, then the sum restarts at 0.
    if (owner == 0 || owner == psp) sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + size * 16u);
    else sum = 0;
    if (sum > largest) largest = sum;
    if (type == 'Z') return largest;
    // The extra 1 is the control block's own paragraph. segment is 32 bits wide so that a sum past
    // 0xFFFF shows up instead of wrapping.
    segment += static_cast<uint32_t>(size) + 1;
    // A chain that runs past the end of memory is as broken as a bad type.
    if (segment > 0xFFFF) run_error(run, 0x214, "RUNTIME: error in mcb chain");
  }
}

int32_t fn_fddtest(Run& run) {
  std::string s = one_string_call(run);
  Dos& dos = run.machine.dos;
  int drive = drive_of_argument(s);
  // The flag is cleared first because the result of free_space is ignored; a failure is recognised
  // by the flag alone.
  run.critical_error = 0;
  dos.free_space(drive);
  if (run.critical_error != 0) return 0;
  // free_space takes 0 for the current drive and 1 for A, while the sector calls count from 0 = A.
  const int sector_drive = (drive == 0 ? dos.current_drive() : drive - 1);
  std::array<uint8_t, 512> sector{};
  if (dos.read_sector(sector_drive, 1, sector.data()) != doserr::OK) return 0;
  // Writes back the bytes just read, so a successful test leaves the sector's contents as they
  // were. The result is 2 for a writable disk, 1 for one that can just be read, and 0 if reading
  // failed.
  return dos.write_sector(sector_drive, 1, sector.data()) == doserr::OK ? 2 : 1;
}

}  // namespace dosinst
