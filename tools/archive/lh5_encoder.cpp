/*
 * Compresses a buffer into one stream of Huffman-coded blocks. lh5_compress walks the data, asks
 * MatchFinder for the longest earlier copy and queues literals and matches as Symbols; a full
 * queue goes to send_block, which counts the symbols, sends the code lengths and then the coded
 * symbols through BitOutput. A position has to be inserted into the finder before later ones can
 * match it. Blocks follow each other without byte alignment, and padding is added just once, at
 * the end.
 */
#include "lh5_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "archive/decoder.h"
#include "huffman_lengths.h"

namespace dosinst::tools {

using namespace lh5;

namespace {

constexpr unsigned MAX_MATCH = 256;
constexpr unsigned MAX_DISTANCE = WINDOW_SIZE;  // pos - candidate, copy starts distance - 1 + 1 back
constexpr unsigned HASH_BITS = 15;

// Collects bits, most significant first, and hands them on as whole bytes. Between calls acc_
// holds fewer than 8 pending bits, so a put of up to 31 bits cannot overflow it.
class BitOutput {
 public:
  void put(unsigned count, uint32_t value) {
    if (count == 0) return;
    acc_ = acc_ << count | (value & ((1u << count) - 1));
    n_ += count;
    while (n_ >= 8) {
      n_ -= 8;
      out_.push_back(static_cast<char>(acc_ >> n_));
    }
    acc_ &= (uint64_t{1} << n_) - 1;
  }
  std::string finish() {
    // Fills the last byte with zero bits; the object is spent afterwards because its string is
    // moved out.
    if (n_ > 0) put(8 - n_, 0);
    return std::move(out_);
  }

 private:
  std::string out_;
  uint64_t acc_ = 0;
  unsigned n_ = 0;
};

struct Symbol {
  uint16_t code;      // 0-255 literal, 256-509 match length + 253
  uint16_t distance;  // match: bytes back less one
};

// The number of significant bits in d: 0 gives 0, 1 gives 1, 5 gives 3.
unsigned distance_class(unsigned d) {
  unsigned p = 0;
  while (d >> p) ++p;
  return p;
}

// Canonical codes: shorter first, symbols in order within a length.
template <size_t N>
std::array<uint16_t, N> codes_for(const std::vector<uint8_t>& len) {
  std::array<uint16_t, N> code{};
  uint32_t next = 0;
  for (unsigned l = 1; l <= MAX_CODE; ++l) {
    for (size_t s = 0; s < N; ++s)
      if (len[s] == l) code[s] = static_cast<uint16_t>(next++);
    // Moving to the next length appends a zero bit to the next free code: lengths 1, 2, 2 yield 0,
    // 10, 11.
    next <<= 1;
  }
  return code;
}

size_t used_count(const std::vector<uint32_t>& freq) {
  return static_cast<size_t>(std::count_if(freq.begin(), freq.end(), [](uint32_t f) { return f != 0; }));
}

unsigned only_symbol(const std::vector<uint32_t>& freq) {
  for (unsigned s = 0; s < freq.size(); ++s)
    if (freq[s] != 0) return s;
  return 0;
}

// The literal/length code lengths as the code-length alphabet sends them:
// runs of zeros as symbols 0-2, a length k as k + 2. `emit` gets each
// code-length symbol with its extra bits (count, value).
template <typename Emit>
void walk_c_lengths(const std::vector<uint8_t>& c_len, Emit emit) {
  size_t n = c_len.size();
  while (n > 0 && c_len[n - 1] == 0) --n;
  size_t i = 0;
  while (i < n) {
    unsigned k = c_len[i++];
    if (k != 0) {
      emit(k + 2, 0, 0);
      continue;
    }
    unsigned run = 1;
    while (i < n && c_len[i] == 0) {
      ++i;
      ++run;
    }
    // The long form starts at 20 and the 4-bit form ends at 3 + 15 = 18, so a run of 19 fits
    // neither and is split into one zero and a run of 18.
    if (run <= 2) {
      for (unsigned r = 0; r < run; ++r) emit(0, 0, 0);
    } else if (run <= 18) {
      emit(1, 4, run - 3);
    } else if (run == 19) {
      emit(0, 0, 0);
      emit(1, 4, 15);
    } else {
      emit(2, CBIT, run - 20);
    }
  }
}

// Sends lengths up to the last nonzero one. Up to 6 they take 3 bits; above that, a row of ones
// closed by a zero: 7 is 1110, 8 is 11110. After the length at index `special` - 1, two bits give
// the number of zero lengths skipped there, 0 to 3. A `special` of -1 never matches, so that field
// is left out.
void put_pt_lengths(BitOutput& out, const std::vector<uint8_t>& len, unsigned count_bits, int special) {
  size_t n = len.size();
  while (n > 0 && len[n - 1] == 0) --n;
  out.put(count_bits, static_cast<uint32_t>(n));
  size_t i = 0;
  while (i < n) {
    unsigned k = len[i++];
    if (k <= 6)
      out.put(3, k);
    else
      out.put(k - 3, (1u << (k - 3)) - 2);
    if (static_cast<int>(i) == special) {
      while (i < 6 && len[i] == 0) ++i;
      out.put(2, static_cast<uint32_t>((i - 3) & 3));
    }
  }
}

void send_block(BitOutput& out, const std::vector<Symbol>& symbols) {
  std::vector<uint32_t> c_freq(NC, 0), p_freq(NP, 0);
  for (const Symbol& s : symbols) {
    ++c_freq[s.code];
    if (s.code >= 256) ++p_freq[distance_class(s.distance)];
  }
  out.put(16, static_cast<uint32_t>(symbols.size()));

  std::vector<uint8_t> c_len(NC, 0), p_len(NP, 0);
  // With a single symbol in use, zero counts are followed by the symbol itself. c_len stays all
  // zero, so the loop at the end puts 0 bits for each occurrence and the block's symbol count
  // alone tells how many there are.
  if (used_count(c_freq) < 2) {
    out.put(TBIT, 0);
    out.put(TBIT, 0);
    out.put(CBIT, 0);
    out.put(CBIT, only_symbol(c_freq));
  } else {
    c_len = huffman_lengths(c_freq, MAX_CODE);
    std::vector<uint32_t> t_freq(NT, 0);
    // The lengths are walked twice, first to count the code-length symbols and then to send them.
    // Both walks must yield the same sequence, or a symbol could turn up that has no code.
    walk_c_lengths(c_len, [&](unsigned t, unsigned, uint32_t) { ++t_freq[t]; });
    std::vector<uint8_t> t_len(NT, 0);
    if (used_count(t_freq) < 2) {
      out.put(TBIT, 0);
      out.put(TBIT, only_symbol(t_freq));
    } else {
      t_len = huffman_lengths(t_freq, MAX_CODE);
      put_pt_lengths(out, t_len, TBIT, 3);
    }
    auto t_code = codes_for<NT>(t_len);
    // Has to trim trailing zeros just as walk_c_lengths does, since this count says where the sent
    // lengths stop.
    size_t n = NC;
    while (n > 0 && c_len[n - 1] == 0) --n;
    out.put(CBIT, static_cast<uint32_t>(n));
    walk_c_lengths(c_len, [&](unsigned t, unsigned bits, uint32_t value) {
      out.put(t_len[t], t_code[t]);
      out.put(bits, value);
    });
  }
  // A block without matches comes here as well and names class 0.
  if (used_count(p_freq) < 2) {
    out.put(PBIT, 0);
    out.put(PBIT, only_symbol(p_freq));
  } else {
    p_len = huffman_lengths(p_freq, MAX_CODE);
    put_pt_lengths(out, p_len, PBIT, -1);
  }

  auto c_code = codes_for<NC>(c_len);
  auto p_code = codes_for<NP>(p_len);
  for (const Symbol& s : symbols) {
    out.put(c_len[s.code], c_code[s.code]);
    if (s.code < 256) continue;
    unsigned p = distance_class(s.distance);
    out.put(p_len[p], p_code[p]);
    // The class implies the top bit, so the rest is enough: a distance value of 5 has class 3 and
    // sends 5 - 4 = 1 in 2 bits. Classes 0 and 1 need no extra bits.
    if (p > 1) out.put(p - 1, s.distance - (1u << (p - 1)));
  }
}

// How many of the first `limit` bytes at `a` and `b` agree (at least the
// first two do), compared eight at a time while eight remain.
inline unsigned match_length(const uint8_t* a, const uint8_t* b, unsigned limit) {
  unsigned len = 2;
  while (len + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    // On a little-endian host the lowest differing bit lies in the first differing byte: bit 19
    // means that two more bytes agree.
    if (x != y) return len + static_cast<unsigned>(__builtin_ctzll(x ^ y)) / 8;
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

// Hash chains over the last 8192 positions.
class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t size, const Lh5Options& o) : data_(data), size_(size), o_(o) {
    head_.assign(size_t{1} << HASH_BITS, 0);
    prev_.assign(WINDOW_SIZE, 0);
  }

  // Adds position `pos` to its chain (positions are stored plus one, so 0
  // means none).
  void insert(size_t pos) {
    // The hash reads three bytes, so the last two positions are never entered.
    if (pos + 3 > size_) return;
    uint32_t h = hash(pos);
    // Positions 8192 apart share a slot, so a new entry overwrites one that is leaving the window.
    prev_[pos & (WINDOW_SIZE - 1)] = head_[h];
    head_[h] = static_cast<uint32_t>(pos + 1);
  }

  // Longest match for `pos` among earlier positions, better than `min_len`.
  unsigned longest(size_t pos, unsigned min_len, unsigned& distance) const {
    if (pos + 3 > size_) return 0;
    const unsigned limit = static_cast<unsigned>(std::min<size_t>(MAX_MATCH, size_ - pos));
    // Keeps best below limit, so the probes of cur[best] and c[best] stay inside the data; the
    // loop stops once a match reaches the limit.
    if (min_len >= limit) return 0;
    unsigned best = min_len;
    unsigned chain = min_len >= o_.good_length ? o_.max_chain / 4 : o_.max_chain;
    const uint8_t* cur = data_ + pos;
    size_t cand1 = head_[hash(pos)];
    while (cand1 != 0 && chain-- > 0) {
      size_t cand = cand1 - 1;
      // Chains run from newest to oldest, so all further candidates would be too far back as well.
      if (pos - cand > MAX_DISTANCE) break;
      const uint8_t* c = data_ + cand;
      // A candidate that differs at index best cannot beat the current match. The other two
      // comparisons establish the two equal bytes that match_length takes for granted.
      if (c[best] == cur[best] && c[0] == cur[0] && c[1] == cur[1]) {
        const unsigned len = match_length(c, cur, limit);
        if (len > best) {
          best = len;
          distance = static_cast<unsigned>(pos - cand - 1);
          if (len >= o_.nice_length || len == limit) break;
        }
      }
      size_t next = prev_[cand & (WINDOW_SIZE - 1)];
      if (next >= cand1) break;  // a slot reused by a newer position
      cand1 = next;
    }
    return best > min_len ? best : 0;
  }

 private:
  uint32_t hash(size_t pos) const {
    uint32_t v = static_cast<uint32_t>(data_[pos]) << 16 | static_cast<uint32_t>(data_[pos + 1]) << 8 | data_[pos + 2];
    return (v * 2654435761u) >> (32 - HASH_BITS);
  }

  const uint8_t* data_;
  size_t size_;
  // Held by reference, so the options must outlive the finder.
  const Lh5Options& o_;
  // Positions plus one; a member is at most 4 GB.
  std::vector<uint32_t> head_, prev_;
};

}  // namespace

std::string lh5_compress(const uint8_t* data, size_t size, const Lh5Options& o) {
  BitOutput out;
  std::vector<Symbol> block;
  block.reserve(o.block_symbols);
  auto emit = [&](Symbol s) {
    block.push_back(s);
    if (block.size() >= o.block_symbols) {
      send_block(out, block);
      block.clear();
    }
  };
  MatchFinder finder(data, size, o);
  size_t pos = 0;
  unsigned len = 0, dist = 0;
  bool have = false;  // `len`/`dist` already found for `pos`
  while (pos < size) {
    if (!have) len = finder.longest(pos, MIN_MATCH - 1, dist);
    have = false;
    if (len >= MIN_MATCH && len < o.nice_length && pos + 1 < size) {
      // Lazy evaluation: a longer match one byte on wins over this one.
      finder.insert(pos);
      unsigned next_dist = 0;
      // Passing len as the floor makes a tie keep the current match. The position just inserted
      // can itself be matched, which is how runs of one byte are found.
      unsigned next_len = finder.longest(pos + 1, len, next_dist);
      if (next_len > len) {
        // The position is already in its chain, so it is not inserted again. The longer match is
        // carried to the next round, where it may be deferred in turn: lengths 4, then 6, send one
        // literal and the match of 6.
        emit({data[pos], 0});
        ++pos;
        len = next_len;
        dist = next_dist;
        have = true;
        continue;
      }
      emit({static_cast<uint16_t>(len + 253), static_cast<uint16_t>(dist)});
      // Starts at 1 because pos went in before the lazy search; the branch below, which skipped
      // that search, starts at 0.
      for (size_t k = 1; k < len; ++k) finder.insert(pos + k);
      pos += len;
      continue;
    }
    if (len >= MIN_MATCH) {
      emit({static_cast<uint16_t>(len + 253), static_cast<uint16_t>(dist)});
      for (size_t k = 0; k < len; ++k) finder.insert(pos + k);
      pos += len;
    } else {
      emit({data[pos], 0});
      finder.insert(pos);
      ++pos;
    }
  }
  if (!block.empty()) send_block(out, block);
  return out.finish();
}

}  // namespace dosinst::tools
