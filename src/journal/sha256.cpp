/*
 * Hashes data piece by piece through OpenSSL's EVP interface, whether it is handed over in memory
 * or read from a descriptor to its end.
 */
#include "journal/sha256.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include <openssl/evp.h>

namespace dosinst {

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
};

Sha256::Sha256() : ctx_(std::make_unique<Context>()) {
  ctx_->md = EVP_MD_CTX_new();
  if (ctx_->md == nullptr || EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_->md); }

void Sha256::update(const void* data, size_t size) { EVP_DigestUpdate(ctx_->md, data, size); }

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_->md, digest, &length);
  std::string out;
  char two[3];
  for (unsigned int i = 0; i < length; ++i) {
    // The zero padding keeps two digits per byte (10 gives 0a), so 32 bytes make 64 digits.
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    out += two;
  }
  return out;
}

// Reads from the descriptor's current position and leaves it open. When a read fails, hex is not
// touched.
bool sha256_of_fd(int fd, uint64_t& size, std::string& hex) {
  Sha256 sha;
  size = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // An interrupted read took no data, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    sha.update(buffer, static_cast<size_t>(n));
    size += static_cast<uint64_t>(n);
  }
  hex = sha.hex();
  return true;
}

}  // namespace dosinst
