#include "dialogs/child_output.h"

#include <optional>

#include "platform/cp437.h"

namespace dosinst {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t SUB = 0x1A;

bool teletype_control(uint8_t b) { return b == BEL || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D; }

}  // namespace

void ChildOutputFilter::feed(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::text:
        text_byte(b, out);
        break;
      case State::escape:
        escape_byte(b);
        break;
      case State::escape_intermediate:
        // ESC, intermediates 20h-2Fh, then one final byte.
        if (b >= 0x30 || b == CAN || b == SUB) state_ = State::text;
        else if (b == ESC) state_ = State::escape;
        break;
      case State::csi:
        // Parameters and intermediates until a final byte 40h-7Eh.
        if ((b >= 0x40 && b <= 0x7E) || b == CAN || b == SUB) state_ = State::text;
        else if (b == ESC) state_ = State::escape;
        break;
      case State::string:
        // Operating-system commands and device strings end with BEL or ESC \.
        if (b == BEL || b == CAN || b == SUB) state_ = State::text;
        else if (b == ESC) state_ = State::string_escape;
        break;
      case State::string_escape:
        if (b == '\\') state_ = State::text;
        else escape_byte(b);
        break;
    }
  }
}

void ChildOutputFilter::text_byte(uint8_t b, std::string& out) {
  if (!utf8_.empty()) {
    if ((b & 0xC0) == 0x80) {
      utf8_ += static_cast<char>(b);
      if (utf8_.size() < utf8_need_) return;
      size_t length = 0;
      const std::optional<char32_t> cp = decode_utf8_char(utf8_, length);
      if (!cp) {
        flush_utf8_raw(out);
        return;
      }
      utf8_.clear();
      if (*cp >= 0x80 && *cp < 0xA0) return;  // C1 controls
      // The glyphs of 01h-1Fh would act as control codes on the teletype.
      const std::optional<uint8_t> cell = cp437_of_character(*cp);
      out += static_cast<char>(cell && *cell >= 0x20 ? *cell : '?');
      return;
    }
    flush_utf8_raw(out);
  }
  if (b == ESC) {
    state_ = State::escape;
    return;
  }
  if (b < 0x20) {
    if (teletype_control(b)) out += static_cast<char>(b);
    return;
  }
  if (b == 0x7F) return;
  if (b < 0x80) {
    out += static_cast<char>(b);
    return;
  }
  utf8_need_ = utf8_sequence_length(b);
  if (utf8_need_ == 0) {
    out += static_cast<char>(b);  // not UTF-8: taken as a code page 437 byte
    return;
  }
  utf8_ += static_cast<char>(b);
}

void ChildOutputFilter::escape_byte(uint8_t b) {
  if (b == '[') state_ = State::csi;
  else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') state_ = State::string;
  else if (b >= 0x20 && b <= 0x2F) state_ = State::escape_intermediate;
  else if (b == ESC) state_ = State::escape;
  else state_ = State::text;  // a two-byte sequence, or a cancelled one
}

void ChildOutputFilter::flush_utf8_raw(std::string& out) {
  out += utf8_;
  utf8_.clear();
  utf8_need_ = 0;
}

}  // namespace dosinst
