#include "files/script_files.h"

#include "files/files_hooks.h"
#include "interpreter/run_error.h"
#include "platform/program_exit.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// Handle numbers are 16-bit; messages show them as DOS's signed int.
int shown_number(uint16_t handle) { return static_cast<int16_t>(handle); }

uint16_t read_handle(Run& run) { return static_cast<uint16_t>(static_cast<uint32_t>(run.interp.number_expression())); }

// The open stream on a handle; a handle outside 0-4 or an empty slot ends
// the program.
TextFile& open_stream(Run& run, uint16_t handle) {
  if (handle < NUMBERED_FILES && run.files.numbered[handle]) return *run.files.numbered[handle];
  run_error(run, ERR_LINE | 20, "ERROR: File %i not open", shown_number(handle));
  throw ProgramExit{20};
}

uint16_t read_parenthesised_handle(Run& run) {
  run.interp.next_token();
  run.interp.expect_char('(');
  const uint16_t handle = read_handle(run);
  run.interp.expect_char(')');
  return handle;
}

// Closes a stream; one that was written to ends where the writing ended,
// so a rewritten file keeps no tail of its former content.
void close_slot(Run& run, uint16_t handle) {
  auto& slot = run.files.numbered[handle];
  slot->close(true);
  slot.reset();
}

}  // namespace

void cmd_fileopen(Run& run) {
  run.interp.next_token();
  const uint16_t handle = read_handle(run);
  std::string name = run.interp.string_expression();
  if (name.size() > static_cast<size_t>(MAX_STRING)) name.resize(MAX_STRING);
  if (handle >= NUMBERED_FILES) run_error(run, ERR_LINE | 20, "ERROR: File %i not open", shown_number(handle));
  if (run.files.numbered[handle]) run_error(run, ERR_LINE | 20, "ERROR: File %i already open", shown_number(handle));
  Dos& dos = run.machine.dos;
  uint16_t dos_handle = 0;
  int rc = dos.open(name, 2, dos_handle);
  // Only a missing file is created: creating one that exists but refused
  // the open would empty it.
  if (rc == doserr::FILE_NOT_FOUND) rc = dos.create(name, 0, dos_handle);
  if (rc == doserr::OK) {
    run.files.numbered[handle] = std::make_unique<TextFile>(dos, dos_handle);
    return;
  }
  run.interp.set_string_var("_p1", name);
  if (!run.interp.gosub_if_label("ErrFileOpen")) run_error(run, ERR_LINE | 20, "ERROR: File %s not opened", name.c_str());
}

void cmd_filewrite(Run& run) {
  run.interp.next_token();
  const uint16_t handle = read_handle(run);
  const std::string text = run.interp.string_argument();
  open_stream(run, handle).write(text + "\n");
}

void cmd_fileclose(Run& run) {
  run.interp.next_token();
  const uint16_t handle = read_handle(run);
  open_stream(run, handle);
  close_slot(run, handle);
}

std::string fn_fileread(Run& run) {
  const uint16_t handle = read_parenthesised_handle(run);
  TextFile& stream = open_stream(run, handle);
  std::string line;
  stream.read_line(line, MAX_STRING);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

int32_t fn_fileeof(Run& run) {
  const uint16_t handle = read_parenthesised_handle(run);
  return open_stream(run, handle).eof() ? 1 : 0;
}

void close_numbered_files(Run& run) {
  for (uint16_t h = 0; h < NUMBERED_FILES; ++h)
    if (run.files.numbered[h]) close_slot(run, h);
}

}  // namespace dosinst
