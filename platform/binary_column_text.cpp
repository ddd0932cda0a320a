/*
 * Decodes binary column text into bytes. DecodeByteaText takes the hex form when the text starts
 * with "\x" and the escape form otherwise. DecodeHexBinaryText strips an optional X'...' wrapper
 * before the shared hex decoder. Malformed input yields nullopt, never partial bytes.
 */
#include "platform/binary_column_text.h"

namespace rs::db {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

std::optional<std::string> DecodeHex(std::string_view digits) {
  // An odd digit count, as in "abc", is rejected before any byte is decoded.
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// "\\" is a backslash, "\ooo" an octal byte, anything else itself.
std::optional<std::string> DecodeEscape(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) && IsOctal(text[i + 3])) {
      const int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
      // Three octal digits can reach 511, so "\400" (256) is rejected while "\101" gives byte 65.
      if (value > 255) return std::nullopt;
      bytes += static_cast<char>(value);
      i += 3;
    } else {
      // A backslash followed by anything else, or standing at the very end, makes the whole text
      // invalid.
      return std::nullopt;
    }
  }
  return bytes;
}

}  // namespace

std::optional<std::string> DecodeByteaText(std::string_view text) {
  // "\x" alone decodes to an empty byte string.
  if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') return DecodeHex(text.substr(2));
  return DecodeEscape(text);
}

std::optional<std::string> DecodeHexBinaryText(std::string_view text) {
  if (text.size() >= 3 && (text[0] == 'X' || text[0] == 'x') && text[1] == '\'' && text.back() == '\'')
    text = text.substr(2, text.size() - 3);
  return DecodeHex(text);
}

}  // namespace rs::db
