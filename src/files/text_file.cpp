/*
 * Buffers one DOS handle for reading and writing, turning CR LF into a newline on the way in and
 * back on the way out. rbuf_ and wbuf_ never hold data together: ensure() flushes before it reads,
 * and leave_reading() drops what was read ahead before a write. base_ is the file offset where the
 * buffer in use begins. The first error stays in error_ and is returned by close().
 */
#include "files/text_file.h"

#include <algorithm>

#include "platform/dos.h"

namespace dosinst {

namespace {
constexpr size_t READ_BLOCK = 4096;
constexpr size_t WRITE_BLOCK = 16384;
constexpr char CTRL_Z = 0x1A;
}  // namespace

TextFile::~TextFile() {
  // No cut here: old content beyond the written part stays unless close(true) came first.
  if (open_) close(false);
}

uint32_t TextFile::tell() const {
  return base_ + static_cast<uint32_t>(wbuf_.empty() ? rpos_ : wbuf_.size());
}

// Makes sure `ahead` unread bytes are buffered, reading more when needed.
bool TextFile::ensure(size_t ahead) {
  if (!wbuf_.empty()) flush();
  while (rbuf_.size() - rpos_ < ahead) {
    if (at_end_ || !open_) return false;
    if (rpos_ > READ_BLOCK) {  // drop consumed bytes so the buffer stays small
      // base_ takes over the dropped count, so tell() does not change: 0 + 5000 becomes 5000 + 0.
      base_ += static_cast<uint32_t>(rpos_);
      rbuf_.erase(0, rpos_);
      rpos_ = 0;
    }
    char block[READ_BLOCK];
    uint16_t got = 0;
    const int rc = dos_.read(handle_, block, static_cast<uint16_t>(READ_BLOCK), got);
    if (rc != doserr::OK && error_ == 0) error_ = rc;  // a reader must not take this for the end
    if (rc != doserr::OK || got == 0) {
      at_end_ = true;
      return false;
    }
    rbuf_.append(block, got);
  }
  return true;
}

int TextFile::next_char() {
  if (!ensure(1)) return -1;
  const char c = rbuf_[rpos_];
  // Ctrl-Z ends the text but is not consumed, so a repeated call stops here again, while
  // read_raw_rest() returns it and what follows.
  if (c == CTRL_Z) return -1;
  // Looking ahead may read another block and shift the buffer, so rpos_ is used afresh afterwards.
  // A lone CR is returned as it is.
  if (c == '\r' && ensure(2) && rbuf_[rpos_ + 1] == '\n') {
    rpos_ += 2;
    return '\n';
  }
  ++rpos_;
  return static_cast<unsigned char>(c);
}

bool TextFile::read_line(std::string& out, size_t max) {
  out.clear();
  // A line longer than max comes out in pieces over several calls. eof_ is set only when a read
  // meets the end, so it is still false after a last line that ends in a newline.
  while (out.size() < max) {
    const int c = next_char();
    if (c < 0) {
      eof_ = true;
      break;
    }
    out.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !out.empty();
}

bool TextFile::read_whole_line(std::string& out) { return read_line(out, std::string::npos); }

std::string TextFile::read_raw_rest() {
  std::string rest;
  while (ensure(1)) {
    rest.append(rbuf_, rpos_, std::string::npos);
    rpos_ = rbuf_.size();
  }
  eof_ = true;
  return rest;
}

// Before a write: put the handle where the reader stands.
void TextFile::leave_reading() {
  // With nothing read ahead there is no gap to undo, so writes in a row do not seek each time.
  // After a 4096-byte block of which 10 bytes were consumed, the seek goes back to base_ + 10.
  if (rbuf_.empty() && !at_end_) return;
  base_ += static_cast<uint32_t>(rpos_);
  rbuf_.clear();
  rpos_ = 0;
  at_end_ = false;
  uint32_t pos = 0;
  const int rc = dos_.seek(handle_, static_cast<int32_t>(base_), 0, pos);
  if (rc != doserr::OK && error_ == 0) error_ = rc;
}

void TextFile::write_raw(std::string_view bytes) {
  if (!open_) return;
  leave_reading();
  wbuf_.append(bytes);
  wrote_ = true;
  written_end_ = tell();
  if (wbuf_.size() >= WRITE_BLOCK) flush();
}

void TextFile::write(std::string_view text) {
  std::string raw;
  raw.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') raw.push_back('\r');
    raw.push_back(c);
  }
  write_raw(raw);
}

void TextFile::flush() {
  size_t done = 0;
  while (done < wbuf_.size()) {
    // The count is 16 bits wide, so 100000 pending bytes go out as 65520 and 34480.
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(wbuf_.size() - done, 0xFFF0));
    uint16_t written = 0;
    const int rc = dos_.write(handle_, wbuf_.data() + done, n, written);
    done += written;
    if (rc != doserr::OK || written < n) {
      if (error_ == 0) error_ = rc != doserr::OK ? rc : doserr::DISK_FULL;
      break;
    }
  }
  base_ += static_cast<uint32_t>(wbuf_.size());
  wbuf_.clear();
}

void TextFile::rewind() {
  // Pending bytes belong at the old position, so they must go out before the seek.
  if (!wbuf_.empty()) flush();
  rbuf_.clear();
  rpos_ = 0;
  at_end_ = false;
  eof_ = false;
  base_ = 0;
  uint32_t pos = 0;
  dos_.seek(handle_, 0, 0, pos);
}

int TextFile::close(bool cut_after_written) {
  if (!open_) return error_;
  if (!wbuf_.empty()) flush();
  if (cut_after_written && wrote_) {
    uint32_t pos = 0;
    uint16_t written = 0;
    int rc = dos_.seek(handle_, static_cast<int32_t>(written_end_), 0, pos);
    // A DOS write of zero bytes cuts the file at the current position: 500 old bytes rewritten up
    // to 120 leave 120.
    if (rc == doserr::OK) rc = dos_.write(handle_, "", 0, written);
    if (rc != doserr::OK && error_ == 0) error_ = rc;
  }
  open_ = false;
  const int rc = dos_.close(handle_);
  if (rc != doserr::OK && error_ == 0) error_ = rc;
  return error_;
}

}  // namespace dosinst
