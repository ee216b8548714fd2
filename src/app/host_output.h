// A file written by a host option (--log, --screen, --record and the
// like): an output stream over the file that remembers the first write
// that failed and why, so the run can say so once it has finished instead
// of losing the file's content in silence.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace dosinst {

class HostOutputFile {
 public:
  // Opens (creates or empties) `path` for the host option `option`
  // ("--log"). Null with `error` set when it cannot be opened.
  static std::unique_ptr<HostOutputFile> open(const std::string& option, const std::string& path,
                                              std::string& error);
  ~HostOutputFile();
  HostOutputFile(const HostOutputFile&) = delete;
  HostOutputFile& operator=(const HostOutputFile&) = delete;

  std::ostream& stream() { return stream_; }
  // Puts what is buffered into the file and closes it; later writes fail.
  void close();
  bool failed() const { return error_number_ != 0; }
  // "--log: cannot write '/x/log.txt': No space left on device"; empty
  // while nothing failed.
  std::string failure() const;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(HostOutputFile& file);

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    HostOutputFile& file_;
    char data_[4096];
  };
  HostOutputFile(std::string option, std::string path, int fd);
  // Writes the bytes to the file; false (with the cause kept) when they
  // could not all be written.
  bool write_out(const char* data, size_t size);

  std::string option_, path_;
  int fd_;
  int error_number_ = 0;
  Buffer buffer_;
  std::ostream stream_;
};

// After the run: every output file is closed, each failed one is reported
// through `say` with the installer's own exit code, and the run's exit
// code becomes 2 when any failed.
template <typename Say>
int report_output_failures(const std::vector<HostOutputFile*>& files, int code, Say say) {
  bool any = false;
  for (HostOutputFile* f : files) {
    if (f == nullptr) continue;
    f->close();
    if (!f->failed()) continue;
    say(f->failure() + " (the installer ended with exit code " + std::to_string(code) + ")");
    any = true;
  }
  return any ? 2 : code;
}

}  // namespace dosinst
