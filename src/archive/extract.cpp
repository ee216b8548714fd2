#include "archive/extract.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/dos_streams.h"
#include "archive/member_data.h"
#include "archive/member_header.h"
#include "files/progress_window.h"
#include "files/replacement.h"
#include "interpreter/run_error.h"
#include "platform/dos.h"
#include "startup/linked_file.h"
#include "startup/run.h"
#include "startup/run_signals.h"

namespace dosinst {

namespace {

constexpr size_t NAME_SLOT = 127;   // characters kept of each name
constexpr size_t MAX_OUTPUT_PATH = 99;
constexpr uint16_t FAIL = 10;
constexpr uint16_t FAIL_HARD = 20;

struct ExtractRequest {
  std::string archive;                // as written in the script
  std::string target;
  std::vector<std::string> patterns;  // upper case
  size_t member_limit = 0;            // 0: no limit
};

ExtractRequest read_arguments(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  std::vector<std::string> names;
  while (in.starts_string()) {
    std::string s = in.string_expression();
    if (s.size() > NAME_SLOT) s.resize(NAME_SLOT);
    names.push_back(std::move(s));
  }
  if (names.size() < 2) run_error(run, FAIL | ERR_LINE, "Extract requires a minimum of 2 parameters");
  ExtractRequest r;
  r.archive = names[0];
  r.target = names[1];
  for (size_t i = 2; i < names.size(); ++i) r.patterns.push_back(upper_ascii(names[i]));
  if (r.patterns.empty()) r.patterns.push_back("*.*");
  bool wildcard = false;
  for (const std::string& p : r.patterns) wildcard = wildcard || has_wildcard(p);
  r.member_limit = wildcard ? 0 : r.patterns.size();
  return r;
}

bool is_linked(const std::string& archive) { return !archive.empty() && archive[0] == ':'; }

// The file the archive is read from: the program file for a linked one.
std::string archive_file(const Dos& dos, const std::string& archive) {
  return is_linked(archive) ? dos.program_path() : archive;
}

// Opens the archive and positions it at its first member header.
std::unique_ptr<DosInput> open_archive(Run& run, const std::string& name) {
  Dos& dos = run.machine.dos;
  const bool linked = is_linked(name);
  const std::string file = archive_file(dos, name);
  uint16_t handle = 0;
  if (dos.open(file, 0, handle) != doserr::OK) run_error(run, FAIL | ERR_NEAR_LINE, "UNPACK: Can't open %s", file.c_str());
  auto input = std::make_unique<DosInput>(dos, handle);
  if (!linked) return input;
  LinkedFile record;
  linked_open(run, name, record);
  if (!linked_is_open(record))
    run_error(run, FAIL | ERR_NEAR_LINE, "UNPACK: Can't find linked %s", name.substr(1).c_str());
  const uint32_t offset = linked_data_offset(record);
  linked_close(run, &record);
  if (!input->seek_to(offset)) run_error(run, FAIL | ERR_NEAR_LINE, "UNPACK: Can't read file");
  return input;
}

bool selected(const std::string& name, const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns)
    if (match_pattern(name, p)) return true;
  return false;
}

// The target directory, a "\" unless it ends with one, and the member's
// last name component; an empty target means the current directory.
std::string output_path(const std::string& target, const std::string& file) {
  if (target.empty()) return file;
  return target.back() == '\\' ? target + file : target + "\\" + file;
}

uint16_t progress_switch(Run& run) {
  const int32_t* v = run.interp.get_number_var("ExEcho&");
  return v ? static_cast<uint16_t>(static_cast<uint32_t>(*v) & 0xFFFF) : 1;
}

// The member's place may not be the archive being read nor the program
// file (both would be lost), nor a read-only file or a directory.
void check_output_place(Run& run, const ExtractRequest& r, const std::string& file, const std::string& path,
                        const Replacement& replacement) {
  Dos& dos = run.machine.dos;
  const bool usable = usable_file_name(file) && path.size() <= MAX_OUTPUT_PATH;
  if (!usable || dos.same_file(path, archive_file(dos, r.archive)) || dos.same_file(path, dos.program_path()) ||
      !replacement.target_replaceable())
    run_error(run, FAIL | ERR_NEAR_LINE, "UNPACK: Can't create %s", path.c_str());
}

// The member goes into a temporary file beside its place, which takes
// that place once all its data are written, before the CRC verdict (a
// member with a CRC error stays, as the one check comes after the data).
// Any failure before that leaves what was there as it was.
void unpack_one(Run& run, const ExtractRequest& r, DosInput& in, MemberHeader& h, Unpacker& u) {
  Dos& dos = run.machine.dos;
  const uint16_t show = progress_switch(run);
  const std::string file = member_file_name(h.name);
  const std::string path = output_path(r.target, file);
  Replacement replacement(dos, run.files.temp_names, path, TempKind::extract);
  check_output_place(run, r, file, path, replacement);
  uint16_t handle = 0;
  if (replacement.create(handle) != doserr::OK) run_error(run, FAIL | ERR_NEAR_LINE, "UNPACK: Can't create %s", path.c_str());
  DosOutput out(dos, handle, [&run] { end_if_stopped(run); });

  run.interp.set_string_var("_p1", path);
  int quit = 0;
  run.interp.run_label("LogExtract", quit);

  std::optional<ProgressWindow> window;
  if (show != 0) window.emplace(run.screen, " Entpacke Archiv ", r.archive, path);
  if (!h.method_known()) run_error(run, FAIL, "UNPACK: Unknown method %u", static_cast<unsigned>(h.method_byte()));

  UnpackResult result = UnpackResult::ok;
  try {
    ChunkProgress progress;
    if (window) progress = [&](uint32_t done) { window->update(done, h.unpacked); };
    result = unpack_member(in, h, u, out, progress);
  } catch (const BadTable&) {
    run_error(run, FAIL_HARD, "Bad table");
  } catch (const WriteFailed&) {
    run_error(run, FAIL_HARD, "UNPACK: Unable to write");
  }
  if (result != UnpackResult::ok) run_error(run, FAIL | ERR_NEAR_LINE, "UNPACK: Can't read file");
  if (!out.close() || replacement.commit() != doserr::OK) run_error(run, FAIL_HARD, "UNPACK: Unable to write");
  if (window) window->close();
  if (u.crc.value != h.crc) run_error(run, FAIL | ERR_NEAR_LINE, "UNPACK: %s has CRC error", r.archive.c_str());
}

}  // namespace

void cmd_extract(Run& run) {
  const ExtractRequest r = read_arguments(run);
  std::unique_ptr<DosInput> in = open_archive(run, r.archive);
  auto u = std::make_unique<Unpacker>();
  build_crc_table(u->crc);
  auto header = std::make_unique<MemberHeader>();
  size_t unpacked = 0;
  while (r.member_limit == 0 || unpacked < r.member_limit) {
    const HeaderRead got = read_member_header(*in, u->crc, *header);
    if (got == HeaderRead::end) break;
    if (got == HeaderRead::sum_error) run_error(run, FAIL, "UNPACK: %s header sum error", r.archive.c_str());
    // Names are compared, and written, in upper case.
    header->name = upper_ascii(header->name);
    if (selected(header->name, r.patterns)) {
      unpack_one(run, r, *in, *header, *u);
      ++unpacked;
    } else if (!in->skip(header->compressed)) {
      run_error(run, FAIL | ERR_NEAR_LINE, "UNPACK: Can't read file");
    }
  }
}

}  // namespace dosinst
