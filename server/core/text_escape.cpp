/*
 * Rewrites request text one byte at a time for three uses. Control bytes become %XX or blanks, and
 * a query value is percent-encoded except for unreserved characters and slash.
 */
#include "server/core/text_escape.h"

namespace rs {
namespace {

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

void AppendPercent(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  // The high nibble comes first, then the low one: a newline (10) gives 0 and 10, so "%0A"; DEL
  // (127) gives "%7F".
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string EscapeControlChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsControl(static_cast<unsigned char>(c)))
      AppendPercent(out, static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

std::string BlankControlChars(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (IsControl(static_cast<unsigned char>(c))) c = ' ';
  return out;
}

std::string PercentEncodeQueryValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                       u == '.' || u == '_' || u == '~' || u == '/';
    if (plain)
      out += c;
    else
      AppendPercent(out, u);
  }
  return out;
}

}  // namespace rs
