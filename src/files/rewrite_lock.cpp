#include "files/rewrite_lock.h"

#include "platform/cp437.h"
#include "startup/run.h"
#include "startup/run_signals.h"

namespace dosinst {

std::shared_ptr<FileLock> lock_for_rewrite(Run& run, const std::string& dos_path) {
  Dos& dos = run.machine.dos;
  std::string shown = dos_path;
  dos.canonical(dos_path, shown);
  const auto on_wait = [&run, &shown] {
    if (FrontEnd* front = run.machine.front_end())
      front->notice("waiting for another run to finish with " + cp437_to_utf8(shown));
  };
  return run.files.locks.take(dos, dos_path, on_wait, [&run] { end_if_stopped(run); });
}

}  // namespace dosinst
