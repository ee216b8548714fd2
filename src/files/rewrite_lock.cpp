#include "files/rewrite_lock.h"

#include "platform/cp437.h"
#include "platform/dos.h"
#include "startup/run.h"
#include "startup/run_signals.h"

namespace dosinst {

std::shared_ptr<FileLock> lock_for_rewrite(Run& run, const std::string& dos_path) {
  Dos& dos = run.machine.dos;
  std::string shown = dos_path;
  // Nothing is written into the folder of a read-only drive or a CD, not
  // even a lock file: no run can rewrite the file through it anyway.
  if (dos.canonical(dos_path, shown) != doserr::OK) return std::make_shared<FileLock>();
  const DriveMapping* drive = dos.mapping(shown[0] - 'A');
  if (drive == nullptr || drive->read_only || drive->type == DriveType::cdrom) return std::make_shared<FileLock>();
  const auto on_wait = [&run, &shown] {
    if (FrontEnd* front = run.machine.front_end())
      front->notice("waiting for another run to finish with " + cp437_to_utf8(shown));
  };
  return run.files.locks.take(dos, dos_path, on_wait, [&run] { end_if_stopped(run); });
}

}  // namespace dosinst
