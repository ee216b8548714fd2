// The -lh5- encoder against our decoder: every kind of data comes back
// byte for byte, through one chunk size the extract command uses.
#include <gtest/gtest.h>

#include <string>

#include "archive/archive_stream.h"
#include "archive/decoder.h"
#include "huffman_lengths.h"
#include "lh5_encoder.h"
#include "sample_data.h"

namespace dosinst {
namespace {

// Packs sample data in memory, unpacks it with the program's decoder and compares, then checks the
// code length builder on its own. decode fetches at most WINDOW_SIZE bytes per call and copies
// them out before the next fill uses the window again. Its loop ends at size and not at the end of
// the packed data, so the caller must pass the true unpacked length; 0 gives an empty string.
std::string decode(const std::string& packed, size_t size) {
  MemoryInput in(packed);
  auto d = std::make_unique<Decoder>();
  Window w{};
  decoder_start(*d, in, static_cast<uint32_t>(packed.size()));
  std::string out;
  while (out.size() < size) {
    unsigned n = static_cast<unsigned>(std::min<size_t>(WINDOW_SIZE, size - out.size()));
    decoder_fill(*d, n, w);
    out.append(reinterpret_cast<const char*>(w.data()), n);
  }
  return out;
}

TEST(Encoder, RoundTripsEveryKindOfData) {
  for (const test::Sample& s : test::samples()) {
    std::string packed = tools::lh5_compress(reinterpret_cast<const uint8_t*>(s.data.data()), s.data.size());
    EXPECT_EQ(decode(packed, s.data.size()), s.data) << s.name;
  }
}

TEST(Encoder, RoundTripsWithSmallBlocksAndShortChains) {
  tools::Lh5Options o;
  o.block_symbols = 1;
  o.max_chain = 1;
  for (const test::Sample& s : test::samples()) {
    if (s.data.size() > 60000) continue;
    std::string packed = tools::lh5_compress(reinterpret_cast<const uint8_t*>(s.data.data()), s.data.size(), o);
    EXPECT_EQ(decode(packed, s.data.size()), s.data) << s.name;
  }
}

TEST(Encoder, CompressesRedundantData) {
  for (const test::Sample& s : test::samples()) {
    const std::string name = s.name;
    if (name != "SAME" && name != "TEXT" && name != "REPEATS") continue;
    std::string packed = tools::lh5_compress(reinterpret_cast<const uint8_t*>(s.data.data()), s.data.size());
    // The packed size must be under a quarter: for a sample of 60000 bytes, 14999 would pass and
    // 15000 would not.
    EXPECT_LT(packed.size() * 4, s.data.size()) << s.name;
  }
}

TEST(HuffmanLengths, FillTheCodeSpaceWithinTheLimit) {
  struct Case {
    const char* what;
    std::vector<uint32_t> freq;
    unsigned limit;
  };
  // Thirty Fibonacci weights make a plain Huffman tree 29 levels deep, so both limits used below,
  // 16 and 5, have to shorten codes.
  std::vector<uint32_t> fibonacci{1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  const std::vector<Case> cases = {
      {"two symbols", {5, 0, 9}, 16},
      {"even", std::vector<uint32_t>(510, 3), 16},
      {"fibonacci needs limiting", fibonacci, 16},
      {"fibonacci tight limit", fibonacci, 5},
  };
  for (const Case& c : cases) {
    auto len = tools::huffman_lengths(c.freq, c.limit);
    uint64_t kraft = 0;
    for (size_t s = 0; s < len.size(); ++s) {
      EXPECT_LE(len[s], c.limit) << c.what;
      EXPECT_EQ(len[s] == 0, c.freq[s] == 0) << c.what << " symbol " << s;
      // A code of length n takes 2^(limit - n) of the 2^limit slots. For {5, 0, 9} with limit 16
      // both codes have length 1, and 32768 + 32768 fills the 65536 exactly.
      if (len[s]) kraft += uint64_t{1} << (c.limit - len[s]);
    }
    EXPECT_EQ(kraft, uint64_t{1} << c.limit) << c.what;
  }
  // Checked apart from the table because its sum is 0 and not 2^limit.
  EXPECT_EQ(tools::huffman_lengths({0, 7, 0}, 16), (std::vector<uint8_t>{0, 0, 0})) << "a single symbol has no code";
}

}  // namespace
}  // namespace dosinst
