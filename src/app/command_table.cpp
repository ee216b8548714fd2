// Every script command and built-in function, by keyword. This is the one
// place that knows all subsystems; the interpreter reaches them only
// through this table. Each block lists the handlers of one subsystem.
#include "app/command_table.h"

#include "screen/detect.h"
#include "files/copy_rename_delete.h"
#include "files/directories.h"
#include "files/files_hooks.h"
#include "files/ini_files.h"
#include "files/script_files.h"
#include "files/startup_files.h"

namespace dosinst {

namespace {

CommandTable make_table() {
  CommandTable t;
  auto cmd = [&t](Keyword k, CommandHandler h) { t.commands[k - TOK_KEYWORD] = h; };
  auto sfn = [&t](Keyword k, StringFunction f) { t.string_functions[k - TOK_KEYWORD] = f; };
  auto nfn = [&t](Keyword k, NumberFunction f) { t.number_functions[k - TOK_KEYWORD] = f; };
  (void)cmd; (void)sfn; (void)nfn;

  // --- control flow (interpreter)

  // --- built-in functions (interpreter)

  // --- processor and video detection (screen)
  cmd(KW_CPUDETECT, cmd_cpudetect);
  cmd(KW_VIDEODETECT, cmd_videodetect);

  // --- messages, echo windows, menus, help and hot keys, programs (dialogs)

  // --- masks, list viewer, hard-disk selection (dialogs)

  // --- directories, copy/rename/delete, script files, INI, start-up files (files)
  cmd(KW_CD, cmd_cd);
  cmd(KW_CHDRIVE, cmd_chdrive);
  cmd(KW_MD, cmd_md);
  cmd(KW_RD, cmd_rd);
  cmd(KW_PUSHD, cmd_pushd);
  cmd(KW_POPD, cmd_popd);
  cmd(KW_DELTREE, cmd_deltree);
  cmd(KW_COPY, cmd_copy);
  cmd(KW_REN, cmd_ren);
  cmd(KW_DEL, cmd_del);
  cmd(KW_FILEOPEN, cmd_fileopen);
  cmd(KW_FILEWRITE, cmd_filewrite);
  cmd(KW_FILECLOSE, cmd_fileclose);
  sfn(KW_FILEREAD, fn_fileread);
  nfn(KW_FILEEOF, fn_fileeof);
  sfn(KW_INIREAD, fn_iniread);
  cmd(KW_INIWRITE, cmd_iniwrite);
  cmd(KW_INICHANGE, cmd_inichange);
  cmd(KW_MODOPEN, cmd_modopen);
  cmd(KW_MODCLOSE, cmd_modclose);
  cmd(KW_MODGETVAL, cmd_modgetval);
  cmd(KW_MODSETVAL, cmd_modsetval);
  cmd(KW_MODGETPROG, cmd_modgetprog);
  cmd(KW_MODSETPROG, cmd_modsetprog);
  cmd(KW_MODPATH, cmd_modpath);
  t.reserve_edit_buffer = reserve_edit_buffer;
  t.close_ini = close_ini_file;
  t.close_numbered_files = close_numbered_files;

  // --- archives (archive)

  return t;
}

}  // namespace

const CommandTable& command_table() {
  static const CommandTable table = make_table();
  return table;
}

}  // namespace dosinst
