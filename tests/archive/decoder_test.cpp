// The -lh5- decoder on streams written bit by bit: single codes, matches
// across chunk ends, and the tables it must refuse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/decoder.h"
#include "block_builder.h"

namespace dosinst {
namespace {

using test::BitWriter;
using test::Symbol;

// Decodes `total` bytes in chunks of 8192 (the last one shorter), as the
// extract command asks for them.
std::string decode(const std::string& stream, size_t total) {
  MemoryInput in(stream);
  Decoder d;
  Window w{};
  decoder_start(d, in, static_cast<uint32_t>(stream.size()));
  std::string out;
  while (out.size() < total) {
    unsigned n = static_cast<unsigned>(std::min<size_t>(WINDOW_SIZE, total - out.size()));
    decoder_fill(d, n, w);
    out.append(reinterpret_cast<const char*>(w.data()), n);
  }
  return out;
}

// Block header of a block whose three codes are single codes.
void put_single_code_block(BitWriter& w, unsigned block_size, unsigned c_symbol, unsigned p_symbol) {
  w.put(16, block_size);
  w.put(5, 0);
  w.put(5, 0);
  w.put(9, 0);
  w.put(9, c_symbol);
  w.put(4, 0);
  w.put(4, p_symbol);
}

TEST(Decoder, SingleLiteralCodeFillsTheWholeBlock) {
  BitWriter w;
  put_single_code_block(w, 300, 'Q', 0);
  EXPECT_EQ(decode(w.finish(), 300), std::string(300, 'Q'));
}

TEST(Decoder, SingleMatchCodeRepeatsFromTheWindow) {
  // One literal block, then a block whose only symbol is a match of length
  // 5 at distance 0: each repeats the last byte.
  BitWriter w;
  put_single_code_block(w, 1, 'z', 0);
  put_single_code_block(w, 4, 258, 0);
  EXPECT_EQ(decode(w.finish(), 21), std::string(21, 'z'));
}

TEST(Decoder, BlockSizeZeroMeans65536Symbols) {
  BitWriter w;
  put_single_code_block(w, 0, 'a', 0);
  put_single_code_block(w, 10, 'b', 0);
  std::string out = decode(w.finish(), 65546);
  EXPECT_EQ(out, std::string(65536, 'a') + std::string(10, 'b'));
}

TEST(Decoder, FullCodesDecodeLiteralsAndMatches) {
  std::vector<Symbol> symbols;
  for (unsigned i = 0; i < 700; ++i) symbols.push_back({(i * 7 + 3) % 256});
  // Distances of every class 0-13 and the longest length.
  for (unsigned p = 0; p < 14; ++p) symbols.push_back({256 + p * 17, p == 0 ? 0 : (1u << (p - 1)) % 699 + p});
  symbols.push_back({509, 600});
  BitWriter w;
  test::put_full_block(w, symbols);
  std::string expected = test::expand(symbols);
  EXPECT_EQ(decode(w.finish(), expected.size()), expected);
}

TEST(Decoder, MatchCrossingTheChunkEndContinuesInTheNextChunk) {
  // Table of (literals before the match, match length, distance): the
  // match starts 2, 0 or 1 bytes before the end of the first chunk, or
  // reaches back over the window's wrap.
  struct Case { unsigned literals, length, distance; };
  for (const Case& c : {Case{8190, 10, 99}, Case{8192, 256, 4000}, Case{8191, 3, 0}, Case{8000, 256, 7999}}) {
    std::vector<Symbol> symbols;
    for (unsigned i = 0; i < c.literals; ++i) symbols.push_back({(i * 31 + i / 256) % 256});
    symbols.push_back({c.length + 253, c.distance});
    for (unsigned i = 0; i < 9000; ++i) symbols.push_back({256 + i % 40, (i * 977) % 8192});
    BitWriter w;
    test::put_full_block(w, symbols);
    std::string expected = test::expand(symbols);
    EXPECT_EQ(decode(w.finish(), expected.size()), expected) << c.literals << " " << c.length;
  }
}

TEST(Decoder, DataEndingEarlyReadsAsZeroBits) {
  BitWriter w;
  put_single_code_block(w, 5, 'x', 0);
  std::string stream = w.finish();
  // The budget stops after the block size: the code tables then read as 0,
  // a single code for symbol 0.
  MemoryInput in(stream + "garbage");
  Decoder d;
  Window win{};
  decoder_start(d, in, 2);
  decoder_fill(d, 5, win);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(win.data()), 5), std::string(5, '\0'));
  EXPECT_EQ(in.get(), static_cast<int>(static_cast<uint8_t>(stream[2])));
}

// A literal/length code where the literals 'a'-'p' take 5 bits, so two of
// them fit the 12-bit pair table; the other literals and the match lengths
// 3-18 take 9 bits.
std::vector<int> short_literal_lengths() {
  std::vector<int> c_len(510, 0);
  for (unsigned s = 0; s < 256; ++s) c_len[s] = 9;
  for (unsigned s = 'a'; s <= 'p'; ++s) c_len[s] = 5;
  for (unsigned s = 256; s < 272; ++s) c_len[s] = 9;
  return c_len;
}

std::vector<int> full_distance_lengths() {
  std::vector<int> p_len(14, 4);
  p_len[0] = p_len[1] = 3;
  return p_len;
}

// Runs of short literals, other literals and matches of every distance
// class, lengths 3-18, the nearest ones overlapping their own output.
std::vector<Symbol> mixed_symbols(unsigned count) {
  std::vector<Symbol> symbols;
  uint32_t r = 12345;
  size_t produced = 0;
  while (symbols.size() < count) {
    r = r * 1103515245u + 12345u;
    const unsigned kind = (r >> 16) % 8;
    if (kind < 4 || produced < 8192) {
      symbols.push_back({'a' + (r >> 8) % 16});
      ++produced;
    } else if (kind < 6) {
      symbols.push_back({(r >> 8) % 256});
      ++produced;
    } else {
      const unsigned length = 3 + (r >> 4) % 16;
      const unsigned distance = kind == 6 ? (r >> 9) % 20 : (r >> 9) % 8192;
      symbols.push_back({length + 253, distance});
      produced += length;
    }
  }
  return symbols;
}

// Decodes `total` bytes asking for the chunk sizes in turn (repeating).
std::string decode_in_chunks(const std::string& stream, size_t total, const std::vector<unsigned>& sizes) {
  MemoryInput in(stream);
  Decoder d;
  decoder_start(d, in, static_cast<uint32_t>(stream.size()));
  std::string out;
  for (size_t k = 0; out.size() < total; ++k) {
    const unsigned n = static_cast<unsigned>(std::min<size_t>(sizes[k % sizes.size()], total - out.size()));
    out.append(reinterpret_cast<const char*>(decoder_next(d, n)), n);
  }
  return out;
}

// Long blocks (which use the literal pair table) and short ones (which do
// not), asked for in chunks of odd sizes: the bytes a match or a pair
// writes past a chunk's end come out first in the next chunk, and the
// window moves back to the front of the buffer many times over.
TEST(Decoder, ChunksOfAnySizeOverLongAndShortBlocks) {
  const std::vector<Symbol> symbols = mixed_symbols(120000);
  const std::string expected = test::expand(symbols);
  ASSERT_GT(expected.size(), 4 * sizeof(Decoder::buffer));  // many moves to the front
  struct Case {
    const char* name;
    size_t block_symbols;
  };
  for (const Case& c : {Case{"one block of 60000", 60000}, Case{"blocks of 16384", 16384}, Case{"blocks of 5000", 5000}}) {
    BitWriter w;
    for (size_t at = 0; at < symbols.size(); at += c.block_symbols) {
      const size_t end = std::min(symbols.size(), at + c.block_symbols);
      test::put_block(w, std::vector<Symbol>(symbols.begin() + at, symbols.begin() + end), short_literal_lengths(),
                      full_distance_lengths());
    }
    const std::string stream = w.finish();
    for (const auto& sizes : {std::vector<unsigned>{8192}, std::vector<unsigned>{1, 8192, 3, 255, 8191, 17, 2}}) {
      const std::string out = decode_in_chunks(stream, expected.size(), sizes);
      ASSERT_EQ(out.size(), expected.size());
      EXPECT_TRUE(out == expected) << c.name << ", first chunk " << sizes[0] << ": differs from byte "
                                   << std::mismatch(out.begin(), out.end(), expected.begin()).first - out.begin();
    }
  }
}

// Every member starts on a window of zeros, whatever the one before left.
TEST(Decoder, WindowStartsAsZerosForEachMember) {
  BitWriter first;
  put_single_code_block(first, 9000, 'Q', 0);
  const std::string a = first.finish();
  BitWriter second;
  put_single_code_block(second, 2, 5 + 253, 99);  // two matches reaching before the start
  const std::string b = second.finish();
  MemoryInput in(a + b);
  Decoder d;
  decoder_start(d, in, static_cast<uint32_t>(a.size()));
  decoder_next(d, 8192);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoder_next(d, 808)), 808), std::string(808, 'Q'));
  decoder_start(d, in, static_cast<uint32_t>(b.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoder_next(d, 10)), 10), std::string(10, '\0'));
}

// Streams whose tables must be refused.
TEST(Decoder, BadTables) {
  struct Case {
    const char* what;
    std::function<void(BitWriter&)> write;
  };
  auto t_lengths = [](BitWriter& w, std::vector<int> lens) {
    w.put(16, 1);
    test::put_pt_lengths(w, lens, 5, 3);
  };
  std::vector<Case> cases = {
      {"code lengths underfill", [&](BitWriter& w) { t_lengths(w, {1, 2}); }},
      {"code lengths overfill", [&](BitWriter& w) { t_lengths(w, {1, 1, 1}); }},
      {"double overfill wraps 16 bits", [&](BitWriter& w) { t_lengths(w, {0, 0, 0, 1, 1, 1, 1}); }},
      {"all lengths zero", [&](BitWriter& w) { t_lengths(w, {0, 0, 0, 0}); }},
      {"length beyond 16", [&](BitWriter& w) { t_lengths(w, {17, 1}); }},
      {"count beyond the code-length alphabet", [&](BitWriter& w) { t_lengths(w, std::vector<int>(20, 5)); }},
      {"single code-length symbol beyond its alphabet",
       [](BitWriter& w) {
         w.put(16, 1);
         w.put(5, 0);
         w.put(5, 19);
       }},
      {"literal count beyond 510",
       [](BitWriter& w) {
         w.put(16, 1);
         w.put(5, 0);
         w.put(5, 11);
         w.put(9, 511);
       }},
      {"single literal symbol beyond 509",
       [](BitWriter& w) {
         w.put(16, 1);
         w.put(5, 0);
         w.put(5, 11);
         w.put(9, 0);
         w.put(9, 510);
       }},
      {"zero run past 510 entries",
       [](BitWriter& w) {
         // Code-length code: single symbol 2 (a run of 20 + 9 bits zeros).
         w.put(16, 1);
         w.put(5, 0);
         w.put(5, 2);
         w.put(9, 510);
         w.put(9, 480);  // 500 zeros: fine
         w.put(9, 0);    // 20 more: past 510
       }},
      {"distance count beyond 14",
       [](BitWriter& w) {
         put_single_code_block(w, 1, 'a', 0);
         w.put(16, 1);
         w.put(5, 0);
         w.put(5, 0);
         w.put(9, 0);
         w.put(9, 'a');
         test::put_pt_lengths(w, std::vector<int>(15, 4), 4, -1);
       }},
      {"single distance symbol beyond 13",
       [](BitWriter& w) {
         w.put(16, 1);
         w.put(5, 0);
         w.put(5, 0);
         w.put(9, 0);
         w.put(9, 'a');
         w.put(4, 0);
         w.put(4, 14);
       }},
  };
  for (const Case& c : cases) {
    BitWriter w;
    c.write(w);
    EXPECT_THROW(decode(w.finish(), 2), BadTable) << c.what;
  }
}

TEST(Decoder, MakeTableAcceptsExactCodesOfEveryLength) {
  // Lengths 1, 2, ..., 15, 16, 16 fill the space exactly and put codes
  // into the tree below the fast table.
  HuffmanTable<lh5::NT, lh5::PT_TABLE_BITS> t;
  for (unsigned s = 0; s < 16; ++s) t.length[s] = static_cast<uint8_t>(s + 1);
  t.length[16] = 16;
  EXPECT_TRUE(make_table(t));
  t.length[16] = 15;
  EXPECT_FALSE(make_table(t));
}

}  // namespace
}  // namespace dosinst
