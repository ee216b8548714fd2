// Every script command and built-in function, by keyword. This is the one
// place that knows all subsystems; the interpreter reaches them only
// through this table. Each block lists the handlers of one subsystem.
#include "app/command_table.h"

#include "archive/extract.h"

#include "interpreter/control_flow.h"
#include "interpreter/functions.h"
#include "screen/detect.h"
#include "dialogs/exec.h"
#include "dialogs/hotkeys.h"
#include "dialogs/gethd.h"
#include "dialogs/list_viewer.h"
#include "dialogs/mask.h"
#include "dialogs/menu.h"
#include "dialogs/messages.h"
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

  // --- control flow (interpreter); quit and label lines are the command loop's own
  cmd(KW_LET, cmd_let);
  cmd(KW_GOTO, cmd_goto);
  cmd(KW_GOSUB, cmd_gosub);
  cmd(KW_RETURN, cmd_return);
  cmd(KW_IF, cmd_if);
  cmd(KW_ELSE, cmd_else);
  cmd(KW_ENDIF, cmd_endif);
  cmd(KW_REPEAT, cmd_repeat);
  cmd(KW_UNTIL, cmd_until);
  cmd(KW_WHILE, cmd_while);
  cmd(KW_ENDWHILE, cmd_endwhile);
  cmd(KW_LEAVE, cmd_leave);

  // --- built-in functions (interpreter)
  sfn(KW_CURDIR, fn_curdir);
  sfn(KW_CURDRIVE, fn_curdrive);
  sfn(KW_DRIVE, fn_drive);
  sfn(KW_PATH, fn_path);
  sfn(KW_NAME, fn_name);
  sfn(KW_EXT, fn_ext);
  sfn(KW_GETENV, fn_getenv);
  sfn(KW_LABEL, fn_label);
  sfn(KW_LOWER, fn_lower);
  sfn(KW_UPPER, fn_upper);
  sfn(KW_SCOPY, fn_scopy);
  sfn(KW_SEARCH, fn_search);
  sfn(KW_STR, fn_str);
  nfn(KW_ABS, fn_abs);
  nfn(KW_LEN, fn_len);
  nfn(KW_POS, fn_pos);
  nfn(KW_STRCMP, fn_strcmp);
  nfn(KW_SIGN, fn_sign);
  nfn(KW_DISKFREE, fn_diskfree);
  nfn(KW_DISKTOTAL, fn_disktotal);
  nfn(KW_DISKUSED, fn_diskused);
  nfn(KW_MEMFREE, fn_memfree);
  nfn(KW_FDDTEST, fn_fddtest);

  // --- processor and video detection (screen)
  cmd(KW_CPUDETECT, cmd_cpudetect);
  cmd(KW_VIDEODETECT, cmd_videodetect);

  // --- messages, echo windows, menus, help and hot keys, programs (dialogs)
  cmd(KW_MSG, cmd_msg);
  cmd(KW_BACK, cmd_back);
  cmd(KW_ECHOWIN, cmd_echowin);
  cmd(KW_ECHO, cmd_echo);
  cmd(KW_ECHOOFF, cmd_echooff);
  cmd(KW_WAITKEY, cmd_waitkey);
  cmd(KW_BEEP, cmd_beep);
  cmd(KW_MENU, cmd_menu);
  cmd(KW_SETHELP, cmd_sethelp);
  cmd(KW_HOTKEY, cmd_hotkey);
  cmd(KW_EXEC, cmd_exec);
  cmd(KW_EXECP, cmd_execp);
  cmd(KW_EXECWIN, cmd_execwin);
  cmd(KW_EXECQUIET, cmd_execquiet);

  // --- masks, list viewer, hard-disk selection (dialogs)
  cmd(KW_MASK, cmd_mask);
  cmd(KW_LIST, cmd_list);
  cmd(KW_GETHD, cmd_gethd);
  t.init_classes = init_template_classes;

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
  cmd(KW_EXTRACT, cmd_extract);

  return t;
}

}  // namespace

const CommandTable& command_table() {
  static const CommandTable table = make_table();
  return table;
}

}  // namespace dosinst
