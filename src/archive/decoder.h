// The -lh5- decoder: LZ77 over an 8192-byte window whose literals, match
// lengths and distances come in static Huffman codes sent block by block.
// The decoder writes into a buffer of its own that holds the window behind
// the bytes being decoded, with slack after them: a match is copied whole
// in 16-byte steps that may run past its end, and bytes decoded beyond
// what a call asked for are handed out by the next call.
#pragma once

#include <array>
#include <cstdint>

#include "archive/archive_stream.h"

namespace dosinst {

inline constexpr unsigned WINDOW_SIZE = 8192;
using Window = std::array<uint8_t, WINDOW_SIZE>;

// Code lengths that do not fill the code space exactly, counts larger than
// their alphabet, and the like: the stream cannot be decoded.
struct BadTable {};

namespace lh5 {
inline constexpr unsigned NC = 510;  // literals 0-255, lengths 3-256
inline constexpr unsigned NT = 19;   // code-length alphabet
inline constexpr unsigned NP = 14;   // distance bit counts 0-13
inline constexpr unsigned CBIT = 9, TBIT = 5, PBIT = 4;
inline constexpr unsigned C_TABLE_BITS = 12, PT_TABLE_BITS = 8;
inline constexpr unsigned MAX_CODE = 16;
inline constexpr unsigned MIN_MATCH = 3;
}  // namespace lh5

// One alphabet's code: the code lengths, a fast table indexed by the next
// TableBits bits, and tree nodes for the longer codes.
template <unsigned Symbols, unsigned TableBits>
struct HuffmanTable {
  std::array<uint8_t, Symbols> length{};
  // Each fast entry is a symbol (or a tree node) with its code length in
  // the high half (0 for tree nodes), so one load gives both.
  std::array<uint32_t, (1u << TableBits)> fast{};
  std::array<uint16_t, 2 * Symbols - 1> left{}, right{};
};

struct Decoder {
  ArchiveInput* input = nullptr;
  uint32_t budget = 0;      // compressed bytes of the member not yet read
  uint64_t bits = 0;        // the next bits of the stream, most significant first
  unsigned bit_count = 0;   // valid bits in `bits`
  uint32_t block_left = 0;  // symbols left in the current block (a size of 0 is 65536)
  HuffmanTable<lh5::NT, lh5::PT_TABLE_BITS> t_code;
  HuffmanTable<lh5::NC, lh5::C_TABLE_BITS> c_code;
  // For each 12-bit index: two literals whose codes together fit in its
  // bits (first | second << 8 | bits << 16, 0 when there are no two), so
  // runs of literals take one lookup for two bytes.
  std::array<uint32_t, (1u << lh5::C_TABLE_BITS)> literal_pairs{};
  bool use_pairs = false;  // the table is built for the current block
  HuffmanTable<lh5::NP, lh5::PT_TABLE_BITS> p_code;

  // The output buffer: the window (the WINDOW_SIZE bytes before `read`),
  // the bytes decoded but not handed out yet [read, write), room for more,
  // and slack for the copies that run past a match's end. When the room
  // is used up, the window and the pending bytes move back to the front.
  static constexpr unsigned ROOM = 8 * WINDOW_SIZE;
  static constexpr unsigned SLACK = 512;
  std::array<uint8_t, WINDOW_SIZE + ROOM + SLACK> buffer{};
  uint32_t read = WINDOW_SIZE;
  uint32_t write = WINDOW_SIZE;
};

// Begins a member whose data are the next `budget` bytes of `input`; the
// bytes after them are never read (the stream then supplies zero bits).
// The window starts as zeros.
void decoder_start(Decoder& d, ArchiveInput& input, uint32_t budget);
// The next `count` bytes (1-8192) of the member, valid until the next
// call. Throws BadTable.
const uint8_t* decoder_next(Decoder& d, unsigned count);
// The same, copied to the start of `window`.
void decoder_fill(Decoder& d, unsigned count, Window& window);

// Builds the fast table and tree of a code from its lengths; false when the
// lengths do not fill the code space exactly (or a length exceeds 16).
template <unsigned Symbols, unsigned TableBits>
bool make_table(HuffmanTable<Symbols, TableBits>& t);

}  // namespace dosinst
