/*
 * Moves archive bytes through one buffer: reads and skips use up what it holds before they turn to
 * the subclass's file. The memory streams implement the same interfaces over strings, and the CRC
 * helpers sum just the bytes that really passed.
 */
#include "archive/archive_stream.h"

#include <algorithm>
#include <cstring>

namespace dosinst {

bool ArchiveInput::refill() {
  size_t got = read_file(buffer_.data(), buffer_.size());
  pos_ = buffer_.data();
  end_ = buffer_.data() + got;
  return got > 0;
}

size_t ArchiveInput::read(uint8_t* dst, size_t count) {
  size_t done = 0;
  while (done < count) {
    if (pos_ == end_ && !refill()) break;
    size_t n = std::min(count - done, buffered());
    std::memcpy(dst + done, pos_, n);
    pos_ += n;
    done += n;
  }
  return done;
}

bool ArchiveInput::skip(uint32_t count) {
  if (count <= buffered()) {
    pos_ += count;
    return true;
  }
  // The file already stands after the buffered bytes, so only the rest is sought: with 100
  // buffered, a skip of 300 seeks 200.
  count -= static_cast<uint32_t>(buffered());
  pos_ = end_ = buffer_.data();
  return seek_file_forward(count);
}

size_t MemoryInput::read_file(uint8_t* dst, size_t capacity) {
  size_t n = pos_ < bytes_.size() ? std::min(capacity, bytes_.size() - pos_) : 0;
  std::memcpy(dst, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

bool MemoryInput::seek_file_forward(uint32_t count) {
  pos_ += count;
  return true;
}

size_t MemoryOutput::write(const uint8_t* data, size_t count) {
  // The stored size never exceeds the limit, so the subtraction cannot wrap.
  size_t n = std::min(count, limit_ - bytes_.size());
  bytes_.append(reinterpret_cast<const char*>(data), n);
  return n;
}

void write_with_crc(Crc16& crc, const uint8_t* data, size_t count, ArchiveOutput& out) {
  if (out.write(data, count) != count) throw WriteFailed{};
  crc_update(crc, data, count);
}

size_t read_with_crc(Crc16& crc, uint8_t* data, size_t count, ArchiveInput& in) {
  size_t got = in.read(data, count);
  crc_update(crc, data, got);
  return got;
}

}  // namespace dosinst
