// Code lengths of a Huffman code for given symbol frequencies, limited to a
// longest code, so that the lengths fill the code space exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace dosinst::tools {

// Symbols of frequency 0 get length 0. With fewer than two used symbols
// every length is 0 (the caller sends a single code instead).
std::vector<uint8_t> huffman_lengths(const std::vector<uint32_t>& freq, unsigned max_length);

}  // namespace dosinst::tools
