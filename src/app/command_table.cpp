// Every script command and built-in function, by keyword. This is the one
// place that knows all subsystems; the interpreter reaches them only
// through this table. Each block lists the handlers of one subsystem.
#include "app/command_table.h"

#include "screen/detect.h"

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

  // --- archives (archive)

  return t;
}

}  // namespace

const CommandTable& command_table() {
  static const CommandTable table = make_table();
  return table;
}

}  // namespace dosinst
