// The byte streams an archive is read from and its members are written to.
// The input keeps an 8192-byte buffer of its own and exposes it, so the
// decoder can take bytes without a call per byte; a subclass only knows how
// to read and skip in its file (a DOS handle, a host file, memory).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/crc16.h"

namespace dosinst {

inline constexpr size_t ARCHIVE_BUFFER = 8192;

class ArchiveInput {
 public:
  virtual ~ArchiveInput() = default;

  // The next byte, or -1 at the end of the file.
  int get() {
    if (pos_ == end_ && !refill()) return -1;
    return *pos_++;
  }
  // Reads up to `count` bytes; returns how many arrived.
  size_t read(uint8_t* dst, size_t count);
  // Moves forward by `count` bytes; false when the file refused the seek.
  bool skip(uint32_t count);

  // Direct access to the buffered bytes for the decoder's fast path.
  size_t buffered() const { return static_cast<size_t>(end_ - pos_); }
  const uint8_t* peek() const { return pos_; }
  void advance(size_t n) { pos_ += n; }

 protected:
  // Forgets the buffered bytes (the file was positioned elsewhere).
  void drop_buffer() { pos_ = end_ = buffer_.data(); }

  // Reads up to `capacity` bytes from the file itself; 0 at its end.
  virtual size_t read_file(uint8_t* dst, size_t capacity) = 0;
  // Moves the file position forward by `count` bytes.
  virtual bool seek_file_forward(uint32_t count) = 0;

 private:
  bool refill();
  std::array<uint8_t, ARCHIVE_BUFFER> buffer_{};
  const uint8_t* pos_ = buffer_.data();
  const uint8_t* end_ = buffer_.data();
};

class ArchiveOutput {
 public:
  virtual ~ArchiveOutput() = default;
  // Writes the bytes; returns how many the file accepted.
  virtual size_t write(const uint8_t* data, size_t count) = 0;
};

// An archive held in memory (tests, the fuzz target, the archive tool).
class MemoryInput : public ArchiveInput {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}

 protected:
  size_t read_file(uint8_t* dst, size_t capacity) override;
  bool seek_file_forward(uint32_t count) override;

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// Collects the written bytes (tests, the fuzz target); `limit` bytes at
// most are accepted, so a full disk can be imitated.
class MemoryOutput : public ArchiveOutput {
 public:
  explicit MemoryOutput(size_t limit = SIZE_MAX) : limit_(limit) {}
  size_t write(const uint8_t* data, size_t count) override;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  size_t limit_;
};

// The output file accepted fewer bytes than it was given.
struct WriteFailed {};

// Writes the bytes, then folds them into the running CRC; a short write
// throws WriteFailed.
void write_with_crc(Crc16& crc, const uint8_t* data, size_t count, ArchiveOutput& out);
// Reads up to `count` bytes and folds what arrived into the running CRC.
size_t read_with_crc(Crc16& crc, uint8_t* data, size_t count, ArchiveInput& in);

}  // namespace dosinst
