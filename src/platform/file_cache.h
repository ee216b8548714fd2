// The cache of one open DOS handle, as a disk cache would keep it: reads
// are served from a block read ahead from the host file, writes collect in
// a write-behind block that goes to the host file when it is full, when the
// handle moves elsewhere, and at the latest when the handle is closed. A
// copy in 4096-byte blocks so costs one host call per 64 KB.
//
// A write that cannot reach the disk after the DOS call returned is not
// lost silently: its error sticks to the handle, every later write fails
// with it and so does the close.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace dosinst {

class FileCache {
 public:
  static constexpr size_t BLOCK = 64 * 1024;

  // Called before every host write; a DOS error code fails that write as
  // if the disk had refused it (fault injection), 0 lets it through.
  using DiskCheck = std::function<int()>;

  FileCache(int fd, DiskCheck check);
  ~FileCache();  // closes the descriptor, dropping unwritten data
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  // DOS error codes, 0 on success.
  int read(void* out, size_t count, size_t& got);
  int write(const void* in, size_t count, size_t& written);
  int truncate_here();  // the DOS write of 0 bytes
  int seek(int64_t offset, int whence, int64_t& position);  // whence as lseek
  int length(int64_t& size);
  // Puts written data on the disk; the handle's error when it cannot.
  int flush();
  // Forgets the read-ahead block (another handle changed the file).
  void drop_read_ahead() { ahead_.size = 0; }
  bool has_pending() const { return behind_.size > 0; }
  // Flushes and closes the descriptor; the first error of the handle.
  int close();

  int fd() const { return fd_; }
  int error() const { return error_; }

 private:
  // One block of bytes of the file, taken from `at` on. The storage is
  // made on first use and kept (no zero fill: only `size` bytes are valid).
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    int64_t at = 0;
    uint8_t* data();
    bool holds(int64_t position) const { return position >= at && position < at + static_cast<int64_t>(size); }
    int64_t end() const { return at + static_cast<int64_t>(size); }
  };

  int write_to_disk(const uint8_t* data, size_t count, int64_t at);
  int refill();

  int fd_;
  DiskCheck check_;
  int64_t position_ = 0;  // the handle's file pointer
  Block ahead_;           // read ahead
  Block behind_;          // written, not yet on the disk
  int error_ = 0;         // a deferred write that failed
};

}  // namespace dosinst
