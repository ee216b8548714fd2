#include "archive/decoder.h"

#include <algorithm>
#include <cstring>

namespace dosinst {

using namespace lh5;

namespace {

constexpr uint16_t EMPTY = 0xFFFF;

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
  unsigned s = t.fast[next16 >> (16 - TableBits)];
  if (s >= Symbols) s = walk_tree(t, s, next16);
  drop_bits(d, t.length[s]);
  return s;
}

template <unsigned Symbols, unsigned TableBits>
void set_single_code(HuffmanTable<Symbols, TableBits>& t, unsigned symbol) {
  if (symbol >= Symbols) throw BadTable{};
  t.length.fill(0);
  t.fast.fill(static_cast<uint16_t>(symbol));
  t.fast_length.fill(0);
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
    const unsigned s1 = t.fast[i], l1 = t.fast_length[i];
    if (s1 < 256 && l1 != 0 && l1 < B) {
      const unsigned j = (i << l1) & MASK;  // the bits after the first code
      const unsigned s2 = t.fast[j], l2 = t.fast_length[j];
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
  build_literal_pairs(d);
  read_pt_lengths(d, d.p_code, PBIT, 0);
}

// Copies a match whose source does not wrap and lies at least 8 bytes
// behind the destination (or ahead of it): 8 bytes at a time, none of
// which reads a byte written in the same step.
inline void copy_forward_fast(uint8_t* w, unsigned to, unsigned from, unsigned n) {
  unsigned k = 0;
  if (from > to) {
    std::memmove(w + to, w + from, n);
    return;
  }
  for (; k + 8 <= n; k += 8) std::memcpy(w + to + k, w + from + k, 8);
  for (; k < n; ++k) w[to + k] = w[from + k];
}

// Copies `n` bytes of a match inside the window; source and destination do
// not wrap. An overlapping copy repeats the pattern, as LZ77 requires.
inline void copy_match(uint8_t* w, unsigned to, unsigned from, unsigned n) {
  if (from > to || to - from >= n) {
    std::memmove(w + to, w + from, n);
  } else {
    for (unsigned k = 0; k < n; ++k) w[to + k] = w[from + k];
  }
}

// Copies up to `n` bytes from d.copy_from to position `to`, wrapping the
// source at the window's end; returns the new output position.
inline unsigned copy_from_window(Decoder& d, uint8_t* w, unsigned to, unsigned n) {
  while (n > 0) {
    unsigned run = std::min(n, WINDOW_SIZE - d.copy_from);
    copy_match(w, to, d.copy_from, run);
    to += run;
    n -= run;
    d.copy_from = static_cast<uint16_t>((d.copy_from + run) & (WINDOW_SIZE - 1));
  }
  return to;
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
  t.fast_length.fill(0);
  unsigned next_node = Symbols;
  for (unsigned s = 0; s < Symbols; ++s) {
    unsigned len = t.length[s];
    if (len == 0) continue;
    uint32_t code = start[len];
    start[len] += 1u << (MAX_CODE - len);
    if (len <= TableBits) {
      unsigned first = code >> (MAX_CODE - TableBits);
      unsigned last = (code + (1u << (MAX_CODE - len))) >> (MAX_CODE - TableBits);
      std::fill(t.fast.begin() + first, t.fast.begin() + last, static_cast<uint16_t>(s));
      std::fill(t.fast_length.begin() + first, t.fast_length.begin() + last, static_cast<uint8_t>(len));
      continue;
    }
    // Longer codes go on from the fast table's entry into the tree, one
    // node per further bit.
    uint16_t* slot = &t.fast[code >> (MAX_CODE - TableBits)];
    for (unsigned k = TableBits; k < len; ++k) {
      if (*slot == EMPTY) {
        if (next_node >= 2 * Symbols - 1) return false;
        t.left[next_node] = t.right[next_node] = EMPTY;
        *slot = static_cast<uint16_t>(next_node++);
      } else if (*slot < Symbols) {
        return false;
      }
      slot = (code >> (MAX_CODE - 1 - k)) & 1 ? &t.right[*slot] : &t.left[*slot];
    }
    if (*slot != EMPTY) return false;
    *slot = static_cast<uint16_t>(s);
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
  d.match_left = 0;
  refill(d);
}

// The hot loop keeps the bit buffer in locals: stores into the window (a
// byte array) would otherwise force it to be reloaded after every byte.
void decoder_fill(Decoder& d, unsigned count, Window& window) {
  uint8_t* w = window.data();
  unsigned out = 0;
  if (d.match_left > 0) {
    unsigned n = std::min<unsigned>(d.match_left, count);
    out = copy_from_window(d, w, 0, n);
    d.match_left = static_cast<uint16_t>(d.match_left - n);
  }
  while (out < count) {
    if (d.block_left == 0) start_block(d);
    refill(d);
    uint64_t bits = d.bits;
    unsigned have = d.bit_count;
    unsigned left = d.block_left;
    // One refill leaves at least 57 bits; a symbol takes at most 44.
    while (out < count && left != 0 && have >= 44) {
      if (left >= 2 && out + 2 <= count) {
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
      unsigned c = d.c_code.fast[next16 >> (16 - C_TABLE_BITS)];
      unsigned len = d.c_code.fast_length[next16 >> (16 - C_TABLE_BITS)];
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
      unsigned p = d.p_code.fast[next16 >> (16 - PT_TABLE_BITS)];
      len = d.p_code.fast_length[next16 >> (16 - PT_TABLE_BITS)];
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
      const unsigned length = c - 256 + MIN_MATCH;
      const unsigned from = (out - distance - 1) & (WINDOW_SIZE - 1);
      const unsigned n = std::min(length, count - out);
      if (from + n <= WINDOW_SIZE && (from > out || out - from >= 8)) {
        // No wrap, and source and destination at least 8 bytes apart (or
        // the source ahead): copied in 8-byte steps.
        copy_forward_fast(w, out, from, n);
        out += n;
        d.copy_from = static_cast<uint16_t>((from + n) & (WINDOW_SIZE - 1));
      } else {
        d.copy_from = static_cast<uint16_t>(from);
        out = copy_from_window(d, w, out, n);
      }
      if (n < length) {
        d.match_left = static_cast<uint16_t>(length - n);
        break;
      }
    }
    d.bits = bits;
    d.bit_count = have;
    d.block_left = left;
  }
}

}  // namespace dosinst
