// The locks of INI and start-up file rewrites, taken directly: a lock file
// beside the file while it is held and none afterwards, one lock per file
// and run however often it is asked for, none at all on a read-only drive.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/command_table.h"
#include "files/file_lock.h"
#include "files/rewrite_lock.h"
#include "startup/run.h"
#include "support/headless_run.h"

namespace dosinst::test {
namespace {

struct LockWorld {
  TempDir c, r;
  Machine machine{config()};
  Run run{machine, command_table()};
  MachineConfig config() const {
    MachineConfig m;
    m.dos.drives = {DriveMapping{'C', c.path(), DriveType::hard_disk, "", false},
                    DriveMapping{'R', r.path(), DriveType::hard_disk, "", true}};
    return m;
  }
};

// Whether another process (or descriptor) could take the lock now.
bool free_for_others(const std::string& lock_file) {
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;  // no lock file: nothing held
  const bool got = flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return got;
}

TEST(FileLock, HeldWhileTakenAndGoneAfterwards) {
  LockWorld w;
  w.c.write("AUTOEXEC.BAT", "@ECHO OFF\r\n");
  const std::string lock_file = w.c.path() + "/AUTOEXEC.BAT" + FileLock::SUFFIX;
  {
    std::shared_ptr<FileLock> lock = lock_for_rewrite(w.run, "C:\\AUTOEXEC.BAT");
    ASSERT_TRUE(lock->held());
    EXPECT_TRUE(w.c.exists("AUTOEXEC.BAT" + std::string(FileLock::SUFFIX)));
    EXPECT_FALSE(free_for_others(lock_file));
    // The same run asking again (iniwrite of a file modopen holds) gets the
    // lock it has instead of waiting for itself.
    std::shared_ptr<FileLock> again = lock_for_rewrite(w.run, "c:\\autoexec.bat");
    EXPECT_EQ(again.get(), lock.get());
  }
  EXPECT_FALSE(w.c.exists("AUTOEXEC.BAT" + std::string(FileLock::SUFFIX)));
  EXPECT_TRUE(free_for_others(lock_file));
}

TEST(FileLock, NothingIsWrittenIntoAReadOnlyDrive) {
  LockWorld w;
  w.r.write("AUTOEXEC.BAT", "@ECHO OFF\r\n");
  std::shared_ptr<FileLock> lock = lock_for_rewrite(w.run, "R:\\AUTOEXEC.BAT");
  EXPECT_FALSE(lock->held());
  EXPECT_FALSE(w.r.exists("AUTOEXEC.BAT" + std::string(FileLock::SUFFIX)));
}

}  // namespace
}  // namespace dosinst::test
