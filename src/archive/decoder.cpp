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
  unsigned want = (63 - d.bit_count) >> 3;
  ArchiveInput& in = *d.input;
  if (d.budget >= want && in.buffered() >= want) {
    const uint8_t* p = in.peek();
    for (unsigned i = 0; i < want; ++i) {
      d.bits |= static_cast<uint64_t>(p[i]) << (56 - d.bit_count);
      d.bit_count += 8;
    }
    in.advance(want);
    d.budget -= want;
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
inline unsigned decode_symbol(Decoder& d, const HuffmanTable<Symbols, TableBits>& t) {
  unsigned next16 = peek_bits(d, 16);
  unsigned s = t.fast[next16 >> (16 - TableBits)];
  if (s >= Symbols) {
    unsigned mask = 1u << (15 - TableBits);
    while (s >= Symbols && mask != 0) {
      s = (next16 & mask) ? t.right[s] : t.left[s];
      mask >>= 1;
    }
    if (s >= Symbols) s = 0;  // unreachable for a table that make_table accepted
  }
  drop_bits(d, t.length[s]);
  return s;
}

template <unsigned Symbols, unsigned TableBits>
void set_single_code(HuffmanTable<Symbols, TableBits>& t, unsigned symbol) {
  if (symbol >= Symbols) throw BadTable{};
  t.length.fill(0);
  t.fast.fill(static_cast<uint16_t>(symbol));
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

void start_block(Decoder& d) {
  d.block_left = static_cast<uint16_t>(get_bits(d, 16));
  read_pt_lengths(d, d.t_code, TBIT, 3);
  read_c_lengths(d);
  read_pt_lengths(d, d.p_code, PBIT, 0);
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
    --d.block_left;
    refill(d);
    unsigned c = decode_symbol(d, d.c_code);
    if (c < 256) {
      w[out++] = static_cast<uint8_t>(c);
      continue;
    }
    unsigned length = c - 256 + MIN_MATCH;
    unsigned p = decode_symbol(d, d.p_code);
    unsigned distance = p == 0 ? 0 : (1u << (p - 1)) + take_bits(d, p - 1);
    d.copy_from = static_cast<uint16_t>((out - distance - 1) & (WINDOW_SIZE - 1));
    unsigned n = std::min(length, count - out);
    out = copy_from_window(d, w, out, n);
    d.match_left = static_cast<uint16_t>(length - n);
  }
}

}  // namespace dosinst
