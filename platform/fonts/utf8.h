// UTF-8 decoding and encoding for the text layer. Malformed bytes decode to U+FFFD, one per byte,
// so that every byte of the input belongs to exactly one character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

struct DecodedText {
  std::vector<char32_t> chars;
  std::vector<std::uint32_t> offsets;  // byte offset of each character in the UTF-8 text
};

// The code point at `pos`, advancing `pos` past it. A byte that starts no well-formed sequence
// (overlong forms, surrogates and values past U+10FFFF included) is U+FFFD of one byte. The one
// UTF-8 decoder of the system: the text layer, layout, expressions and escaping walk text with it.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

DecodedText DecodeUtf8(std::string_view text);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t c);
// UTF-16 code units of the text (surrogate pairs above U+FFFF), as Windows records store text.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace rs
