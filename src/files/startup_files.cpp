#include "files/startup_files.h"

#include <algorithm>

#include "files/edit_buffer.h"
#include "files/files_hooks.h"
#include "files/replacement.h"
#include "files/rewrite_lock.h"
#include "interpreter/run_error.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// Part 1 of a program line has its own buffer of 255 characters.
constexpr size_t PROGRAM_PART1_MAX = 255;

EditBuffer buffer_of(Run& run) { return EditBuffer(run.files.edit.bytes, run.files.edit.modified); }

// `top` or `bottom` before the arguments; bottom when neither is given.
bool read_placement(Run& run) {
  const int16_t t = run.interp.token();
  if (t != KW_TOP && t != KW_BOTTOM) return false;
  run.interp.next_token();
  return t == KW_TOP;
}

bool write_all(Dos& dos, uint16_t handle, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(bytes.size() - done, 0x8000));
    uint16_t written = 0;
    if (dos.write(handle, bytes.data() + done, n, written) != doserr::OK || written < n) return false;
    done += n;
  }
  return true;
}

}  // namespace

void load_startup_file(Dos& dos, StartupFileBuffer& edit, const std::string& name) {
  edit.bytes.clear();
  edit.name = name;
  edit.modified = false;
  edit.load_failed = false;
  uint16_t handle = 0;
  const int rc = dos.open(name, 0, handle);
  if (rc != doserr::OK) {
    // A missing file is an empty one; any other refusal means a file whose
    // content we do not know, which modclose must not overwrite.
    edit.load_failed = rc != doserr::FILE_NOT_FOUND && rc != doserr::PATH_NOT_FOUND;
    return;
  }
  char block[4096];
  for (;;) {
    uint16_t got = 0;
    if (dos.read(handle, block, sizeof block, got) != doserr::OK) {
      edit.bytes.clear();
      edit.load_failed = true;
      break;
    }
    if (got == 0) break;
    edit.bytes.append(block, got);
  }
  dos.close(handle);
  while (!edit.bytes.empty() && edit.bytes.back() == 0x1A) edit.bytes.pop_back();
}

bool save_startup_file(Dos& dos, TempNames& names, StartupFileBuffer& edit) {
  if (!edit.modified) return true;
  if (edit.load_failed || edit.name.empty()) return false;
  Replacement replacement(dos, names, edit.name, TempKind::startup);
  if (!replacement.target_replaceable()) return false;
  uint16_t handle = 0;
  if (replacement.create(handle) != doserr::OK) return false;
  bool ok = write_all(dos, handle, edit.bytes);
  // A close that cannot put cached data on the disk is a failed write.
  if (dos.close(handle) != doserr::OK) ok = false;
  return ok && replacement.commit() == doserr::OK;
}

bool startup_file_too_large(Dos& dos, const std::string& name) {
  uint16_t handle = 0;
  if (dos.open(name, 0, handle) != doserr::OK) return false;
  uint32_t length = 0;
  const bool large = dos.length(handle, length) == doserr::OK && length > MAX_STARTUP_FILE;
  dos.close(handle);
  return large;
}

void reserve_edit_buffer(Run& run) { run.files.edit.bytes.reserve(EDIT_BUFFER_SIZE); }

void cmd_modopen(Run& run) {
  run.interp.next_token();
  const std::string name = run.interp.string_argument();
  // Taken before the file is read, and kept until modclose, so that no
  // other run changes the file in between.
  std::shared_ptr<FileLock> lock = lock_for_rewrite(run, name);
  if (startup_file_too_large(run.machine.dos, name))
    run_error(run, ERR_LINE | 20, "RUNTIME: modopen(%s): file too large", name.c_str());
  load_startup_file(run.machine.dos, run.files.edit, name);
  run.files.edit.lock = std::move(lock);
}

void cmd_modclose(Run& run) {
  run.interp.next_token();
  // Failures are not reported to the script; the old file stays whole.
  save_startup_file(run.machine.dos, run.files.temp_names, run.files.edit);
  run.files.edit.lock.reset();
}

void cmd_modgetval(Run& run) {
  run.interp.next_token();
  const std::string name = run.interp.string_argument();
  const std::string var = run.interp.string_argument();
  run.interp.set_string_var(var, buffer_of(run).get_value(name));
}

void cmd_modsetval(Run& run) {
  run.interp.next_token();
  const bool top = read_placement(run);
  const std::string name = run.interp.string_argument();
  const std::string value = run.interp.string_argument();
  buffer_of(run).set_value(top, name, value);
}

void cmd_modgetprog(Run& run) {
  run.interp.next_token();
  const std::string name = run.interp.string_argument();
  const std::string var1 = run.interp.string_argument();
  const std::string var2 = run.interp.string_argument();
  const ProgramParts parts = buffer_of(run).get_program(name);
  run.interp.set_string_var(var1, parts.part1);
  run.interp.set_string_var(var2, parts.part2);
}

void cmd_modsetprog(Run& run) {
  run.interp.next_token();
  const bool top = read_placement(run);
  const std::string name = run.interp.string_argument();
  std::string part1 = run.interp.string_expression();
  if (part1.size() > PROGRAM_PART1_MAX) part1.resize(PROGRAM_PART1_MAX);
  const std::string part2 = run.interp.string_argument();
  buffer_of(run).set_program(top, name, part1, part2);
}

void cmd_modpath(Run& run) {
  run.interp.next_token();
  const std::string dir = run.interp.string_argument();
  buffer_of(run).add_path(dir);
}

}  // namespace dosinst
