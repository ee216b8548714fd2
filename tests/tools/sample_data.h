// Data of the kinds an installer ships, made reproducibly for round trips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosinst::test {

struct Sample {
  const char* name;
  std::string data;
};

// A linear congruential generator that wraps modulo 2^32 through unsigned arithmetic. It gives out
// the top byte, since the low bits of such a generator repeat after short periods. The same seed
// gives the same bytes.
inline std::string pseudo_random(size_t n, uint32_t seed) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s.push_back(static_cast<char>(seed >> 24));
  }
  return s;
}

inline std::vector<Sample> samples() {
  std::string text;
  for (int i = 0; text.size() < 50000; ++i)
    text += "Zeile " + std::to_string(i) + ": Die Dateien werden nach C:\\SPIEL kopiert.\r\n";
  // The first round copies from offset 1000 and gets the 2000 bytes left there, so 5100 bytes
  // stand after it; later copies reach further back as the string grows.
  std::string repeats = pseudo_random(3000, 7);
  while (repeats.size() < 200000) repeats += repeats.substr(repeats.size() / 3, 5000) + pseudo_random(100, static_cast<uint32_t>(repeats.size()));
  std::string skewed;  // few symbols, very unequal: deep Huffman trees
  uint32_t x = 1;
  for (int i = 0; i < 120000; ++i) {
    x = x * 1103515245u + 12345u;
    unsigned r = x >> 8;
    int sym = 0;
    // Counts the trailing one bits: r ending in binary 0111 gives 3, the letter D.
    while (sym < 30 && (r & 1)) { ++sym; r >>= 1; }
    skewed.push_back(static_cast<char>('A' + sym));
  }
  return {
      {"EMPTY", ""},
      {"ONE", "x"},
      {"TWO", "xy"},
      {"SAME", std::string(100000, 'Z')},
      {"RANDOM", pseudo_random(30000, 1)},
      {"TEXT", text},
      {"REPEATS", repeats},
      {"SKEWED", skewed},
      {"BIGBLOCK", pseudo_random(50, 3) + std::string(300000, '\0') + text + pseudo_random(70000, 9)},
  };
}

}  // namespace dosinst::test
