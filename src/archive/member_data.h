// Unpacking the data of one member: past its extended headers, then chunk
// by chunk through the decoder (or copied for a stored member) into the
// output, with the running CRC. Shared by the extract command and the
// archive tool.
#pragma once

#include <cstdint>
#include <functional>

#include "archive/archive_stream.h"
#include "archive/decoder.h"
#include "archive/member_header.h"

namespace dosinst {

enum class UnpackResult { ok, read_error };

// Everything one member needs besides its streams; large, so it lives with
// the command (or the tool) rather than on each call's stack frame.
struct Unpacker {
  Crc16 crc;
  Decoder decoder;
  Window window{};
};

// Called before each chunk is written, with the bytes done including it.
using ChunkProgress = std::function<void(uint32_t done)>;

// Skips the extended headers after `header` (the stream stands right
// behind the header), sets the running CRC to 0 and writes the unpacked
// data to `out`. Leaves the stream at the next member's header. Throws
// BadTable and WriteFailed. The method must have been checked.
UnpackResult unpack_member(ArchiveInput& in, const MemberHeader& header, Unpacker& u, ArchiveOutput& out,
                           const ChunkProgress& progress = {});

}  // namespace dosinst
