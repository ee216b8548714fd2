// Text-mode streams over DOS handles: CR LF and LF end a line on reading,
// Ctrl-Z ends the file; a written LF becomes CR LF.
#include "platform/dos.h"

namespace dosinst {

namespace {
constexpr size_t BLOCK = 512;
constexpr char CTRL_Z = 0x1A;
}  // namespace

bool TextStream::fill() {
  if (eof_) return false;
  if (pos_ >= buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  }
  char block[BLOCK];
  uint16_t got = 0;
  if (dos_->read(handle_, block, static_cast<uint16_t>(BLOCK), got) != doserr::OK || got == 0) {
    eof_ = true;
    return false;
  }
  std::string_view data(block, got);
  size_t z = data.find(CTRL_Z);
  if (z != std::string_view::npos) {
    data = data.substr(0, z);
    eof_ = true;
  }
  buffer_.append(data);
  return !data.empty();
}

bool TextStream::at_eof() {
  while (pos_ >= buffer_.size())
    if (!fill()) return true;
  return false;
}

bool TextStream::read_line(std::string& line, size_t max) {
  line.clear();
  if (at_eof()) return false;
  while (line.size() < max) {
    if (pos_ >= buffer_.size() && !fill()) return true;  // last line without a line end
    char c = buffer_[pos_];
    if (c == '\n') {
      ++pos_;
      return true;
    }
    if (c == '\r') {
      // CR LF is one line end; a CR alone is kept as a character.
      if (pos_ + 1 >= buffer_.size()) fill();
      if (pos_ + 1 < buffer_.size() && buffer_[pos_ + 1] == '\n') {
        pos_ += 2;
        return true;
      }
    }
    line += c;
    ++pos_;
  }
  return true;  // a longer line goes on in the next piece
}

int TextStream::write(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  for (size_t done = 0; done < out.size();) {
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(out.size() - done, 0xFFFF));
    uint16_t written = 0;
    int rc = dos_->write(handle_, out.data() + done, n, written);
    if (rc != doserr::OK) return rc;
    if (written < n) return doserr::DISK_FULL;
    done += written;
  }
  return doserr::OK;
}

}  // namespace dosinst
