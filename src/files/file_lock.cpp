#include "files/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

namespace dosinst {

namespace {

constexpr int RETRY_MS = 20;

// The lock file beside the host file a DOS path names; "" when the path
// cannot be resolved.
std::string lock_file_of(Dos& dos, const std::string& dos_path) {
  std::string host;
  if (dos.host_path(dos_path, host) != doserr::OK || host.empty()) return {};
  return host + FileLock::SUFFIX;
}

// The descriptor still names the file at `path`: the holder before us did
// not remove it while we waited.
bool still_in_place(int fd, const std::string& path) {
  struct stat open_st {}, path_st {};
  if (fstat(fd, &open_st) != 0 || lstat(path.c_str(), &path_st) != 0) return false;
  return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}

// Closes a descriptor unless released, also when a wait ends the run.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

}  // namespace

FileLock::FileLock(Dos& dos, const std::string& dos_path, const std::function<void()>& on_wait,
                   const std::function<void()>& between_tries)
    : path_(lock_file_of(dos, dos_path)) {
  if (!path_.empty()) acquire(on_wait, between_tries);
}

void FileLock::acquire(const std::function<void()>& on_wait, const std::function<void()>& between_tries) {
  bool told = false;
  for (;;) {
    Descriptor d{::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (d.fd < 0) return;  // no lock file can be made here
    while (flock(d.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (!told && on_wait) on_wait();
      told = true;
      poll(nullptr, 0, RETRY_MS);
      if (between_tries) between_tries();
    }
    if (still_in_place(d.fd, path_)) {
      fd_ = d.release();
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  // Removed while still locked: a run that waits on this file then sees
  // that it is gone and makes a new one.
  ::unlink(path_.c_str());
  ::close(fd_);
}

std::shared_ptr<FileLock> FileLocks::take(Dos& dos, const std::string& dos_path, const std::function<void()>& on_wait,
                                          const std::function<void()>& between_tries) {
  for (auto it = held_.begin(); it != held_.end();) it = it->second.expired() ? held_.erase(it) : std::next(it);
  const std::string key = lock_file_of(dos, dos_path);
  if (!key.empty()) {
    auto it = held_.find(key);
    if (it != held_.end()) return it->second.lock();
  }
  auto lock = std::make_shared<FileLock>(dos, dos_path, on_wait, between_tries);
  if (lock->held()) held_[lock->lock_path()] = lock;
  return lock;
}

}  // namespace dosinst
