// The -lh5- compressor of the archive tool: LZ77 over an 8192-byte window
// (hash chains, lazy matching), sent in blocks whose literal/length,
// code-length and distance codes are static Huffman codes, the way the
// published method's decoder reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dosinst::tools {

struct Lh5Options {
  unsigned max_chain = 128;       // candidates tried per position
  unsigned good_length = 64;      // a match this long shortens the next search
  unsigned nice_length = 256;     // a match this long ends the search
  unsigned block_symbols = 8192;  // symbols per block (at most 65535); smaller
                                  // blocks follow changing data more closely
};

std::string lh5_compress(const uint8_t* data, size_t size, const Lh5Options& options = {});

}  // namespace dosinst::tools
