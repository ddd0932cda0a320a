// MD5 digests (RFC 1321): answer check values, password digests, picture identity and file
// identifiers of PDF documents. Thread safety: pure functions; an Md5 object serves one thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rs {

using Md5Digest = std::array<std::uint8_t, 16>;

// The digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);
Md5Digest Md5Of(std::string_view bytes);
std::string DigestHex(const Md5Digest& digest);

// A digest of data that arrives in pieces.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(std::string_view bytes);
  // The digest of everything given so far; the object starts afresh afterwards.
  Md5Digest Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace rs
