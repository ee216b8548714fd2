/*
 * Buffers stream output in a fixed array and passes it to a file descriptor through write_out. The
 * stream's overflow and sync both empty the array that way, and the first error number stays in
 * error_number_, where failure() turns it into text. close() flushes before it gives up the
 * descriptor and may be called again, as the destructor does.
 */
#include "app/host_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dosinst {

std::unique_ptr<HostOutputFile> HostOutputFile::open(const std::string& option, const std::string& path,
                                                     std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = option + ": cannot write '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<HostOutputFile>(new HostOutputFile(option, path, fd));
}

HostOutputFile::HostOutputFile(std::string option, std::string path, int fd)
    : option_(std::move(option)), path_(std::move(path)), fd_(fd), buffer_(*this), stream_(&buffer_) {}

HostOutputFile::~HostOutputFile() { close(); }

void HostOutputFile::close() {
  if (fd_ < 0) return;
  stream_.flush();
  if (::close(fd_) != 0 && error_number_ == 0) error_number_ = errno;
  fd_ = -1;
}

std::string HostOutputFile::failure() const {
  if (error_number_ == 0) return {};
  return option_ + ": cannot write '" + path_ + "': " + std::strerror(error_number_);
}

bool HostOutputFile::write_out(const char* data, size_t size) {
  if (error_number_ != 0) return false;
  if (fd_ < 0) {
    error_number_ = EBADF;
    return false;
  }
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno; it is recorded as a full disk, and the loop ends
      // instead of spinning.
      error_number_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

HostOutputFile::Buffer::Buffer(HostOutputFile& file) : file_(file) { setp(data_, data_ + sizeof data_); }

HostOutputFile::Buffer::int_type HostOutputFile::Buffer::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int HostOutputFile::Buffer::sync() {
  const size_t n = static_cast<size_t>(pptr() - pbase());
  // Emptied before the write, so a failed write drops its bytes instead of leaving the buffer
  // full. setp moves pointers only, so data_ still holds them.
  setp(data_, data_ + sizeof data_);
  return n == 0 || file_.write_out(data_, n) ? 0 : -1;
}

}  // namespace dosinst
