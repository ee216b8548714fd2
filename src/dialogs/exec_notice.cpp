/*
 * Hands lines to the front end's notice, dropping them without one; a reason counts as told even
 * when its line was dropped.
 */
#include "dialogs/exec_notice.h"

#include "platform/machine.h"
#include "startup/run.h"

namespace dosinst {

void tell(Run& run, const std::string& line) {
  if (FrontEnd* front = run.machine.front_end()) front->notice(line);
}

void tell_once(Run& run, const std::string& reason, const std::string& line) {
  if (!run.dialogs.told.insert(reason).second) return;
  tell(run, line);
}

}  // namespace dosinst
