#include "archive/decoder.h"

#include <algorithm>
#include <cstring>

namespace dosinst {

using namespace lh5;

namespace {

constexpr uint16_t EMPTY = 0xFFFF;
constexpr unsigned MAX_MATCH_BYTES = 256;
constexpr uint32_t PAIR_BLOCK_SYMBOLS = 16384;

// Keeps at least 57 bits in the buffer: enough for one literal/length code,
// one distance code and its extra bits. Past the member's budget (or the
// end of the file) the stream reads as zero bytes.
inline void refill(Decoder& d) {
  if (d.bit_count > 56) return;
  ArchiveInput& in = *d.input;
  if (d.budget >= 8 && in.buffered() >= 8) {
    // Eight bytes at once: the bits beyond the whole bytes taken are the
    // stream's next bits, which the next refill puts in the same place.
    uint64_t v;
    std::memcpy(&v, in.peek(), 8);
    v = __builtin_bswap64(v);
    d.bits |= v >> d.bit_count;
    unsigned bytes = (63 - d.bit_count) >> 3;
    d.bit_count += bytes * 8;
    in.advance(bytes);
    d.budget -= bytes;
    return;
  }
  while (d.bit_count <= 56) {
    uint64_t byte = 0;
    if (d.budget > 0) {
      --d.budget;
      int c = in.get();
      if (c >= 0) byte = static_cast<uint64_t>(c);
    }
    d.bits |= byte << (56 - d.bit_count);
    d.bit_count += 8;
  }
}

inline unsigned peek_bits(const Decoder& d, unsigned n) { return static_cast<unsigned>(d.bits >> (64 - n)); }

inline void drop_bits(Decoder& d, unsigned n) {
  d.bits <<= n;
  d.bit_count -= n;
}

// n <= 16; callers refill first.
inline unsigned take_bits(Decoder& d, unsigned n) {
  if (n == 0) return 0;
  unsigned v = peek_bits(d, n);
  drop_bits(d, n);
  return v;
}

inline unsigned get_bits(Decoder& d, unsigned n) {
  refill(d);
  return take_bits(d, n);
}

template <unsigned Symbols, unsigned TableBits>
inline unsigned walk_tree(const HuffmanTable<Symbols, TableBits>& t, unsigned s, unsigned next16) {
  unsigned mask = 1u << (15 - TableBits);
  while (s >= Symbols && mask != 0) {
    s = (next16 & mask) ? t.right[s] : t.left[s];
    mask >>= 1;
  }
  return s < Symbols ? s : 0;  // 0 is unreachable for a table make_table accepted
}

template <unsigned Symbols, unsigned TableBits>
inline unsigned decode_symbol(Decoder& d, const HuffmanTable<Symbols, TableBits>& t) {
  unsigned next16 = peek_bits(d, 16);
  unsigned s = t.fast[next16 >> (16 - TableBits)] & 0xFFFF;
  if (s >= Symbols) s = walk_tree(t, s, next16);
  drop_bits(d, t.length[s]);
  return s;
}

template <unsigned Symbols, unsigned TableBits>
void set_single_code(HuffmanTable<Symbols, TableBits>& t, unsigned symbol) {
  if (symbol >= Symbols) throw BadTable{};
  t.length.fill(0);
  t.fast.fill(symbol);
}

// Code lengths of the code-length and the distance alphabet: 3 bits each,
// 7 extended by a run of 1 bits; after the `special`-th length a 2-bit count
// of zero lengths follows.
template <unsigned Symbols>
void read_pt_lengths(Decoder& d, HuffmanTable<Symbols, PT_TABLE_BITS>& t, unsigned count_bits, unsigned special) {
  unsigned n = get_bits(d, count_bits);
  if (n == 0) {
    set_single_code(t, get_bits(d, count_bits));
    return;
  }
  if (n > Symbols) throw BadTable{};
  unsigned i = 0;
  while (i < n) {
    refill(d);
    unsigned len = take_bits(d, 3);
    if (len == 7) {
      while (take_bits(d, 1) == 1) {
        if (++len > MAX_CODE) throw BadTable{};
      }
    }
    t.length[i++] = static_cast<uint8_t>(len);
    if (i == special) {
      unsigned zeros = take_bits(d, 2);
      if (i + zeros > Symbols) throw BadTable{};
      while (zeros-- > 0) t.length[i++] = 0;
    }
  }
  std::fill(t.length.begin() + i, t.length.end(), 0);
  if (!make_table(t)) throw BadTable{};
}

// Code lengths of the literal/length alphabet, themselves coded with the
// code-length code: 0 = one zero, 1 = 3-18 zeros, 2 = 20-531 zeros,
// k >= 3 = length k - 2.
void read_c_lengths(Decoder& d) {
  unsigned n = get_bits(d, CBIT);
  if (n == 0) {
    set_single_code(d.c_code, get_bits(d, CBIT));
    return;
  }
  if (n > NC) throw BadTable{};
  unsigned i = 0;
  while (i < n) {
    refill(d);
    unsigned c = decode_symbol(d, d.t_code);
    if (c <= 2) {
      unsigned zeros = c == 0 ? 1 : c == 1 ? take_bits(d, 4) + 3 : take_bits(d, CBIT) + 20;
      if (i + zeros > NC) throw BadTable{};
      std::fill_n(d.c_code.length.begin() + i, zeros, 0);
      i += zeros;
    } else {
      d.c_code.length[i++] = static_cast<uint8_t>(c - 2);
    }
  }
  std::fill(d.c_code.length.begin() + i, d.c_code.length.end(), 0);
  if (!make_table(d.c_code)) throw BadTable{};
}

void build_literal_pairs(Decoder& d) {
  constexpr unsigned B = C_TABLE_BITS, MASK = (1u << B) - 1;
  const auto& t = d.c_code;
  for (unsigned i = 0; i <= MASK; ++i) {
    uint32_t pair = 0;
    const unsigned s1 = t.fast[i] & 0xFFFF, l1 = t.fast[i] >> 16;
    if (s1 < 256 && l1 != 0 && l1 < B) {
      const unsigned j = (i << l1) & MASK;  // the bits after the first code
      const unsigned s2 = t.fast[j] & 0xFFFF, l2 = t.fast[j] >> 16;
      if (s2 < 256 && l2 != 0 && l1 + l2 <= B) pair = s1 | s2 << 8 | (l1 + l2) << 16;
    }
    d.literal_pairs[i] = pair;
  }
}

void start_block(Decoder& d) {
  // The 16-bit count wraps: a block of size 0 holds 65536 symbols.
  d.block_left = get_bits(d, 16);
  if (d.block_left == 0) d.block_left = 0x10000;
  read_pt_lengths(d, d.t_code, TBIT, 3);
  read_c_lengths(d);
  // The pair table costs about as much to build as it saves on a block of
  // 8192 symbols; only longer blocks use it.
  d.use_pairs = d.block_left >= PAIR_BLOCK_SYMBOLS;
  if (d.use_pairs) build_literal_pairs(d);
  read_pt_lengths(d, d.p_code, PBIT, 0);
}

// Copies a match of `n` bytes from `from` (`to` - `from` bytes back) to
// `to` in 16-byte steps, which may write up to 15 bytes past its end. A
// source at least 16 bytes back never reads a byte of the same step; a
// nearer one repeats its pattern, as LZ77 requires.
inline void copy_match(uint8_t* to, const uint8_t* from, unsigned n) {
  const size_t back = static_cast<size_t>(to - from);
  if (back >= 16) {
    for (unsigned k = 0; k < n; k += 16) std::memcpy(to + k, from + k, 16);
  } else if (back == 1) {
    std::memset(to, *from, n);
  } else {
    for (unsigned k = 0; k < n; ++k) to[k] = from[k];
  }
}

// Moves the window and the pending bytes back to the front of the buffer
// when the room after them cannot take another call's bytes and a match.
inline void make_room(Decoder& d) {
  if (d.write + WINDOW_SIZE + MAX_MATCH_BYTES <= WINDOW_SIZE + Decoder::ROOM) return;
  const uint32_t keep_from = d.read - WINDOW_SIZE;
  std::memmove(d.buffer.data(), d.buffer.data() + keep_from, d.write - keep_from);
  d.read -= keep_from;
  d.write -= keep_from;
}

}  // namespace

template <unsigned Symbols, unsigned TableBits>
bool make_table(HuffmanTable<Symbols, TableBits>& t) {
  std::array<uint32_t, MAX_CODE + 2> count{}, start{};
  for (unsigned s = 0; s < Symbols; ++s) {
    if (t.length[s] > MAX_CODE) return false;
    ++count[t.length[s]];
  }
  uint32_t total = 0;
  for (unsigned len = 1; len <= MAX_CODE; ++len) {
    start[len] = total;
    total += count[len] << (MAX_CODE - len);
  }
  if (total != (1u << MAX_CODE)) return false;

  t.fast.fill(EMPTY);
  unsigned next_node = Symbols;
  auto new_node = [&](uint16_t& at) {
    if (next_node >= 2 * Symbols - 1) return false;
    t.left[next_node] = t.right[next_node] = EMPTY;
    at = static_cast<uint16_t>(next_node++);
    return true;
  };
  for (unsigned s = 0; s < Symbols; ++s) {
    unsigned len = t.length[s];
    if (len == 0) continue;
    uint32_t code = start[len];
    start[len] += 1u << (MAX_CODE - len);
    if (len <= TableBits) {
      unsigned first = code >> (MAX_CODE - TableBits);
      unsigned last = (code + (1u << (MAX_CODE - len))) >> (MAX_CODE - TableBits);
      std::fill(t.fast.begin() + first, t.fast.begin() + last, s | len << 16);
      continue;
    }
    // Longer codes go on from the fast table's entry into the tree, one
    // node per further bit.
    uint32_t& entry = t.fast[code >> (MAX_CODE - TableBits)];
    if (entry == EMPTY) {
      uint16_t node = 0;
      if (!new_node(node)) return false;
      entry = node;
    } else if (entry < Symbols) {
      return false;
    }
    unsigned node = entry;
    for (unsigned k = TableBits; k < len; ++k) {
      uint16_t& child = (code >> (MAX_CODE - 1 - k)) & 1 ? t.right[node] : t.left[node];
      if (k + 1 == len) {
        if (child != EMPTY) return false;
        child = static_cast<uint16_t>(s);
        break;
      }
      if (child == EMPTY) {
        if (!new_node(child)) return false;
      } else if (child < Symbols) {
        return false;
      }
      node = child;
    }
  }
  return true;
}

template bool make_table(HuffmanTable<NT, PT_TABLE_BITS>&);
template bool make_table(HuffmanTable<NC, C_TABLE_BITS>&);
template bool make_table(HuffmanTable<NP, PT_TABLE_BITS>&);

void decoder_start(Decoder& d, ArchiveInput& input, uint32_t budget) {
  d.input = &input;
  d.budget = budget;
  d.bits = 0;
  d.bit_count = 0;
  d.block_left = 0;
  std::memset(d.buffer.data(), 0, WINDOW_SIZE);
  d.read = d.write = WINDOW_SIZE;
  refill(d);
}

// The hot loop keeps the bit buffer and the output position in locals:
// stores into the buffer (a byte array) would otherwise force them to be
// reloaded after every byte.
const uint8_t* decoder_next(Decoder& d, unsigned count) {
  make_room(d);
  uint8_t* const w = d.buffer.data();
  const uint32_t target = d.read + count;
  uint32_t out = d.write;
  ArchiveInput& in = *d.input;
  while (out < target) {
    if (d.block_left == 0) start_block(d);
    refill(d);
    uint64_t bits = d.bits;
    unsigned have = d.bit_count;
    unsigned left = d.block_left;
    const bool pairs = d.use_pairs;
    // The input's buffered bytes of this member, taken eight at a time
    // inside the loop; near their end the refill above takes over.
    const uint8_t* const first = in.peek();
    const uint8_t* ip = first;
    const uint8_t* const ip_end = first + std::min<size_t>(in.buffered(), d.budget);
    while (out < target && left != 0) {
      // A symbol takes at most 44 bits.
      if (have < 44) {
        if (ip_end - ip < 8) break;
        uint64_t v;
        std::memcpy(&v, ip, 8);
        bits |= __builtin_bswap64(v) >> have;
        const unsigned bytes = (63 - have) >> 3;
        have += bytes * 8;
        ip += bytes;
      }
      if (pairs && left >= 2) {
        // The second literal may land past the target: it is the stream's
        // next byte all the same, handed out by the next call.
        const uint32_t pair = d.literal_pairs[bits >> (64 - C_TABLE_BITS)];
        if (pair != 0) {
          w[out] = static_cast<uint8_t>(pair);
          w[out + 1] = static_cast<uint8_t>(pair >> 8);
          out += 2;
          left -= 2;
          bits <<= pair >> 16;
          have -= pair >> 16;
          continue;
        }
      }
      --left;
      unsigned next16 = static_cast<unsigned>(bits >> 48);
      const uint32_t ce = d.c_code.fast[next16 >> (16 - C_TABLE_BITS)];
      unsigned c = ce & 0xFFFF;
      unsigned len = ce >> 16;
      if (c >= NC) {
        c = walk_tree(d.c_code, c, next16);
        len = d.c_code.length[c];
      }
      bits <<= len;
      have -= len;
      if (c < 256) {
        w[out++] = static_cast<uint8_t>(c);
        continue;
      }
      next16 = static_cast<unsigned>(bits >> 48);
      const uint32_t pe = d.p_code.fast[next16 >> (16 - PT_TABLE_BITS)];
      unsigned p = pe & 0xFFFF;
      len = pe >> 16;
      if (p >= NP) {
        p = walk_tree(d.p_code, p, next16);
        len = d.p_code.length[p];
      }
      bits <<= len;
      have -= len;
      unsigned distance = 0;
      if (p != 0) {
        unsigned extra = p - 1;
        distance = (1u << extra) + (extra ? static_cast<unsigned>(bits >> (64 - extra)) : 0);
        bits <<= extra;
        have -= extra;
      }
      // The window holds 8192 bytes behind `out`, and a distance is at
      // most 8191: the source is always inside the buffer.
      const unsigned length = c - 256 + MIN_MATCH;
      copy_match(w + out, w + out - distance - 1, length);
      out += length;
    }
    in.advance(static_cast<size_t>(ip - first));
    d.budget -= static_cast<uint32_t>(ip - first);
    d.bits = bits;
    d.bit_count = have;
    d.block_left = left;
  }
  d.write = out;
  const uint8_t* result = w + d.read;
  d.read = target;
  return result;
}

void decoder_fill(Decoder& d, unsigned count, Window& window) {
  std::memcpy(window.data(), decoder_next(d, count), count);
}

}  // namespace dosinst
