/*
 * Carries archive streams over DOS handles, cutting requests to the 16-bit counts and signed
 * offsets that DOS calls take.
 */
#include "archive/dos_streams.h"

#include <algorithm>

#include "platform/dos.h"

namespace dosinst {

DosInput::~DosInput() { dos_.close(handle_); }

bool DosInput::seek_to(uint32_t offset) {
  uint32_t pos = 0;
  // From the start, then forward: the seek takes a signed offset.
  if (dos_.seek(handle_, 0, 0, pos) != doserr::OK) return false;
  drop_buffer();
  return seek_file_forward(offset);
}

size_t DosInput::read_file(uint8_t* dst, size_t capacity) {
  uint16_t got = 0;
  uint16_t n = static_cast<uint16_t>(std::min<size_t>(capacity, 0xFFFF));
  // To the buffering base class a failed read looks like the end of the file.
  if (dos_.read(handle_, dst, n, got) != doserr::OK) return 0;
  return got;
}

bool DosInput::seek_file_forward(uint32_t count) {
  uint32_t pos = 0;
  while (count > 0) {
    // The largest positive signed offset; a count of 0xFFFFFFFF takes three steps, the last of 1
    // byte.
    uint32_t step = std::min<uint32_t>(count, 0x7FFFFFFF);
    if (dos_.seek(handle_, static_cast<int32_t>(step), 1, pos) != doserr::OK) return false;
    count -= step;
  }
  return true;
}

DosOutput::~DosOutput() {
  if (open_) dos_.close(handle_);
}

size_t DosOutput::write(const uint8_t* data, size_t count) {
  if (between_writes_) between_writes_();
  size_t done = 0;
  while (done < count) {
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(count - done, 0xFFFF));
    uint16_t written = 0;
    if (dos_.write(handle_, data + done, n, written) != doserr::OK) break;
    done += written;
    // A short write ends the loop, and the caller sees it in the smaller total.
    if (written < n) break;
  }
  return done;
}

bool DosOutput::close() {
  // Cleared before closing, so the destructor does not close the handle again even when this close
  // fails.
  open_ = false;
  return dos_.close(handle_) == doserr::OK;
}

}  // namespace dosinst
