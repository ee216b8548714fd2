#include "files/ini_files.h"

#include <optional>

#include "files/files_hooks.h"
#include "files/ini_file.h"
#include "files/rewrite_lock.h"
#include "startup/run.h"

namespace dosinst {

namespace {

std::string cut(std::string s) {
  if (s.size() > static_cast<size_t>(MAX_STRING)) s.resize(MAX_STRING);
  return s;
}

struct KeyArgs {
  std::string file, section, key;
  std::optional<int32_t> index;
};

// file section key [index], as iniwrite and inichange give them.
KeyArgs read_key_args(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  KeyArgs a;
  a.file = cut(in.string_expression());
  a.section = cut(in.string_expression());
  a.key = cut(in.string_expression());
  if (in.starts_number()) a.index = in.number_expression();
  return a;
}

void write_key(Run& run, const KeyArgs& a, const std::string& value) {
  // Failures leave the INI file as it was; like every INI error they are
  // not reported to the script.
  ini_write(run.machine.dos, run.files.temp_names, run.files.ini, a.file, a.section, a.key, a.index, value);
}

}  // namespace

std::string fn_iniread(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  in.expect_char('(');
  KeyArgs a;
  a.file = cut(in.string_expression());
  in.expect_char(',');
  a.section = cut(in.string_expression());
  in.expect_char(',');
  a.key = cut(in.string_expression());
  if (in.is_char(',')) {
    in.next_token();
    a.index = in.number_expression();
  }
  in.expect_char(')');
  return ini_read(run.machine.dos, run.files.ini, a.file, a.section, a.key, a.index);
}

// Locks the INI file for a read-modify-rename and lets go of the held
// copy, so what follows reads the file as it is under the lock.
std::shared_ptr<FileLock> lock_ini(Run& run, const KeyArgs& a) {
  std::shared_ptr<FileLock> lock = lock_for_rewrite(run, a.file + ".INI");
  ini_release(run.files.ini);
  return lock;
}

void cmd_iniwrite(Run& run) {
  const KeyArgs a = read_key_args(run);
  const std::string value = cut(run.interp.string_expression());
  const std::shared_ptr<FileLock> lock = lock_ini(run, a);
  write_key(run, a, value);
}

void cmd_inichange(Run& run) {
  const KeyArgs a = read_key_args(run);
  const std::string value = cut(run.interp.string_expression());
  const std::shared_ptr<FileLock> lock = lock_ini(run, a);
  const std::string current = ini_read(run.machine.dos, run.files.ini, a.file, a.section, a.key, a.index);
  if (current.empty()) write_key(run, a, value);
}

void close_ini_file(Run& run) { ini_release(run.files.ini); }

}  // namespace dosinst
