// Encoding the members that `a` adds on several threads at once. Each
// member is read and encoded on its own, so its bytes do not depend on the
// thread count or on the other members; the encoded members come back in
// the order given. The members held at once (read, encoded, not yet
// written) are bounded by their size, so memory stays flat however many
// files are added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dosinst::tools {

struct MemberJob {
  std::string path;        // the host file
  std::string name;        // the name stored in the archive
  uint64_t size = 0;       // the file's size when the job was made
  uint32_t dos_stamp = 0;
};

// Gets the encoded members one by one, in the jobs' order; false stops
// the work (the writer failed).
using EncodedSink = std::function<bool(const MemberJob& job, const std::string& encoded)>;

struct PoolOptions {
  unsigned threads = 1;                     // at least 1
  bool compress = true;                     // -lh5-; false stores every member
  uint64_t held_bytes = 16u * 1024 * 1024;  // file bytes held at once (one larger member may exceed it)
};

// Encodes every job and hands each to `sink` in order. Returns "" when all
// were written, else the message of the first failure in order (a file
// that cannot be read, or "" from the sink stopping, reported as
// "cannot write").
std::string encode_members(const std::vector<MemberJob>& jobs, const PoolOptions& options, const EncodedSink& sink);

// The thread count of a run that does not name one: the machine's cores.
unsigned default_thread_count();

}  // namespace dosinst::tools
