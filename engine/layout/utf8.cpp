/*
 * Width class, counting and indexing over UTF-8. Each function walks the text from its start with
 * NextCodePoint.
 */
#include "engine/layout/utf8.h"

namespace rs::engine {

bool IsWideCodePoint(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

size_t CodePointCount(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) NextCodePoint(text, pos);
  return count;
}

size_t CodePointOffset(std::string_view text, size_t index) {
  size_t pos = 0;
  // Each call restarts from offset 0, so cost grows with index; an index past the end yields
  // text.size().
  for (size_t i = 0; i < index && pos < text.size(); ++i) NextCodePoint(text, pos);
  return pos;
}

}  // namespace rs::engine
