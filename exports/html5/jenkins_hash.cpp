/*
 * Computes Jenkins one-at-a-time hashes, either over raw bytes or over the UTF-16 form of UTF-8
 * text, with each code unit fed low byte first.
 */
#include "exports/html5/jenkins_hash.h"

#include "engine/layout/utf8.h"

namespace rs::engine {
namespace {

struct Hasher {
  uint32_t h = 0;
  void Add(unsigned char byte) {
    h += byte;
    h += h << 10;
    h ^= h >> 6;
  }
  uint32_t Finish() {
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
  }
};

}  // namespace

uint32_t JenkinsOneAtATime(std::string_view bytes) {
  Hasher hasher;
  for (char c : bytes) hasher.Add(static_cast<unsigned char>(c));
  return hasher.Finish();
}

uint32_t JenkinsOneAtATimeUtf16(std::string_view utf8) {
  Hasher hasher;
  auto add_unit = [&](uint32_t unit) {
    hasher.Add(unit & 0xFF);
    hasher.Add((unit >> 8) & 0xFF);
  };
  for (size_t pos = 0; pos < utf8.size();) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {  // style texts are mostly ASCII
      add_unit(static_cast<unsigned char>(utf8[pos++]));
      continue;
    }
    const char32_t c = NextCodePoint(utf8, pos);
    // A code point above the BMP becomes a surrogate pair. For example, U+1F600 gives 0xF600 after
    // subtracting 0x10000, which yields the units 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      add_unit(0xD800 + ((c - 0x10000) >> 10));
      add_unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      add_unit(c);
    }
  }
  return hasher.Finish();
}

}  // namespace rs::engine
