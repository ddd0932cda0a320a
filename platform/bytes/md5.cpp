/*
 * Computes MD5 digests through OpenSSL's EVP interface, either of one buffer at once or of data
 * fed in pieces to an Md5 object, and formats them as lower-case hexadecimal.
 */
#include "platform/bytes/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace rs {

namespace {

// Fetched once: EVP_md5() makes every digest look the algorithm up again under the library's
// global lock, which answers under load wait on.
const EVP_MD* Md5Algorithm() {
  // As a function-local static, the algorithm is fetched once even across threads. If the fetch
  // fails, EVP_md5() is used instead.
  static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md5 ? md5 : EVP_md5();
}

}  // namespace

Md5Digest Md5Of(std::string_view bytes) {
  Md5Digest digest{};
  unsigned int len = 0;
  // The length check confirms that all 16 bytes of the array were filled.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, Md5Algorithm(), nullptr) != 1 || len != 16)
    throw std::runtime_error("MD5 digest failed");
  return digest;
}

std::string DigestHex(const Md5Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (std::uint8_t b : digest) {
    // The high nibble comes first: the byte 0xA5 gives "a5".
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

std::string Md5Hex(std::string_view bytes) { return DigestHex(Md5Of(bytes)); }

struct Md5::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(ctx); }
  void Init() {
    // EVP_MD_CTX_new can return null, and that is caught here, in the constructor, before any
    // Update.
    if (!ctx || EVP_DigestInit_ex(ctx, Md5Algorithm(), nullptr) != 1) throw std::runtime_error("MD5 digest failed");
  }
};

Md5::Md5() : context_(std::make_unique<Context>()) { context_->Init(); }
Md5::~Md5() = default;

void Md5::Update(std::string_view bytes) {
  if (EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) throw std::runtime_error("MD5 digest failed");
}

Md5Digest Md5::Finish() {
  Md5Digest digest{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &len) != 1 || len != 16)
    throw std::runtime_error("MD5 digest failed");
  // Starting afresh lets the same object digest the next message. Calling Finish twice with no
  // Update between gives the digest of empty input.
  context_->Init();
  return digest;
}

}  // namespace rs
