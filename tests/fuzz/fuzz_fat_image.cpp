// Random and mutated disk images through the FAT image reader: an image is
// refused or opened, never a crash, a hang or a read outside the bytes
// given (ASan watches every access); an opened image lists every directory
// and reads every file to its size, and its space adds up.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fat_image.h"

namespace {

using dosinst::FatDirEntry;
using dosinst::FatImage;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Depth-first over the tree the open call checked; "." and ".." are the
// directory's own and its parent's, not walked again.
void walk(const FatImage& img, const FatDirEntry* dir, int depth) {
  require(depth < 4096, "a directory tree deeper than its clusters allow");
  for (const FatDirEntry& e : img.list(dir)) {
    if (e.name == "." || e.name == "..") continue;
    if (e.is_dir()) {
      walk(img, &e, depth + 1);
      continue;
    }
    std::vector<uint8_t> data(4096);
    uint32_t at = 0;
    for (;;) {
      const uint32_t got = img.read(e, at, data.data(), static_cast<uint32_t>(data.size()));
      if (got == 0) break;
      require(got <= data.size(), "a read longer than asked");
      at += got;
    }
    require(at == e.size, "a checked file that does not read to its size");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto img = FatImage::from_bytes(std::string(reinterpret_cast<const char*>(data), size), error);
  if (!img) {
    require(!error.empty(), "a refusal without a reason");
    return 0;
  }
  require(img->free_clusters() <= img->total_clusters(), "more free clusters than clusters");
  require(img->total_clusters() < 65525, "a FAT32 cluster count");
  walk(*img, nullptr, 0);
  return 0;
}
