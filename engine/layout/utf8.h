// UTF-8 walking for layout: code point counts and offsets, East Asian width. Code points come
// from the text layer's decoder (NextCodePoint, platform/fonts/utf8.h).
#pragma once

#include <string_view>

#include "platform/fonts/utf8.h"

namespace rs::engine {

// Characters that take two cells: CJK ideographs, kana, Hangul, full-width forms.
bool IsWideCodePoint(char32_t c);
size_t CodePointCount(std::string_view text);
// Byte offset of the code point with the given index (text.size() when past the end).
size_t CodePointOffset(std::string_view text, size_t index);

}  // namespace rs::engine
