// Random and mutated archives through the member reader and the decoder:
// no crash, no hang, no sanitizer report, and never more output than a
// member's unpacked size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "archive/member_data.h"
#include "archive/member_header.h"

namespace {

// Counts what is written instead of keeping it.
class CountingOutput : public dosinst::ArchiveOutput {
 public:
  size_t write(const uint8_t*, size_t count) override {
    written += count;
    return count;
  }
  uint64_t written = 0;
};

// Members larger than this are skipped so one input cannot run for minutes.
constexpr uint32_t MAX_FUZZ_MEMBER = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dosinst;
  MemoryInput in(std::string(reinterpret_cast<const char*>(data), size));
  auto unpacker = std::make_unique<Unpacker>();  // large tables: on the heap
  Unpacker& u = *unpacker;
  build_crc_table(u.crc);
  MemberHeader h;
  for (int members = 0; members < 64; ++members) {
    if (read_member_header(in, u.crc, h) != HeaderRead::member) break;
    if (!h.method_known() || h.unpacked > MAX_FUZZ_MEMBER) {
      if (!in.skip(h.compressed)) break;
      continue;
    }
    CountingOutput out;
    try {
      if (unpack_member(in, h, u, out) != UnpackResult::ok) break;
    } catch (const BadTable&) {
      break;
    }
    if (out.written > h.unpacked) std::abort();
  }
  return 0;
}
