#include "files/file_copy.h"

#include <array>
#include <optional>

#include "files/progress_window.h"
#include "platform/dos.h"
#include "screen/screen.h"

namespace dosinst {

namespace {

// Closes the target and removes it: what is left of a failed copy.
void discard_target(Dos& dos, uint16_t handle, const std::string& target) {
  dos.close(handle);
  dos.unlink(target);
}

bool copy_blocks(Dos& dos, ProgressWindow* window, uint16_t in, uint16_t out, uint32_t total) {
  std::array<uint8_t, COPY_BLOCK> buffer;
  uint32_t remaining = total;
  uint32_t done = 0;
  while (remaining > 0) {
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

bool copy_opened(Dos& dos, ProgressWindow* window, uint16_t in, const std::string& source,
                 const std::string& target) {
  // Creating the target would empty the source when both name one file.
  if (dos.same_file(source, target)) return false;
  uint16_t out = 0;
  if (dos.create(target, 0, out) != doserr::OK) return false;
  uint32_t total = 0;
  if (dos.length(in, total) != doserr::OK || !copy_blocks(dos, window, in, out, total)) {
    discard_target(dos, out, target);
    return false;
  }
  // Written data may still sit in the handle's cache: a close that cannot
  // put it on the disk is a failed write.
  if (dos.close(out) != doserr::OK) {
    dos.unlink(target);
    return false;
  }
  return true;
}

}  // namespace

bool copy_file(Dos& dos, Screen* screen, const std::string& source, const std::string& target) {
  std::optional<ProgressWindow> window;
  if (screen) window.emplace(*screen, " Kopieren ", source, target);
  uint16_t in = 0;
  const bool opened = dos.open(source, 0, in) == doserr::OK;
  const bool ok = opened && copy_opened(dos, window ? &*window : nullptr, in, source, target);
  if (window) window->close();
  if (opened) dos.close(in);
  return ok;
}

}  // namespace dosinst
