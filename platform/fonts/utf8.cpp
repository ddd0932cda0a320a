/*
 * Decodes UTF-8 one code point at a time through DecodeAt, which reports how many bytes it used.
 * Decoding, validation and conversion to and from UTF-16 all build on it. Every malformed byte is
 * taken alone as U+FFFD, so decoding always moves forward and resynchronises on the next byte.
 */
#include "platform/fonts/utf8.h"

namespace rs {
namespace {

// Length of the sequence that starts with `lead`, 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0, 0xC1 and 0xF5 to 0xFF give 0, since they could only start overlong forms or values past
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

char32_t DecodeAt(std::string_view text, std::size_t pos, int& length) {
  auto lead = static_cast<unsigned char>(text[pos]);
  length = SequenceLength(lead);
  if (length == 1) return lead;
  // A sequence cut off by the end of the text also decodes as a one-byte U+FFFD.
  if (length == 0 || pos + length > text.size()) { length = 1; return 0xFFFD; }
  // The mask keeps the lead's payload bits (0x1F, 0x0F or 0x07). For example, E2 82 AC gives 0x02,
  // then 0x82, then 0x20AC.
  char32_t c = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    auto byte = static_cast<unsigned char>(text[pos + i]);
    // Only the lead byte is consumed, so the offending byte is decoded again as a possible start.
    if ((byte & 0xC0) != 0x80) { length = 1; return 0xFFFD; }
    c = (c << 6) | (byte & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms such as E0 80 80, which decodes to 0, below the 3-byte minimum 0x800.
  if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { length = 1; return 0xFFFD; }
  return c;
}

}  // namespace

char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  int length = 1;
  const char32_t c = DecodeAt(text, pos, length);
  pos += length;
  return c;
}

DecodedText DecodeUtf8(std::string_view text) {
  DecodedText out;
  // Reserving the byte count is enough, since every character takes at least one byte.
  out.chars.reserve(text.size());
  out.offsets.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    out.offsets.push_back(static_cast<std::uint32_t>(pos));
    out.chars.push_back(NextCodePoint(text, pos));
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (char32_t c : DecodeUtf8(text).chars) {
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // For example, U+1F600 becomes 0xF600, split into D83D and DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A pair is joined only when a high surrogate is directly followed by a low one. Any other
    // surrogate becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  // The decoder takes exactly one byte, as U+FFFD, for every malformed sequence; a U+FFFD that
  // is written in the text takes three.
  for (std::size_t pos = 0; pos < text.size();) {
    int length = 1;
    if (DecodeAt(text, pos, length) == 0xFFFD && length == 1) return false;
    pos += length;
  }
  return true;
}

}  // namespace rs
