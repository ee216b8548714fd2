// What a program run by the exec commands writes to its terminal, turned
// into what the BIOS teletype can show: escape and control sequences are
// dropped, UTF-8 becomes code page 437 where the code page has the
// character. Bytes that are not UTF-8 pass as they are (a DOS program's
// own code page 437 text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dosinst {

class ChildOutputFilter {
 public:
  // Appends to `out` the bytes for the teletype: printable code page 437
  // characters and BEL, backspace, tab, CR and LF. Sequences split across
  // calls are completed by the next call.
  void feed(std::string_view bytes, std::string& out);

 private:
  enum class State { text, escape, escape_intermediate, csi, string, string_escape };
  void text_byte(uint8_t b, std::string& out);
  void escape_byte(uint8_t b);
  void flush_utf8_raw(std::string& out);

  State state_ = State::text;
  std::string utf8_;   // a UTF-8 sequence begun but not complete
  size_t utf8_need_ = 0;
};

}  // namespace dosinst
