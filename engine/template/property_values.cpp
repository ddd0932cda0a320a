/*
 * Converts property values between their template text and typed form. The formatters turn
 * numbers, choices and flag sets into text, and the parsers read that text back strictly: they
 * trim blanks and tabs, and return nullopt for anything not wholly consumed. The choice and flag
 * parsers take names from the given list (any case) or plain numbers, and colours are read into
 * the 0x00BBGGRR layout.
 */
#include "engine/template/property_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/model/variables.h"
#include "engine/value.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

// Only spaces and tabs are trimmed, so a line break around a value makes the parse fail.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct NamedColor {
  const char* name;
  uint32_t value;
};
const NamedColor kColors[] = {
    {"clNone", 0x1FFFFFFF}, {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000},
    {"clOlive", 0x008080},  {"clNavy", 0x800000},  {"clPurple", 0x800080}, {"clTeal", 0x808000},
    {"clGray", 0x808080},   {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF}, {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},  {"clBtnFace", 0xF0F0F0}, {"clWindow", 0xFFFFFF}, {"clWindowText", 0x000000},
};

// Reads base 16 with no sign and no "0x" prefix, and one to eight digits, so the value always fits
// 32 bits.
std::optional<uint32_t> ParseHex(std::string_view s) {
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty() || s.size() > 8) return std::nullopt;
  return v;
}

}  // namespace

std::string FormatNumberProperty(double v) { return FormatDouble(v); }

std::string FormatChoiceProperty(int v, EnumNames names) {
  // An index with no name, such as 7 with three names, is written as its number.
  if (v >= 0 && static_cast<size_t>(v) < names.size()) return names[v];
  return std::to_string(v);
}

std::string FormatFlagsProperty(int bits, EnumNames names) {
  std::string out;
  // rest keeps the bits that no name covers. With names A, B, C, bits 5 give "A,C"; bits 9 leave
  // bit 3 in rest, so the whole set is written as "9"; bits 0 give an empty text.
  int rest = bits;
  for (size_t i = 0; i < names.size(); ++i) {
    if (bits & (1 << i)) {
      if (!out.empty()) out += ',';
      out += names[i];
      rest &= ~(1 << i);
    }
  }
  return rest != 0 ? std::to_string(bits) : out;
}

std::optional<double> ParseNumberProperty(std::string_view text) {
  text = Trim(text);
  // from_chars rejects a leading '+', so one is dropped here; "++1" still fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars accepts "inf" and "nan"; the isfinite check turns them away.
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> ParseIntegerProperty(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A value beyond the range of int gives result_out_of_range, and so nullopt.
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<bool> ParseFlagProperty(std::string_view text) {
  text = Trim(text);
  if (EqualsIgnoreCase(text, "true") || text == "1") return true;
  if (EqualsIgnoreCase(text, "false") || text == "0") return false;
  return std::nullopt;
}

std::optional<uint32_t> ParseColorProperty(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') {
    auto rgb = ParseHex(text.substr(1));
    // The text must be exactly seven characters, so a short form such as "#FFF" is refused.
    if (!rgb || text.size() != 7) return std::nullopt;
    // Example: "#FF8000" gives rgb 0xFF8000; swapping its red and blue bytes gives 0x0080FF.
    return ((*rgb & 0xFF) << 16) | (*rgb & 0xFF00) | ((*rgb >> 16) & 0xFF);
  }
  // "$" text is already in BBGGRR order and is taken as it is.
  if (text.front() == '$') return ParseHex(text.substr(1));
  for (const NamedColor& c : kColors)
    if (EqualsIgnoreCase(text, c.name)) return c.value;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The range admits negative 32-bit values, and the cast wraps them, so "-1" becomes 0xFFFFFFFF.
  if (ec != std::errc() || p != text.data() + text.size() || v < INT32_MIN || v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(v);
}

std::optional<int> ParseChoiceProperty(std::string_view text, EnumNames names) {
  text = Trim(text);
  for (size_t i = 0; i < names.size(); ++i)
    if (EqualsIgnoreCase(text, names[i])) return static_cast<int>(i);
  auto index = ParseIntegerProperty(text);
  if (index && *index >= 0 && static_cast<size_t>(*index) < names.size()) return index;
  return std::nullopt;
}

std::optional<int> ParseNamedIntegerProperty(std::string_view text, ValueNames names) {
  text = Trim(text);
  for (const NamedValue& n : names)
    if (EqualsIgnoreCase(text, n.name)) return n.value;
  return ParseIntegerProperty(text);
}

std::optional<int> ParseFlagsProperty(std::string_view text, EnumNames names) {
  text = Trim(text);
  // A whole number is tried first, so "5" is taken as bits 5.
  if (auto bits = ParseIntegerProperty(text)) return bits;
  if (!text.empty() && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  int bits = 0;
  // With names A, B, C, "[A, C]" gives 5 and "[]" gives 0. An empty or unknown item, as in "A,,C",
  // fails the whole text, while a trailing comma simply ends the loop.
  while (!Trim(text).empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    bool found = false;
    for (size_t i = 0; i < names.size() && !found; ++i) {
      if (EqualsIgnoreCase(item, names[i])) {
        bits |= 1 << i;
        found = true;
      }
    }
    if (!found) return std::nullopt;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return bits;
}

}  // namespace rs::engine
