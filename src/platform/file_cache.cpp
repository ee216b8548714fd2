/*
 * Moves a handle's bytes between the caller and the host file through two blocks that share one
 * position. Reads copy out of the read-ahead block and refill it on a miss; writes gather in the
 * write-behind block until a flush. At most one block holds data at a time, because a read flushes
 * first and a write empties the read-ahead block. Host calls take explicit offsets, so the
 * descriptor's own file position plays no part.
 */
#include "platform/file_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos.h"

namespace dosinst {

uint8_t* FileCache::Block::data() {
  if (!bytes) bytes = std::make_unique_for_overwrite<uint8_t[]>(BLOCK);
  return bytes.get();
}

FileCache::FileCache(int fd, DiskCheck check) : fd_(fd), check_(std::move(check)) {}

FileCache::~FileCache() {
  if (fd_ >= 0) ::close(fd_);
}

// The block starts at the exact position, not at a multiple of its size: a miss at 10 asks for
// bytes 10 to 65545. OK with size 0 means end of file.
int FileCache::refill() {
  uint8_t* data = ahead_.data();
  ahead_.at = position_;
  ahead_.size = 0;
  while (ahead_.size < BLOCK) {
    const size_t want = BLOCK - ahead_.size;
    ssize_t n = ::pread(fd_, data + ahead_.size, want, ahead_.at + static_cast<int64_t>(ahead_.size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ahead_.size = 0;
      return doserr::READ_FAULT;
    }
    ahead_.size += static_cast<size_t>(n);
    // A regular file reads short only at its end: asking again would only
    // find that end once more.
    if (static_cast<size_t>(n) < want) break;
  }
  return doserr::OK;
}

int FileCache::read(void* out, size_t count, size_t& got) {
  got = 0;
  // A handle that reads what it wrote must find it on the disk; a failure
  // here stays on the handle for its next write and its close.
  flush();
  auto* to = static_cast<uint8_t*>(out);
  while (got < count) {
    if (!ahead_.holds(position_)) {
      if (int rc = refill(); rc != doserr::OK) return rc;
      if (ahead_.size == 0) break;  // end of file
    }
    // A read of 1000 bytes at 65000 from a full block loaded at 0 copies 536 bytes, refills at
    // 65536 and copies the other 464.
    const size_t from = static_cast<size_t>(position_ - ahead_.at);
    const size_t n = std::min(count - got, ahead_.size - from);
    std::memcpy(to + got, ahead_.bytes.get() + from, n);
    got += n;
    position_ += static_cast<int64_t>(n);
  }
  return doserr::OK;
}

int FileCache::write(const void* in, size_t count, size_t& written) {
  written = 0;
  if (error_ != doserr::OK) return error_;
  ahead_.size = 0;
  // The block collects one run of consecutive bytes; a write elsewhere
  // sends the run to the disk first.
  if (behind_.size > 0 && position_ != behind_.end())
    if (int rc = flush(); rc != doserr::OK) return rc;
  const auto* from = static_cast<const uint8_t*>(in);
  while (written < count) {
    // A full block goes out only when more bytes follow, so 65536 bytes written into an empty
    // block stay pending.
    if (behind_.size == BLOCK)
      if (int rc = flush(); rc != doserr::OK) return rc;
    if (behind_.size == 0) behind_.at = position_;
    const size_t n = std::min(count - written, BLOCK - behind_.size);
    std::memcpy(behind_.data() + behind_.size, from + written, n);
    behind_.size += n;
    written += n;
    position_ += static_cast<int64_t>(n);
  }
  return doserr::OK;
}

int FileCache::write_to_disk(const uint8_t* data, size_t count, int64_t at) {
  if (check_)
    if (int rc = check_(); rc != doserr::OK) return rc;
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd_, data + done, count - done, at + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == ENOSPC || errno == EDQUOT ? doserr::DISK_FULL : doserr::WRITE_FAULT;
    done += static_cast<size_t>(n);
  }
  return doserr::OK;
}

int FileCache::flush() {
  if (error_ != doserr::OK) return error_;
  if (behind_.size == 0) return doserr::OK;
  const int rc = write_to_disk(behind_.bytes.get(), behind_.size, behind_.at);
  // The block is emptied even after a failure: its bytes are not tried again, and error_ makes
  // later writes fail.
  behind_.size = 0;
  error_ = rc;
  return rc;
}

int FileCache::truncate_here() {
  // Pending bytes must go out first, or a later flush could write them back past the cut.
  if (int rc = flush(); rc != doserr::OK) return rc;
  ahead_.size = 0;
  return ::ftruncate(fd_, position_) == 0 ? doserr::OK : doserr::WRITE_FAULT;
}

int FileCache::length(int64_t& size) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return doserr::ACCESS_DENIED;
  // With 100 bytes on the disk and 50 pending at 100, the length is 150.
  size = std::max<int64_t>(st.st_size, behind_.size > 0 ? behind_.end() : 0);
  return doserr::OK;
}

int FileCache::seek(int64_t offset, int whence, int64_t& position) {
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = position_;
  } else if (whence == SEEK_END) {
    if (int rc = length(base); rc != doserr::OK) return doserr::INVALID_FUNCTION;
  } else if (whence != SEEK_SET) {
    return doserr::INVALID_FUNCTION;
  }
  if (base + offset < 0) return doserr::INVALID_FUNCTION;
  // Neither block is touched here: the next write compares the position with the end of its run,
  // the next read with its block's range.
  position_ = base + offset;
  position = position_;
  return doserr::OK;
}

int FileCache::close() {
  if (fd_ < 0) return doserr::INVALID_HANDLE;
  int rc = flush();
  if (::close(fd_) != 0 && rc == doserr::OK) rc = doserr::WRITE_FAULT;
  fd_ = -1;
  return rc;
}

}  // namespace dosinst
