/*
 * Runs copy, ren and del over groups of files, reporting each file to the script through labels.
 * Each command reads all its names first, then hands one pattern at a time to process_pattern,
 * which searches, sets the script variables, does the operation and runs the log or error label. A
 * failed file ends the program just when the script has no error label; otherwise the work goes on
 * unless the label asks to stop.
 */
#include "files/copy_rename_delete.h"

#include <string>
#include <vector>

#include "files/file_copy.h"
#include "files/name_builder.h"
#include "interpreter/run_error.h"
#include "platform/program_exit.h"
#include "startup/run.h"
#include "startup/run_signals.h"

namespace dosinst {

namespace {

// Plain files, read-only ones included; no hidden or system files, no
// directories.
constexpr uint8_t SEARCH_FILES = dosattr::READ_ONLY | dosattr::ARCHIVE;

enum class FileOp { copy, rename, remove };

struct OpNames {
  const char* log_label;
  const char* err_label;
};

OpNames names_of(FileOp op) {
  switch (op) {
    case FileOp::copy: return {"LogCopy", "ErrCopy"};
    case FileOp::rename: return {"LogRen", "ErrRen"};
    case FileOp::remove: break;
  }
  return {"LogDel", "ErrDel"};
}

// Reads string expressions while the current token can begin one. Any
// number of names is taken; each is cut to 127 characters.
std::vector<std::string> read_names(Run& run) {
  std::vector<std::string> names;
  while (run.interp.starts_string()) {
    std::string name = run.interp.string_expression();
    if (name.size() > static_cast<size_t>(MAX_STRING)) name.resize(MAX_STRING);
    names.push_back(std::move(name));
  }
  return names;
}

bool do_operation(Run& run, FileOp op, uint16_t progress, const std::string& source, const std::string& target) {
  Dos& dos = run.machine.dos;
  switch (op) {
    case FileOp::copy:
      // A null screen is how copy_file is told to go without the progress window. The callback
      // lets a stop request end the run from inside a copy.
      return copy_file(dos, run.files.temp_names, progress != 0 ? &run.screen : nullptr, source, target, [&run] { end_if_stopped(run); });
    case FileOp::rename: return dos.rename(source, target) == doserr::OK;
    case FileOp::remove: break;
  }
  return dos.unlink(source) == doserr::OK;
}

[[noreturn]] void fail_without_label(Run& run, FileOp op, const std::string& source, const std::string& target) {
  switch (op) {
    case FileOp::copy:
      run_error(run, ERR_NEAR_LINE | 10, "Can't copy %s to %s\n", source.c_str(), target.c_str());
      break;
    case FileOp::rename:
      run_error(run, ERR_NEAR_LINE | 10, "Can't rename %s to %s\n", source.c_str(), target.c_str());
      break;
    case FileOp::remove: run_error(run, ERR_NEAR_LINE | 10, "Can't delete %s\n", source.c_str()); break;
  }
  // Keeps the [[noreturn]] promise on every path through the switch.
  throw ProgramExit{10};
}

// One pattern: every file it finds gets _p1/_p2, the operation and its
// label. A label that ends with quit stops the rest of this pattern.
void process_pattern(Run& run, FileOp op, uint16_t progress, const std::string& pattern, const std::string* target) {
  const OpNames labels = names_of(op);
  FindData found;
  int stop = 0;
  int rc = run.machine.dos.find_first(pattern, SEARCH_FILES, found);
  // A pattern without a match is no error: no label runs, and just the command trace, when on,
  // notes it.
  if (rc != doserr::OK && run.interp.command_trace != nullptr) run.interp.trace_note("pattern '" + pattern + "' matched nothing");
  for (; rc == doserr::OK && stop == 0; rc = run.machine.dos.find_next(found)) {
    const std::string source = build_name(pattern, found.name, "*.*");
    const std::string dest = target ? build_name(pattern, found.name, *target) : std::string();
    // Set before the operation, so both labels can read the names of the file at hand. del leaves
    // _p2 as it was.
    run.interp.set_string_var("_p1", source);
    if (target) run.interp.set_string_var("_p2", dest);
    if (do_operation(run, op, progress, source, dest)) {
      // run_label may set stop, which ends the loop before the next file is handled; the caller
      // still goes on to its next pattern.
      run.interp.run_label(labels.log_label, stop);
    } else if (!run.interp.run_label(labels.err_label, stop)) {
      fail_without_label(run, op, source, dest);
    }
  }
}

void run_source_target(Run& run, FileOp op, uint16_t progress, const char* too_few) {
  const std::vector<std::string> names = read_names(run);
  if (names.size() < 2) run_error(run, ERR_LINE | 10, "%s", too_few);
  const std::string& target = names.back();
  // The last name is the target for all those before it: with names A, B and C, A goes to C and
  // then B goes to C.
  for (size_t i = 0; i + 1 < names.size(); ++i) process_pattern(run, op, progress, names[i], &target);
}

}  // namespace

void cmd_copy(Run& run) {
  run.interp.next_token();
  uint16_t progress = 1;
  // The leading number is optional, and 0 turns the progress window off. Just the low 16 bits
  // count, so 65536 also acts as 0.
  if (run.interp.starts_number()) progress = static_cast<uint16_t>(static_cast<uint32_t>(run.interp.number_expression()));
  run_source_target(run, FileOp::copy, progress, "Minimum names for copy is 2");
}

void cmd_ren(Run& run) {
  run.interp.next_token();
  run_source_target(run, FileOp::rename, 0, "Minimum names for rename is 2");
}

void cmd_del(Run& run) {
  run.interp.next_token();
  // The whole list is read before the first file is deleted, so labels run in between cannot
  // disturb the parsing of the names. An empty list deletes nothing and is no error, unlike copy
  // and ren, which need two names.
  for (const std::string& pattern : read_names(run)) process_pattern(run, FileOp::remove, 0, pattern, nullptr);
}

}  // namespace dosinst
