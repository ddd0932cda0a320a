// Letter case of ASCII letters only, for names that compare without case (settings, format
// names, report variables, users and groups, HTML tags, SQL type names). Bytes outside A-Z and
// a-z are left as they are, whatever the process locale says, so UTF-8 text passes unchanged.
#pragma once

#include <string>
#include <string_view>

namespace rs {

inline char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The same for a UTF-16 code unit (sheet names of binary workbooks).
inline char16_t UpperAsciiUnit(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

inline std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAsciiChar(c);
  return out;
}

inline std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  return true;
}

// Orders as LowerAscii(a) < LowerAscii(b) would, without building the lower-case copies.
inline bool LessIgnoreCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(LowerAsciiChar(a[i]));
    const unsigned char y = static_cast<unsigned char>(LowerAsciiChar(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace rs
