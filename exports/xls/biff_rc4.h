// TBiffRC4: the RC4 encryption that protects opening a BIFF8 workbook with a password ([MS-XLS]
// 2.2.10, key derivation of [MS-OFFCRYPTO] 2.3.6).
//
// Key: H0 = MD5(password as UTF-16LE); H1 = MD5((first 5 bytes of H0 + salt) × 16); the base key
// is the first 5 bytes of H1. Block n (1,024 bytes of the stream each) is encrypted with RC4
// keyed by MD5(base key + n as u32). The key stream runs over the whole stream, positions and
// record headers included; the writer decides which bytes it actually changes.
//
// The salt and the verifier come from a fixed-seed generator, so a workbook written twice with
// the same password is the same file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rs::xls {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest Md5(std::string_view bytes);

class TBiffRC4 {
 public:
  // `password`: UTF-8, at most 255 characters (the caller checks).
  explicit TBiffRC4(std::string_view password);
  // The same with a given salt and verifier (known answers in tests).
  TBiffRC4(std::string_view password, const Md5Digest& salt, const Md5Digest& verifier);

  // FILEPASS data after the encryption type and version: salt, encrypted verifier and its
  // encrypted MD5 digest (48 bytes).
  std::string FilePassData() const;
  // The 16-byte key of block `block`.
  Md5Digest BlockKey(std::uint32_t block) const;

  // Advances the key stream by `n` bytes from stream position `position` (which must be where
  // the last call ended), XOR-ing them into `data` when `encrypt` is set.
  void Apply(std::uint64_t position, char* data, std::size_t n, bool encrypt);

 private:
  struct Rc4State {
    std::uint8_t s[256];
    std::uint8_t i = 0, j = 0;
    void Init(const std::uint8_t* key, std::size_t length);
    std::uint8_t Next();
  };
  void Derive(std::string_view password);

  Md5Digest salt_{}, verifier_{};
  std::array<std::uint8_t, 5> base_key_{};
  Rc4State state_;
  std::uint64_t position_ = 0;
  bool keyed_ = false;
};

}  // namespace rs::xls
