/*
 * Converts bytes to Base64 text and back, with three decoders of differing strictness. The encoder
 * packs each three bytes into 24 bits and writes four six-bit characters, padding a last one or
 * two bytes with "=". Base64Decode and Base64DecodeForgiving both feed six-bit values into the
 * Bits accumulator, which hands out a byte as soon as it holds eight bits. Base64DecodeCanonical
 * groups four characters itself, so it can check the unused bits of the last group.
 */
#include "platform/text/base64.h"

namespace rs {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks a character outside the alphabet; each decoder decides for itself what that means.
int DecodeChar(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Collects six bits a character and hands out whole bytes; both decoders read through it.
class Bits {
 public:
  void Add(int value, std::string& out) {
    // Older bits shift off the top of the unsigned buffer and wrap away; only the low bits_ bits
    // are still unread, so long inputs never need a reset.
    buffer_ = (buffer_ << 6) | static_cast<unsigned>(value);
    bits_ += 6;
    if (bits_ >= 8) {
      bits_ -= 8;
      out += static_cast<char>((buffer_ >> bits_) & 0xFF);
    }
  }
  // True when the characters left over hold a part of a byte: a last group of one character.
  bool PartialByte() const { return bits_ >= 6; }

 private:
  unsigned buffer_ = 0;
  int bits_ = 0;
};

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // i + 2 < size keeps this loop to whole triples; the one or two bytes left over go to the tail
  // below.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    // Two tail bytes give three characters and one "="; a single byte gives two characters and
    // "==".
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  Bits bits;
  int padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int d = DecodeChar(c);
    // A letter after any "=" fails, so "=" can only end the text, though white space after it is
    // still skipped.
    if (d < 0 || padding > 0) return std::nullopt;
    bits.Add(d, out);
  }
  // bits_ is 6 after one character of a group, 4 after two, 2 after three and 0 after four, so
  // only a one-character tail leaves a partial byte.
  if (padding > 2 || bits.PartialByte()) return std::nullopt;
  return out;
}

std::string Base64DecodeForgiving(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out;
  out.reserve(text.size() * 3 / 4);
  Bits bits;
  for (char c : text) {
    const int d = DecodeChar(c);
    // Bad characters become six zero bits instead of being skipped, so the characters after them
    // keep their places in the bit stream.
    bits.Add(d < 0 ? 0 : d, out);
  }
  return out;
}

std::optional<std::string> Base64DecodeCanonical(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned bits = 0;
  int count = 0;
  // With the length a multiple of four and at most two "=" cut off, count ends at 0, 2 or 3, never
  // 1; an "=" anywhere else fails in DecodeChar.
  for (const char c : text.substr(0, text.size() - padding)) {
    const int v = DecodeChar(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(v);
    if (++count == 4) {
      out.push_back(static_cast<char>(bits >> 16));
      out.push_back(static_cast<char>(bits >> 8));
      out.push_back(static_cast<char>(bits));
      bits = 0;
      count = 0;
    }
  }
  // The last group: 2 characters give one byte, 3 give two; the unused low bits must be zero,
  // otherwise two texts would stand for the same bytes.
  if (count == 2) {
    if (bits & 0xf) return std::nullopt;
    out.push_back(static_cast<char>(bits >> 4));
  } else if (count == 3) {
    if (bits & 0x3) return std::nullopt;
    out.push_back(static_cast<char>(bits >> 10));
    out.push_back(static_cast<char>(bits >> 2));
  }
  return out;
}

}  // namespace rs
