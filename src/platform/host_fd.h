// An owned host file descriptor: closed when it goes, moved but never
// copied, so a path walk can hand descriptors around without leaking one on
// any of its error returns.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace dosinst {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // A second descriptor on the same open file (an invalid Fd on failure).
  Fd duplicate() const { return Fd(fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1); }

 private:
  int fd_ = -1;
};

}  // namespace dosinst

#include <memory>

namespace dosinst {

// A descriptor shared by the walk's cache of opened folders and the entries
// it hands out: it closes when the last holder lets go, so dropping it from
// the cache never pulls it from under a call still using it.
class SharedFd {
 public:
  SharedFd() = default;
  explicit SharedFd(Fd fd) : fd_(fd.ok() ? std::make_shared<Fd>(std::move(fd)) : nullptr) {}
  int get() const { return fd_ ? fd_->get() : -1; }
  bool ok() const { return fd_ && fd_->ok(); }

 private:
  std::shared_ptr<Fd> fd_;
};

}  // namespace dosinst
