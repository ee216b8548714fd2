#include "files/directories.h"

#include <cctype>

#include "interpreter/run_error.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// Reads the one string argument of a directory command (127 characters
// are kept, as in the command's buffer).
std::string read_path_argument(Run& run) {
  run.interp.next_token();
  std::string arg = run.interp.string_expression();
  if (arg.size() > static_cast<size_t>(MAX_STRING)) arg.resize(MAX_STRING);
  return arg;
}

// Success runs the log label, failure the error label, and failure
// without an error label ends the program with the command's message.
void report_outcome(Run& run, bool ok, const char* log_label, const char* err_label, uint16_t line_form,
                    const char* message, const std::string& arg) {
  if (ok) {
    run.interp.gosub_if_label(log_label);
    return;
  }
  if (!run.interp.gosub_if_label(err_label)) run_error(run, line_form | 20, message, arg.c_str());
}

// cd, md and rd: the path goes to _p1, then the one DOS call decides
// between the log and the error label.
void dos_path_command(Run& run, int (Dos::*call)(const std::string&), const char* log_label, const char* err_label,
                      uint16_t line_form, const char* message) {
  const std::string arg = read_path_argument(run);
  run.interp.set_string_var("_p1", arg);
  const bool ok = (run.machine.dos.*call)(arg) == doserr::OK;
  report_outcome(run, ok, log_label, err_label, line_form, message, arg);
}

std::string current_dir_with_drive(Dos& dos) {
  std::string dir;
  dos.current_dir(0, dir);
  std::string full = "A:\\";
  full[0] = static_cast<char>('A' + dos.current_drive());
  return full + dir;
}

// True when `canon` (a canonical path "C:\X\Y") is a root, or the current
// directory of its drive, or lies above that directory.
bool protected_directory(const Dos& dos, const std::string& canon) {
  if (canon.size() <= 3) return true;
  std::string cur;
  if (dos.current_dir(canon[0] - 'A' + 1, cur) != doserr::OK) return true;
  const std::string current = canon.substr(0, 3) + cur;
  if (current.size() < canon.size()) return false;
  if (current.compare(0, canon.size(), canon) != 0) return false;
  return current.size() == canon.size() || current[canon.size()] == '\\';
}

}  // namespace

void delete_tree(Dos& dos, const std::string& path) {
  if (path.empty()) return;
  std::string canon;
  if (dos.canonical(path, canon) != doserr::OK) return;
  while (canon.size() > 3 && canon.back() == '\\') canon.pop_back();
  if (protected_directory(dos, canon)) return;
  // The DOS removes the tree from descriptors, never following a link and
  // comparing host identities with the drives' folders and the current
  // directories, which a spelling through a link would hide.
  dos.remove_tree(canon);
}

void cmd_cd(Run& run) { dos_path_command(run, &Dos::chdir, "LogChDir", "ErrChDir", ERR_LINE, "RUNTIME: chdir(%s) failed"); }

void cmd_chdrive(Run& run) {
  const std::string arg = read_path_argument(run);
  run.interp.set_string_var("_p1", arg);
  const int letter = arg.empty() ? 0 : std::toupper(static_cast<unsigned char>(arg[0]));
  const bool ok = letter >= 'A' && letter <= 'Z';
  // Naming a drive that does not exist still counts as success, as DOS
  // answers the call without an error the program looks at.
  if (ok) run.machine.dos.set_current_drive(letter - 'A');
  report_outcome(run, ok, "LogChdrive", "ErrChdrive", ERR_NEAR_LINE, "RUNTIME: chdrive(%s) failed", arg);
}

void cmd_md(Run& run) {
  dos_path_command(run, &Dos::mkdir, "LogMkDir", "ErrMkDir", ERR_NEAR_LINE, "RUNTIME: mkdir(%s) failed");
}

void cmd_rd(Run& run) {
  dos_path_command(run, &Dos::rmdir, "LogRmDir", "ErrRmDir", ERR_NEAR_LINE, "RUNTIME: rmdir(%s) failed");
}

void cmd_pushd(Run& run) {
  run.interp.next_token();
  auto& stack = run.files.dir_stack;
  if (stack.size() >= static_cast<size_t>(DIR_STACK_SIZE)) run_error(run, ERR_NEAR_LINE | 20, "RUNTIME: too many pushd");
  stack.push_back(current_dir_with_drive(run.machine.dos));
}

void cmd_popd(Run& run) {
  run.interp.next_token();
  auto& stack = run.files.dir_stack;
  if (stack.empty()) run_error(run, ERR_NEAR_LINE | 20, "RUNTIME: pushd-stack underflow in popd");
  const std::string entry = stack.back();
  stack.pop_back();
  Dos& dos = run.machine.dos;
  // A saved directory that is gone, or a drive that no longer answers,
  // leaves the script where DOS left it.
  dos.set_current_drive(std::toupper(static_cast<unsigned char>(entry[0])) - 'A');
  dos.chdir(entry);
}

void cmd_deltree(Run& run) {
  const std::string arg = read_path_argument(run);
  delete_tree(run.machine.dos, arg);
}

}  // namespace dosinst
