// SHA-256 of file contents, by the system's crypto library, as the journal
// records what a run left in each file it changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dosinst {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t size);
  // The digest as 64 lower-case hex digits; the object is spent afterwards.
  std::string hex();

 private:
  struct Context;
  std::unique_ptr<Context> ctx_;
};

// Size and digest of the data read from the descriptor until its end;
// false when a read fails.
bool sha256_of_fd(int fd, uint64_t& size, std::string& hex);

}  // namespace dosinst
