// A text-mode stream over a DOS handle, as the C runtime of the era gives
// it: reads turn CR LF into LF and stop at Ctrl-Z, writes turn LF into
// CR LF, and one position is shared by reading and writing. Reads and
// writes are buffered; a write that cannot reach the disk is reported no
// later than close().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dosinst {

class Dos;

class TextFile {
 public:
  TextFile(Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Reads like fgets with room for `max` characters: stops after a line
  // feed (kept in `out`) or after `max` characters. False when nothing was
  // read because the end of the file was met.
  bool read_line(std::string& out, size_t max);
  // Reads one whole line however long it is (line feed kept).
  bool read_whole_line(std::string& out);
  // Set once a read met the end of the file (or a Ctrl-Z).
  bool eof() const { return eof_; }
  // The raw bytes from the current position to the end of the file,
  // Ctrl-Z and all (what a text-mode read does not show).
  std::string read_raw_rest();

  // Text-mode write; the first failure is kept and returned by close().
  void write(std::string_view text);
  void write_raw(std::string_view bytes);
  bool written() const { return wrote_; }
  // The first failed read or write (0: none).
  int error() const { return error_; }

  // Byte offset in the file of the current position.
  uint32_t tell() const;
  void rewind();

  // Writes what is buffered; with `cut_after_written` a file that was
  // written to ends where the last write ended. Closes the handle and
  // returns the first error of any write, the cut or the close.
  int close(bool cut_after_written = false);
  bool is_open() const { return open_; }

 private:
  int next_char();
  bool ensure(size_t ahead);
  void leave_reading();
  void flush();

  Dos& dos_;
  uint16_t handle_;
  bool open_ = true;
  uint32_t base_ = 0;      // file offset of rbuf_[0], or of wbuf_[0]
  std::string rbuf_;       // raw bytes read ahead
  size_t rpos_ = 0;        // bytes of rbuf_ consumed
  bool at_end_ = false;    // the handle returned no more bytes
  std::string wbuf_;       // raw bytes not yet written
  bool eof_ = false;
  bool wrote_ = false;
  uint32_t written_end_ = 0;
  int error_ = 0;
};

}  // namespace dosinst
