/*
 * Parses the number a grid cell shows back into a double. No-break spaces, the thousand separator
 * and the currency string are stripped. The decimal separator becomes a point, and std::from_chars
 * must then consume all of what is left.
 */
#include "exports/matrix/cell_number.h"

#include <charconv>
#include <string>

#include "engine/expr/format_settings.h"
#include "engine/model/appearance.h"

namespace rs::engine {
namespace {

void RemoveAll(std::string& text, std::string_view what) {
  if (what.empty()) return;
  // The search resumes at `at` itself, because erasing shifted the rest of the text left onto that
  // position.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // Nothing to replace leaves `text` untouched; otherwise the text is rebuilt piece by piece, so
  // `with` can never be matched again.
  if (what.empty() || what == with || text.find(what) == std::string::npos) return;
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, start)) {
    out.append(text, start, at - start).append(with);
    start = at + what.size();
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// Sign, digits with at most one point, and an optional exponent: nothing a locale or a typo adds.
bool NumberCharacters(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  return true;
}

}  // namespace

std::optional<double> CellNumber(std::string_view text, const TfrxDisplayFormat& format, const FormatSettings& locale) {
  std::string s(text);
  const std::string decimal = format.DecimalSeparator.empty() ? locale.decimal_separator : format.DecimalSeparator;
  const std::string thousand = format.ThousandSeparator.empty() ? locale.thousand_separator : format.ThousandSeparator;
  RemoveAll(s, "\xC2\xA0");      // no-break space
  RemoveAll(s, "\xE2\x80\xAF");  // narrow no-break space (digit grouping in some locales)
  // With equal separators, removing the thousand one would also remove the decimal point: "1,5"
  // would become "15".
  if (thousand != decimal) RemoveAll(s, thousand);
  RemoveAll(s, locale.currency_string);
  // "1.234,50" with thousand "." and decimal "," is "1234,50" after the removals above, and
  // "1234.50" here.
  ReplaceAll(s, decimal, ".");
  s = Trimmed(s);
  // Only one leading '+' goes: "++1" still starts with '+' and is rejected by the next check.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);  // from_chars takes "-" only
  if (s.empty() || !NumberCharacters(s) || s[0] == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars may stop early: for "1.2.3" it reads "1.2" and leaves ".3", so the end check
  // rejects the text.
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace rs::engine
