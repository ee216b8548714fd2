#include "huffman_lengths.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace dosinst::tools {

namespace {

struct Node {
  uint64_t weight;
  int parent = -1;
};

// Depths of the leaves of an unlimited Huffman tree over the used symbols.
std::vector<unsigned> tree_depths(const std::vector<uint32_t>& freq, const std::vector<unsigned>& used) {
  std::vector<Node> nodes;
  using Entry = std::pair<uint64_t, int>;  // weight, node; ties by node number
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  for (unsigned s : used) {
    heap.push({freq[s], static_cast<int>(nodes.size())});
    nodes.push_back({freq[s]});
  }
  while (heap.size() > 1) {
    Entry a = heap.top();
    heap.pop();
    Entry b = heap.top();
    heap.pop();
    int parent = static_cast<int>(nodes.size());
    nodes.push_back({a.first + b.first});
    nodes[static_cast<size_t>(a.second)].parent = parent;
    nodes[static_cast<size_t>(b.second)].parent = parent;
    heap.push({a.first + b.first, parent});
  }
  std::vector<unsigned> depth(used.size(), 0);
  for (size_t i = 0; i < used.size(); ++i)
    for (int n = nodes[i].parent; n >= 0; n = nodes[static_cast<size_t>(n)].parent) ++depth[i];
  return depth;
}

}  // namespace

std::vector<uint8_t> huffman_lengths(const std::vector<uint32_t>& freq, unsigned max_length) {
  std::vector<uint8_t> lengths(freq.size(), 0);
  std::vector<unsigned> used;
  for (unsigned s = 0; s < freq.size(); ++s)
    if (freq[s] != 0) used.push_back(s);
  if (used.size() < 2) return lengths;

  // A tree deeper than the limit is rebuilt from flattened frequencies
  // (halved, none dropping to 0) until it fits; with blocks of at most
  // 65535 symbols that is rare and costs little.
  std::vector<uint32_t> f = freq;
  std::vector<unsigned> depth = tree_depths(f, used);
  while (*std::max_element(depth.begin(), depth.end()) > max_length) {
    for (unsigned s : used) f[s] = f[s] / 2 + 1;
    depth = tree_depths(f, used);
  }
  std::vector<unsigned> count(max_length + 1, 0);
  for (unsigned d : depth) ++count[d];

  // The most frequent symbols take the shortest codes.
  std::stable_sort(used.begin(), used.end(), [&](unsigned a, unsigned b) { return f[a] > f[b]; });
  size_t next = 0;
  for (unsigned len = 1; len <= max_length; ++len)
    for (unsigned k = 0; k < count[len]; ++k) lengths[used[next++]] = static_cast<uint8_t>(len);
  return lengths;
}

}  // namespace dosinst::tools
