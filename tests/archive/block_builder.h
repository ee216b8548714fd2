// Writes -lh5- blocks bit by bit from code lengths chosen by a test, so the
// decoder can be fed streams no compressor would make (single codes, bad
// tables, matches placed at chunk ends).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst::test {

class BitWriter {
 public:
  void put(unsigned count, uint32_t value) {
    for (unsigned i = count; i-- > 0;) {
      acc_ = static_cast<uint8_t>(acc_ << 1 | ((value >> i) & 1));
      if (++n_ == 8) flush_byte();
    }
  }
  std::string finish() {
    while (n_ != 0) put(1, 0);
    return bytes_;
  }

 private:
  void flush_byte() {
    bytes_.push_back(static_cast<char>(acc_));
    acc_ = 0;
    n_ = 0;
  }
  std::string bytes_;
  uint8_t acc_ = 0;
  unsigned n_ = 0;
};

// Canonical codes for the lengths: shorter codes first, symbols in order.
inline std::vector<uint32_t> canonical_codes(const std::vector<int>& lengths) {
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == len) codes[s] = code++;
    code <<= 1;
  }
  return codes;
}

// A code-length table in the 3-bit form (7 and more as a run of 1 bits);
// `special` >= 0 puts the 2-bit zero count after that many lengths.
inline void put_pt_lengths(BitWriter& w, const std::vector<int>& lengths, unsigned count_bits, int special) {
  w.put(count_bits, static_cast<uint32_t>(lengths.size()));
  for (size_t i = 0; i < lengths.size(); ++i) {
    int k = lengths[i];
    if (k <= 6) {
      w.put(3, static_cast<uint32_t>(k));
    } else {
      w.put(3, 7);
      for (int extra = 7; extra < k; ++extra) w.put(1, 1);
      w.put(1, 0);
    }
    if (static_cast<int>(i) + 1 == special) w.put(2, 0);
  }
}

struct Symbol {
  unsigned code;          // 0-255 literal, 256-509 match of length code - 253
  unsigned distance = 0;  // for matches: the copy starts distance + 1 back
};

// The symbols of a block in the codes of its literal/length lengths and
// its distance lengths: a match's distance as its class and the bits below
// the class's top bit.
inline void put_symbols(BitWriter& w, const std::vector<Symbol>& symbols, const std::vector<int>& c_len,
                        const std::vector<int>& p_len) {
  auto c_codes = canonical_codes(c_len);
  auto p_codes = canonical_codes(p_len);
  for (const Symbol& s : symbols) {
    w.put(static_cast<unsigned>(c_len[s.code]), c_codes[s.code]);
    if (s.code < 256) continue;
    unsigned p = 0;
    while ((s.distance >> p) != 0) ++p;
    w.put(static_cast<unsigned>(p_len[p]), p_codes[p]);
    if (p > 1) w.put(p - 1, s.distance - (1u << (p - 1)));
  }
}

// One block whose literal/length code gives every symbol a length (0-255
// and 258-509: 9 bits, 256 and 257: 8 bits) and whose distance code has
// lengths 3 for classes 0 and 1 and 4 for the others. -lh4- streams (a
// 4096-byte window) send 13 distance classes: then class 2 has 3 bits too.
inline void put_full_block(BitWriter& w, const std::vector<Symbol>& symbols, unsigned distance_classes = 14) {
  std::vector<int> c_len(510, 9);
  c_len[256] = c_len[257] = 8;
  std::vector<int> p_len(distance_classes, 4);
  p_len[0] = p_len[1] = 3;
  if (distance_classes == 13) p_len[2] = 3;
  std::vector<int> t_len(12, 0);  // code-length symbol k stands for length k - 2
  t_len[10] = t_len[11] = 1;

  w.put(16, static_cast<uint32_t>(symbols.size()));
  // The zero count after the third length is 0 here; the rest follow.
  put_pt_lengths(w, t_len, 5, 3);
  auto t_codes = canonical_codes(t_len);
  w.put(9, 510);
  for (int len : c_len) w.put(1, t_codes[static_cast<size_t>(len + 2)]);
  put_pt_lengths(w, p_len, 4, -1);
  put_symbols(w, symbols, c_len, p_len);
}

// What the symbols mean, computed the plain way.
inline std::string expand(const std::vector<Symbol>& symbols) {
  std::string out;
  for (const Symbol& s : symbols) {
    if (s.code < 256) {
      out.push_back(static_cast<char>(s.code));
      continue;
    }
    for (unsigned k = 0; k < s.code - 253; ++k) out.push_back(out[out.size() - s.distance - 1]);
  }
  return out;
}

// One block with the literal/length code lengths `c_len` (510 entries)
// and the distance code lengths `p_len` (14 entries), both complete codes;
// the code-length code gives its symbols 0-12 four bits and 13-18 five.
inline void put_block(BitWriter& w, const std::vector<Symbol>& symbols, const std::vector<int>& c_len,
                      const std::vector<int>& p_len) {
  std::vector<int> t_len(19, 4);
  for (size_t k = 13; k < t_len.size(); ++k) t_len[k] = 5;
  w.put(16, static_cast<uint32_t>(symbols.size()));
  put_pt_lengths(w, t_len, 5, 3);
  auto t_codes = canonical_codes(t_len);
  w.put(9, 510);
  for (int len : c_len) {
    const size_t t = len == 0 ? 0 : static_cast<size_t>(len + 2);
    w.put(static_cast<unsigned>(t_len[t]), t_codes[t]);
  }
  put_pt_lengths(w, p_len, 4, -1);
  put_symbols(w, symbols, c_len, p_len);
}

}  // namespace dosinst::test
