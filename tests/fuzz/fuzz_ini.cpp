// Random INI file contents and a random series of iniread / iniwrite /
// inichange operations, some with a failing disk: no crash, no sanitizer
// report, a read never changes the file, a failed write leaves it byte for
// byte as it was, and a write keeps every line except the one key line it
// replaces (and what lies behind a Ctrl-Z) where it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/files_state.h"
#include "files/ini_file.h"
#include "fuzz_sandbox.h"
#include "interpreter/interpreter.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

using namespace dosinst;
using fuzz::require;
using fuzz::sandbox;

// The text a text-mode reader sees (up to the first Ctrl-Z), as lines
// without their line ends, and the raw rest from the Ctrl-Z on.
struct IniText {
  std::vector<std::string> lines;
  std::string rest;
  size_t longest = 0;
};

IniText split(const std::string& bytes) {
  IniText t;
  const size_t eof = bytes.find('\x1A');
  const std::string text = bytes.substr(0, eof);
  if (eof != std::string::npos) t.rest = bytes.substr(eof);
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      t.longest = std::max(t.longest, line.size());
      t.lines.push_back(line);
      line.clear();
    } else {
      line.push_back(text[i]);
    }
  }
  if (!line.empty()) {
    t.longest = std::max(t.longest, line.size());
    t.lines.push_back(line);
  }
  return t;
}

bool starts_nocase(const std::string& line, const std::string& prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool is_subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole, size_t skip) {
  size_t j = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    if (i == skip) continue;
    while (j < whole.size() && whole[j] != part[i]) ++j;
    if (j == whole.size()) return false;
    ++j;
  }
  return true;
}

// Old lines appear in the new text in order, except at most one, which is
// a line of the written key.
void check_kept_lines(const IniText& before, const IniText& after, const std::string& key_text) {
  if (is_subsequence(before.lines, after.lines, before.lines.size())) return;
  for (size_t i = 0; i < before.lines.size(); ++i) {
    if (starts_nocase(before.lines[i], key_text) && is_subsequence(before.lines, after.lines, i)) return;
  }
  require(false, "a line other than the replaced key line was lost or moved");
}

std::string key_text_of(const std::string& key, std::optional<int32_t> index) {
  return index ? key + "(" + std::to_string(*index) + ")=" : key + "=";
}

bool clean(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Names found in the file, so that operations often meet existing
// sections and keys.
std::vector<std::string> names_in(const std::string& bytes) {
  std::vector<std::string> names;
  for (const std::string& line : split(bytes).lines) {
    if (!line.empty() && line[0] == '[') {
      names.push_back(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1));
    } else if (const size_t eq = line.find_first_of("=("); eq != std::string::npos) {
      names.push_back(line.substr(0, eq));
    }
    if (names.size() > 64) break;
  }
  return names;
}

std::string pick_name(FuzzedDataProvider& in, const std::vector<std::string>& names) {
  if (!names.empty() && in.ConsumeBool()) return names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
  static const char* const common[] = {"Sound", "Port", "sound", "port", "Disk", "a", "", "[x]", "k#"};
  if (in.ConsumeBool()) return common[in.ConsumeIntegralInRange<size_t>(0, std::size(common) - 1)];
  return in.ConsumeRandomLengthString(24);
}

std::string without_ctrl_z(std::string s) {
  std::erase(s, '\x1A');
  return s;
}

struct Operation {
  std::string file, section, key, value;
  std::optional<int32_t> index;
};

Operation read_operation(FuzzedDataProvider& in, const std::vector<std::string>& names) {
  Operation op;
  op.file = in.ConsumeIntegralInRange(0, 7) == 0 ? "C:\\U" : "C:\\T";
  op.section = without_ctrl_z(pick_name(in, names));
  op.key = without_ctrl_z(pick_name(in, names));
  if (in.ConsumeIntegralInRange(0, 3) == 0) op.index = in.ConsumeIntegralInRange<int32_t>(-2, 12);
  op.value = without_ctrl_z(in.ConsumeRandomLengthString(200));
  return op;
}

std::string ini_name(const Operation& op) { return op.file == "C:\\U" ? "U.INI" : "T.INI"; }

void check_write(Dos& dos, HeldIniFile& held, const Operation& op, const std::string& before, bool ok) {
  const fuzz::Sandbox& box = sandbox();
  const std::string after = box.get(ini_name(op));
  require(!box.has_leftovers(), "a temporary file was left behind");
  if (!ok) {
    require(after == before, "a failed write changed the INI file");
    return;
  }
  const IniText b = split(before), a = split(after);
  require(after.size() >= b.rest.size() && after.compare(after.size() - b.rest.size(), b.rest.size(), b.rest) == 0,
          "the bytes behind the Ctrl-Z were not kept at the end");
  check_kept_lines(b, a, key_text_of(op.key, op.index));
  const std::string written = op.value.substr(0, MAX_STRING);
  if (clean(op.section) && clean(op.key) && clean(written) && a.longest < INI_LINE) {
    require(ini_read(dos, held, op.file, op.section, op.key, op.index) == written,
            "a key written is not read back");
  }
}

void one_operation(FuzzedDataProvider& in, Dos& dos, HeldIniFile& held) {
  TempNames names;
  const fuzz::Sandbox& box = sandbox();
  const int kind = in.ConsumeIntegralInRange(0, 5);
  const Operation op = read_operation(in, names_in(box.get("T.INI")));
  const bool existed = box.exists(ini_name(op));
  const std::string before = box.get(ini_name(op));
  switch (kind) {
    case 0:
    case 1: {
      ini_read(dos, held, op.file, op.section, op.key, op.index);
      require(box.get(ini_name(op)) == before, "a read changed the INI file");
      require(existed || box.exists(ini_name(op)), "a read did not create the missing file");
      break;
    }
    case 2: {
      // inichange: writes only when the key has no value yet.
      const std::string current = ini_read(dos, held, op.file, op.section, op.key, op.index);
      if (!current.empty()) break;
      const std::string now = box.get(ini_name(op));
      check_write(dos, held, op, now, ini_write(dos, names, held, op.file, op.section, op.key, op.index, op.value));
      break;
    }
    case 3: {
      check_write(dos, held, op, before, ini_write(dos, names, held, op.file, op.section, op.key, op.index, op.value));
      break;
    }
    default: {
      // The same write on a failing disk: a full disk on the new file, a
      // refused create or replace, or a read error on the old file.
      static const DosOp ops[] = {DosOp::write, DosOp::create, DosOp::replace, DosOp::read, DosOp::close};
      DosFault f;
      f.op = ops[in.ConsumeIntegralInRange<size_t>(0, std::size(ops) - 1)];
      f.path_contains = f.op == DosOp::read ? ini_name(op) : "";
      f.error = f.op == DosOp::write ? doserr::DISK_FULL : doserr::ACCESS_DENIED;
      f.skip = in.ConsumeIntegralInRange(0, 3);
      dos.inject_fault(f);
      const bool ok = ini_write(dos, names, held, op.file, op.section, op.key, op.index, op.value);
      dos.clear_faults();
      // Opening the old file may have created it (empty) before the fault.
      check_write(dos, held, op, existed ? before : std::string(), ok);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const fuzz::Sandbox& box = sandbox();
  box.clear();
  if (in.ConsumeBool()) box.put("T.INI", in.ConsumeRandomLengthString(4096));
  Machine machine(box.config());
  HeldIniFile held;
  for (int n = 0; n < 12 && in.remaining_bytes() > 0; ++n) one_operation(in, machine.dos, held);
  ini_release(held);
  return 0;
}
