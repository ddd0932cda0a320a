/*
 * Compares two secrets by their SHA-256 digests, using a constant-time comparison of those
 * digests. A failed digest counts as unequal.
 */
#include "server/core/secret_compare.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace rs {

bool SecretsEqual(std::string_view a, std::string_view b) {
  unsigned char digest_a[EVP_MAX_MD_SIZE], digest_b[EVP_MAX_MD_SIZE];
  unsigned int size_a = 0, size_b = 0;
  if (EVP_Digest(a.data(), a.size(), digest_a, &size_a, EVP_sha256(), nullptr) != 1 ||
      EVP_Digest(b.data(), b.size(), digest_b, &size_b, EVP_sha256(), nullptr) != 1)
    return false;
  return size_a == size_b && CRYPTO_memcmp(digest_a, digest_b, size_a) == 0;
}

}  // namespace rs
