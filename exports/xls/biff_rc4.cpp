/*
 * Builds the RC4 password protection of a BIFF8 workbook on top of OpenSSL's MD5. A small
 * multiply-with-carry generator with a fixed seed supplies the 16 salt and 16 verifier bytes.
 * Derive hashes the password and salt into a 5-byte base key, and BlockKey hashes that key
 * together with a block number. FilePassData encrypts the verifier and its digest with the key of
 * block 0 for the FILEPASS record. Apply walks one key stream forward byte by byte, so its calls
 * must follow each other without gaps starting from position 0.
 */
#include "exports/xls/biff_rc4.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "exports/xls/biff_records.h"
#include "platform/bytes/byte_order.h"
#include "platform/fonts/utf8.h"

namespace rs::xls {
namespace {

// Fetched once: EVP_md5() looks the algorithm up under the library's global lock on every use.
const EVP_MD* Md5Algorithm() {
  // The fetch is done once for the whole process; if it returns null, the built-in EVP_md5() is
  // used instead.
  static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md5 ? md5 : EVP_md5();
}

// A complementary multiply-with-carry generator (Marsaglia's CMWC4096 reduced to lag 4): the salt
// and verifier only need to differ from file format to file format, not from file to file.
class SaltGenerator {
 public:
  SaltGenerator() {
    std::uint32_t x = kSeed;
    // The four lag words come from a linear congruential sequence that starts at the constant
    // seed, so every generator yields the same bytes.
    for (std::uint32_t& q : q_) q = x = x * 69069u + 12345u;
  }
  std::uint8_t NextByte() {
    // The index cycles through 0 to 3; because it starts at 3, the first call uses q_[0].
    i_ = (i_ + 1) & 3;
    const std::uint64_t t = std::uint64_t{kMultiplier} * q_[i_] + c_;
    c_ = static_cast<std::uint32_t>(t >> 32);
    // Adding the new carry can wrap around 32 bits; when it does, both x and the carry are bumped
    // by one.
    std::uint32_t x = static_cast<std::uint32_t>(t) + c_;
    if (x < c_) {
      ++x;
      ++c_;
    }
    q_[i_] = 0xFFFFFFFEu - x;
    // Only the top byte of the new lag word is returned.
    return static_cast<std::uint8_t>(q_[i_] >> 24);
  }

 private:
  static constexpr std::uint32_t kSeed = 0x5EB1FF08;
  static constexpr std::uint32_t kMultiplier = 18782;
  std::uint32_t q_[4];
  std::uint32_t c_ = 362436;
  std::uint32_t i_ = 3;
};

}  // namespace

Md5Digest Md5(std::string_view bytes) {
  Md5Digest out{};
  unsigned int len = 0;
  // Throws if the digest fails or does not produce exactly 16 bytes.
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, Md5Algorithm(), nullptr) != 1 || len != out.size())
    throw std::runtime_error("MD5 digest failed");
  return out;
}

void TBiffRC4::Rc4State::Init(const std::uint8_t* key, std::size_t length) {
  // Standard RC4 key schedule: the key repeats cyclically over the 256 steps, and the uint8_t
  // arithmetic wraps modulo 256.
  for (int k = 0; k < 256; ++k) s[k] = static_cast<std::uint8_t>(k);
  std::uint8_t jj = 0;
  for (int k = 0; k < 256; ++k) {
    jj = static_cast<std::uint8_t>(jj + s[k] + key[k % length]);
    std::swap(s[k], s[jj]);
  }
  i = j = 0;
}

std::uint8_t TBiffRC4::Rc4State::Next() {
  // Standard RC4 output step; each call yields one key-stream byte.
  i = static_cast<std::uint8_t>(i + 1);
  j = static_cast<std::uint8_t>(j + s[i]);
  std::swap(s[i], s[j]);
  return s[static_cast<std::uint8_t>(s[i] + s[j])];
}

TBiffRC4::TBiffRC4(std::string_view password) {
  SaltGenerator generator;
  // The salt is drawn before the verifier from the same generator, so swapping these loops would
  // change both values.
  for (std::uint8_t& b : salt_) b = generator.NextByte();
  for (std::uint8_t& b : verifier_) b = generator.NextByte();
  Derive(password);
}

TBiffRC4::TBiffRC4(std::string_view password, const Md5Digest& salt, const Md5Digest& verifier)
    : salt_(salt), verifier_(verifier) {
  Derive(password);
}

void TBiffRC4::Derive(std::string_view password) {
  std::string utf16;
  // The password is hashed as little-endian UTF-16 code units.
  for (char16_t c : Utf8ToUtf16(password)) PutU16(utf16, c);
  const Md5Digest h0 = Md5(utf16);
  std::string buffer;
  // Sixteen copies of 5 + 16 bytes give a 336-byte buffer.
  for (int k = 0; k < 16; ++k) {
    buffer.append(reinterpret_cast<const char*>(h0.data()), 5);
    buffer.append(reinterpret_cast<const char*>(salt_.data()), salt_.size());
  }
  const Md5Digest h1 = Md5(buffer);
  std::copy(h1.begin(), h1.begin() + 5, base_key_.begin());
}

Md5Digest TBiffRC4::BlockKey(std::uint32_t block) const {
  // The base key (5 bytes) followed by the block number (4 bytes) gives a 9-byte MD5 input.
  std::string data(reinterpret_cast<const char*>(base_key_.data()), base_key_.size());
  PutU32(data, block);
  return Md5(data);
}

std::string TBiffRC4::FilePassData() const {
  // A local state keeps FilePassData const and leaves Apply's stream position untouched.
  Rc4State state;
  const Md5Digest key = BlockKey(0);
  state.Init(key.data(), key.size());
  const Md5Digest hash = Md5(std::string_view(reinterpret_cast<const char*>(verifier_.data()), verifier_.size()));
  std::string out(reinterpret_cast<const char*>(salt_.data()), salt_.size());
  // Key-stream bytes 0-15 encrypt the verifier and bytes 16-31 encrypt its digest, giving 16 + 16
  // + 16 = 48 bytes with the salt.
  for (std::uint8_t b : verifier_) out += static_cast<char>(b ^ state.Next());
  for (std::uint8_t b : hash) out += static_cast<char>(b ^ state.Next());
  return out;
}

void TBiffRC4::Apply(std::uint64_t position, char* data, std::size_t n, bool encrypt) {
  // Positions must follow on from the previous call exactly; any gap or overlap throws.
  if (position != position_) throw std::logic_error("RC4 key stream used out of order");
  for (std::size_t k = 0; k < n; ++k, ++position_) {
    // The cipher is rekeyed on first use and at every 1,024-byte boundary; for example, position
    // 1023 still uses block 0, and position 1024 reinitialises with BlockKey(1).
    if (!keyed_ || position_ % kRc4BlockSize == 0) {
      const Md5Digest key = BlockKey(static_cast<std::uint32_t>(position_ / kRc4BlockSize));
      state_.Init(key.data(), key.size());
      keyed_ = true;
    }
    // A stream byte is consumed even when nothing is XOR-ed, so the bytes left plain still advance
    // the stream.
    const std::uint8_t stream = state_.Next();
    if (encrypt) data[k] = static_cast<char>(static_cast<std::uint8_t>(data[k]) ^ stream);
  }
}

}  // namespace rs::xls
