#include "files/file_copy.h"

#include <array>
#include <optional>

#include "files/progress_window.h"
#include "files/replacement.h"
#include "platform/dos.h"
#include "screen/screen.h"

namespace dosinst {

namespace {

// An open DOS handle, closed when it goes (also when the run ends in the
// middle of a copy). close() reports what the handle's close said.
class OpenHandle {
 public:
  OpenHandle(Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  ~OpenHandle() { close(); }
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  uint16_t handle() const { return handle_; }
  int close() {
    if (!open_) return doserr::OK;
    open_ = false;
    return dos_.close(handle_);
  }

 private:
  Dos& dos_;
  uint16_t handle_;
  bool open_ = true;
};

bool copy_blocks(Dos& dos, ProgressWindow* window, uint16_t in, uint16_t out, uint32_t total,
                 const BlockCheck& between_blocks) {
  std::array<uint8_t, COPY_BLOCK> buffer;
  uint32_t remaining = total;
  uint32_t done = 0;
  while (remaining > 0) {
    if (between_blocks) between_blocks();
    const uint16_t n = static_cast<uint16_t>(remaining > COPY_BLOCK ? COPY_BLOCK : remaining);
    uint16_t got = 0;
    if (dos.read(in, buffer.data(), n, got) != doserr::OK || got < n) return false;
    if (window) {
      done += n;
      window->update(done, total);
    }
    uint16_t written = 0;
    if (dos.write(out, buffer.data(), n, written) != doserr::OK || written < n) return false;
    remaining -= n;
  }
  return true;
}

bool copy_opened(Dos& dos, TempNames& names, ProgressWindow* window, uint16_t in, const std::string& source,
                 const std::string& target, const BlockCheck& between_blocks) {
  // A copy onto its own source would replace the file by itself at best.
  if (dos.same_file(source, target)) return false;
  Replacement replacement(dos, names, target, TempKind::copy);
  if (!replacement.target_replaceable()) return false;
  uint16_t handle = 0;
  if (replacement.create(handle) != doserr::OK) return false;
  OpenHandle out(dos, handle);
  uint32_t total = 0;
  if (dos.length(in, total) != doserr::OK || !copy_blocks(dos, window, in, handle, total, between_blocks))
    return false;
  // Written data may still sit in the handle's cache: a close that cannot
  // put it on the disk is a failed write.
  if (out.close() != doserr::OK) return false;
  return replacement.commit() == doserr::OK;
}

}  // namespace

bool copy_file(Dos& dos, TempNames& names, Screen* screen, const std::string& source, const std::string& target,
               const BlockCheck& between_blocks) {
  std::optional<ProgressWindow> window;
  if (screen) window.emplace(*screen, " Kopieren ", source, target);
  uint16_t handle = 0;
  bool ok = false;
  if (dos.open(source, 0, handle) == doserr::OK) {
    OpenHandle in(dos, handle);
    ok = copy_opened(dos, names, window ? &*window : nullptr, handle, source, target, between_blocks);
  }
  if (window) window->close();
  return ok;
}

}  // namespace dosinst
