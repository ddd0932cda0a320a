#include "server/core/md5.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace rs {

namespace {

// Fetched once: EVP_md5() makes every digest look the algorithm up again under the library's
// global lock, which answers under load wait on.
const EVP_MD* Md5Algorithm() {
  static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md5 ? md5 : EVP_md5();
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, Md5Algorithm(), nullptr) != 1)
    throw std::runtime_error("MD5 digest failed");
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace rs
