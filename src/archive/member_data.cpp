#include "archive/member_data.h"

#include <algorithm>

namespace dosinst {

namespace {

// Moves past the chain of extended headers; returns the member's data
// size (the compressed size less the extended headers), or false when the
// stream ends inside the chain.
bool skip_extensions(ArchiveInput& in, const MemberHeader& h, uint32_t& data_size) {
  data_size = h.compressed;
  uint16_t size = h.first_extension_size();
  while (size != 0) {
    // An extended header shorter than its own size field cannot be skipped.
    if (size < 2 || size > data_size) return false;
    data_size -= size;
    if (!in.skip(size - 2u)) return false;
    int lo = in.get(), hi = in.get();
    if (lo < 0 || hi < 0) return false;
    size = static_cast<uint16_t>(lo | hi << 8);
  }
  return true;
}

}  // namespace

UnpackResult unpack_member(ArchiveInput& in, const MemberHeader& h, Unpacker& u, ArchiveOutput& out,
                           const ChunkProgress& progress) {
  uint32_t data_size = 0;
  if (!skip_extensions(in, h, data_size)) return UnpackResult::read_error;
  const bool stored = h.method_byte() == '0';
  u.crc.value = 0;
  if (!stored) decoder_start(u.decoder, in, data_size);
  uint32_t remaining = h.unpacked, done = 0, stored_left = data_size;
  while (remaining != 0) {
    uint32_t n = std::min<uint32_t>(remaining, WINDOW_SIZE);
    const uint8_t* chunk = u.window.data();
    if (stored) {
      if (n > stored_left || in.read(u.window.data(), n) < n) return UnpackResult::read_error;
      stored_left -= n;
    } else {
      chunk = decoder_next(u.decoder, n);
    }
    done += n;
    if (progress) progress(done);
    write_with_crc(u.crc, chunk, n, out);
    remaining -= n;
  }
  // Whatever the member's data hold beyond what was needed is passed over,
  // so the next header is found even behind padding.
  uint32_t unread = stored ? stored_left : u.decoder.budget;
  if (!in.skip(unread)) return UnpackResult::read_error;
  return UnpackResult::ok;
}

}  // namespace dosinst
