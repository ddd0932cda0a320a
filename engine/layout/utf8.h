// Minimal UTF-8 walking for layout: code points, East Asian width.
#pragma once

#include <string_view>

namespace rs::engine {

// Decodes the code point at pos and advances pos; a malformed byte counts as U+FFFD of length 1.
char32_t NextCodePoint(std::string_view text, size_t& pos);
// Characters that take two cells: CJK ideographs, kana, Hangul, full-width forms.
bool IsWideCodePoint(char32_t c);
size_t CodePointCount(std::string_view text);
// Byte offset of the code point with the given index (text.size() when past the end).
size_t CodePointOffset(std::string_view text, size_t index);

}  // namespace rs::engine
