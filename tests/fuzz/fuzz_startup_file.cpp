// Random start-up file contents and a random series of the start-up file
// edits (values, program lines, the PATH) with loads and saves, some on a
// failing disk: no crash, no sanitizer report, an edit keeps every line
// but the one it replaces, a read changes nothing, a save puts exactly the
// buffer on the disk, and a failed save leaves the old file as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/edit_buffer.h"
#include "files/files_state.h"
#include "files/startup_files.h"
#include "fuzz_sandbox.h"
#include "interpreter/interpreter.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

using namespace dosinst;
using fuzz::require;
using fuzz::sandbox;

// CR and LF each end a line on their own, so a CRLF pair is two ends with nothing between them,
// and `lines_of` skips that empty piece.
bool line_end(char c) { return c == '\r' || c == '\n'; }

// The non-empty lines of the buffer, as the edit commands see them.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  // Each pass skips a whole run of line ends and then takes the text up to the next one, so
  // "a\r\n\r\nb" gives "a" and "b".
  while (i < bytes.size()) {
    while (i < bytes.size() && line_end(bytes[i])) ++i;
    const size_t start = i;
    while (i < bytes.size() && !line_end(bytes[i])) ++i;
    // After closing line ends nothing is left to take; without this test the list would get an
    // empty last line.
    if (i > start) lines.emplace_back(bytes, start, i - start);
  }
  return lines;
}

// Tells whether the lines of `part`, leaving out the one at index `skip`, occur in `whole` in the
// same order; an index of `part.size()` leaves out none. Taking the earliest match each time is
// enough. With {a, b, c} against {a, x, c}, skip 1 passes and skip 3 fails at b.
bool is_subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole, size_t skip) {
  size_t j = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    if (i == skip) continue;
    while (j < whole.size() && whole[j] != part[i]) ++j;
    if (j == whole.size()) return false;
    // Steps past the matched line, so that two equal lines in `part` need two in `whole`.
    ++j;
  }
  return true;
}

// Every old line is still there in order, except at most one line that
// `replaceable` accepts; at most one line more than `added` came in.
template <typename Match>
void check_edit(const std::string& before, const std::string& after, size_t added, Match replaceable) {
  const std::vector<std::string> b = lines_of(before), a = lines_of(after);
  // Only an upper bound; lost lines are caught by the checks below.
  require(a.size() <= b.size() + added, "an edit added more lines than it wrote");
  // Leaving out no line covers an edit that only inserted text or changed nothing.
  if (is_subsequence(b, a, b.size())) return;
  // Several lines may match the edited name, and the check does not assume which of them was
  // replaced, so it tries each.
  for (size_t i = 0; i < b.size(); ++i)
    if (replaceable(b[i]) && is_subsequence(b, a, i)) return;
  require(false, "an edit lost or moved a line it did not mean to change");
}

// An upper bound for the lines a text can add, not an exact count: "a\r\nb" gives 3 although
// `lines_of` sees 2 lines in it.
size_t lines_in(const std::string& text) {
  size_t n = 1;
  for (char c : text)
    if (line_end(c)) ++n;
  return n;
}

// Takes the text of each line before the first "=" or blank as a name, so that edits often meet
// existing lines. "SET PATH=C:\\DOS" gives "SET", and a line with neither character is taken
// whole.
std::vector<std::string> names_in(const std::string& bytes) {
  std::vector<std::string> names;
  for (const std::string& line : lines_of(bytes)) {
    names.push_back(line.substr(0, line.find_first_of("= ")));
    // The test comes after the push, so the list ends at 65 names.
    if (names.size() > 64) break;
  }
  return names;
}

// `max` limits only the random strings. A name from the buffer can be as long as its line, which
// is why callers pass the result through `cut`.
std::string pick(FuzzedDataProvider& in, const std::vector<std::string>& names, size_t max) {
  // The empty test has to come first, or `names.size() - 1` would wrap around.
  if (!names.empty() && in.ConsumeBool()) return names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
  static const char* const common[] = {"FILES", "SET PATH", "set temp", "MOUSE", "PATH", "lh", "C:\\GAME",
                                       "DEVICE", "SET BLASTER", ""};
  if (in.ConsumeBool()) return common[in.ConsumeIntegralInRange<size_t>(0, std::size(common) - 1)];
  return in.ConsumeRandomLengthString(max);
}

std::string cut(std::string s, size_t max = MAX_STRING) {
  if (s.size() > max) s.resize(max);
  return s;
}

// Limits the read-back checks to plain texts: a blank, "=", ";" or line end inside a name or value
// could change how the line is parsed. The empty text does not qualify.
bool alnum(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Compares the file on the host before and after a save, which may run on a failing disk.
void check_save(Dos& dos, StartupFileBuffer& edit, FuzzedDataProvider& in) {
  TempNames names;
  const fuzz::Sandbox& box = sandbox();
  // `get` returns an empty string for a missing file as well as for an empty one, so existence is
  // recorded separately.
  const bool existed = box.exists("A.BAT");
  const std::string before = box.get("A.BAT");
  const bool faulty = in.ConsumeBool();
  if (faulty) {
    static const DosOp ops[] = {DosOp::write, DosOp::create, DosOp::replace, DosOp::close};
    DosFault f;
    f.op = ops[in.ConsumeIntegralInRange<size_t>(0, std::size(ops) - 1)];
    f.error = f.op == DosOp::write ? doserr::DISK_FULL : doserr::ACCESS_DENIED;
    // The fault may come late or not at all in a short save, so the checks below go by the result
    // of the save and not by `faulty`.
    f.skip = in.ConsumeIntegralInRange(0, 2);
    dos.inject_fault(f);
  }
  // Read before the call, so that the check rests on the flag as it was when the save began.
  const bool was_modified = edit.modified;
  const bool ok = save_startup_file(dos, names, edit);
  // A fault left pending would carry over into the later operations of this input.
  dos.clear_faults();
  require(!box.has_leftovers(), "a temporary file was left behind");
  const std::string after = box.get("A.BAT");
  if (!was_modified || !ok) {
    require(after == before && box.exists("A.BAT") == existed, "a save that wrote nothing changed the file");
  } else {
    require(after == edit.bytes, "the saved file is not the buffer");
  }
}

// Loads through the emulated DOS and compares with the host's bytes. For a missing file the
// expected buffer is empty.
void check_load(Dos& dos, StartupFileBuffer& edit) {
  load_startup_file(dos, edit, "C:\\A.BAT");
  // Only Ctrl-Z bytes at the very end are dropped; one in the middle of the file must stay in the
  // buffer.
  std::string expected = sandbox().get("A.BAT");
  while (!expected.empty() && expected.back() == '\x1A') expected.pop_back();
  require(edit.bytes == expected, "the buffer is not the file without its closing Ctrl-Z bytes");
  require(!edit.modified, "a load left the buffer modified");
}

void one_operation(FuzzedDataProvider& in, Dos& dos, StartupFileBuffer& edit) {
  // The checks read `edit.bytes` after calls on `buffer`, so they rely on the edits being made in
  // place.
  EditBuffer buffer(edit.bytes, edit.modified);
  const std::vector<std::string> names = names_in(edit.bytes);
  const std::string before = edit.bytes;
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: {
      const bool top = in.ConsumeBool();
      const std::string name = cut(pick(in, names, 40));
      const std::string value = cut(in.ConsumeRandomLengthString(200));
      buffer.set_value(top, name, value);
      // The random name and value may hold line ends of their own, so one edit can write several
      // lines.
      check_edit(before, edit.bytes, lines_in(name + value),
                 [&name](const std::string& l) { return value_line_matches(l, name); });
      if (alnum(name) && alnum(value)) require(buffer.get_value(name) == value, "a value set is not read back");
      break;
    }
    case 1: {
      const bool top = in.ConsumeBool();
      const std::string name = cut(pick(in, names, 40));
      const std::string part1 = cut(pick(in, names, 300), 255);
      const std::string part2 = cut(in.ConsumeRandomLengthString(200));
      buffer.set_program(top, name, part1, part2);
      check_edit(before, edit.bytes, lines_in(part1 + part2),
                 [&name](const std::string& l) { return program_line_matches(l, name); });
      break;
    }
    case 2: {
      const std::string dir = cut(pick(in, names, 80));
      buffer.add_path(dir);
      // The predicate accepts no line: adding a directory must keep every old line, an existing
      // PATH line included.
      check_edit(before, edit.bytes, lines_in(dir), [](const std::string&) { return false; });
      // A second time the directory is on the PATH and nothing changes.
      if (alnum(dir)) {
        const std::string once = edit.bytes;
        buffer.add_path(dir);
        require(edit.bytes == once, "a directory already on the PATH was added again");
      }
      break;
    }
    case 3: {
      const std::string name = cut(pick(in, names, 40));
      // The results are not checked here; the calls are made to show that reading leaves the
      // buffer alone.
      buffer.get_value(name);
      const ProgramParts parts = buffer.get_program(name);
      require(edit.bytes == before, "a read changed the buffer");
      (void)parts;
      break;
    }
    // Two of the eight values lead to a save.
    case 4:
    case 5: check_save(dos, edit, in); break;
    case 6: check_load(dos, edit); break;
    default: {
      // Another file's contents replace A.BAT on the disk.
      sandbox().put("A.BAT", in.ConsumeRandomLengthString(2048));
      check_load(dos, edit);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const fuzz::Sandbox& box = sandbox();
  // The sandbox outlives a single input. A file left by an earlier one would make the outcome
  // depend on the order of the inputs.
  box.clear();
  // Without this put, the first load meets a missing file.
  if (in.ConsumeBool()) box.put("A.BAT", in.ConsumeRandomLengthString(20000));
  Machine machine(box.config());
  StartupFileBuffer edit;
  check_load(machine.dos, edit);
  // Stops when the input is used up, as the provider would then go on returning the same default
  // choices.
  for (int n = 0; n < 16 && in.remaining_bytes() > 0; ++n) one_operation(in, machine.dos, edit);
  return 0;
}
