/*
 * Turns the text a report object shows back into sheet values, and display formats into workbook
 * number formats. NumberFromText keeps the digits on either side of the first decimal separator,
 * and switches to a floating-point reading when an exponent letter appears. DateFromText turns
 * every separator into a dot and hands the date part to the engine's short-date parser with
 * settings it builds itself. NumberFormatFor maps empty, printf-like and picture formats to a
 * built-in index or a custom format text.
 */
#include "exports/xls/biff_cell_values.h"

#include <charconv>
#include <cmath>

#include "engine/date_time.h"
#include "engine/expr/formatting.h"

namespace rs::xls {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<double> ReadDouble(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed and the value finite, so "1.5x" and "inf" both give nullopt.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string Trim(std::string_view s) {
  // Spaces, tabs, CR and LF are trimmed at both ends; an all-blank text gives an empty string.
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

// The text of an exponent number reduced to what from_chars reads.
std::string ExponentText(std::string_view text, std::string_view d) {
  // Each separator becomes '.', digits are kept, and only the first exponent letter is kept. A
  // minus before it is kept and a plus dropped, and one sign after it is kept. With d "," the text
  // "-1,5E+3" becomes "-1.5e+3", then "-1.5e3".
  std::string out;
  bool seen_e = false, seen_sign_after_e = false;
  for (size_t i = 0; i < text.size();) {
    if (!d.empty() && text.substr(i, d.size()) == d) {
      out += '.';
      i += d.size();
      continue;
    }
    const char c = text[i++];
    if (IsDigit(c)) {
      out += c;
    } else if (c == 'e' || c == 'E') {
      if (!seen_e) out += 'e';
      seen_e = true;
    } else if (c == '-' || c == '+') {
      if (!seen_e) {
        if (c == '-') out += c;  // a "+" before the exponent letter goes
      } else if (!seen_sign_after_e) {
        out += c;
        seen_sign_after_e = true;
      }
    }
  }
  // from_chars takes no "+" in front of an exponent's digits.
  if (const size_t plus = out.find("e+"); plus != std::string::npos) out.erase(plus + 1, 1);
  return out;
}

// Accepts h:mm or h:mm:ss with 1 to 4 digits per part, hours up to 23 and minutes and seconds up
// to 59, and returns the part count. "12:30" gives 45000 / 86400 ≈ 0.5208, while a bare "7" is
// rejected because count is 1.
std::optional<int> ReadTime(std::string_view text, double& fraction) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  while (count < 3) {
    const size_t start = i;
    int v = 0;
    while (i < text.size() && IsDigit(text[i]) && i - start < 4) v = v * 10 + (text[i++] - '0');
    // An empty part, as in "12::30" or a trailing ":", fails here.
    if (i == start) return std::nullopt;
    parts[count++] = v;
    if (i == text.size()) break;
    if (text[i] != ':') return std::nullopt;
    ++i;
  }
  if (i != text.size() || count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  fraction = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
  return count;
}

std::string Escaped(const std::string& format) {
  std::string out;
  for (char c : format) {
    // Each '%' gets a backslash in front, so the workbook format shows it as a literal character.
    if (c == '%') out += '\\';
    out += c;
  }
  return out;
}

// Date formats written the report's way ("n" for minutes) the way workbooks write them ("m").
std::string DateFormat(const std::string& format) {
  std::string out;
  char quote = 0;
  for (char c : format) {
    // Letters inside single or double quotes are copied unchanged; outside them "hh:nn" becomes
    // "hh:mm".
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == 'n' || c == 'N') {
      c = c == 'n' ? 'm' : 'M';
    }
    out += c;
  }
  return out;
}

}  // namespace

std::optional<double> NumberFromText(std::string_view text, std::string_view decimal_separator,
                                     const engine::FormatSettings& locale) {
  if (text.empty()) return std::nullopt;
  std::string_view d = decimal_separator.empty() ? std::string_view(locale.decimal_separator) : decimal_separator;
  // Only the first character (one UTF-8 sequence) of the separator counts.
  if (!d.empty()) {
    // Continuation bytes (10xxxxxx) after the first byte belong to the same UTF-8 sequence, so a
    // multi-byte separator is kept whole while ",." is cut to ",".
    size_t n = 1;
    while (n < d.size() && (static_cast<unsigned char>(d[n]) & 0xC0) == 0x80) ++n;
    d = d.substr(0, n);
  }
  bool any_digit = false;
  for (char c : text) any_digit = any_digit || IsDigit(c);
  if (!any_digit) return std::nullopt;
  if (text.find_first_of("eE") != std::string_view::npos) {
    // The exponent reading is tried first; other texts take the digit-collecting path below.
    if (auto v = ReadDouble(ExponentText(text, d))) return v;
    std::string digits;
    for (size_t i = 0; i < text.size();) {
      if (!d.empty() && text.substr(i, d.size()) == d) {
        digits.append(d);
        i += d.size();
      } else {
        if (IsDigit(text[i])) digits += text[i];
        ++i;
      }
    }
    return ReadDouble(digits);
  }
  // Example with separator ",": "(12.345,6)" gives digits "12345" before the separator and "6"
  // after it, so 12345.6, and the leading "(" makes it -12345.6. With no digit before the
  // separator, ",5" reads as 0.5.
  const size_t point = d.empty() ? std::string_view::npos : text.find(d);
  std::string number;
  for (char c : text.substr(0, point))
    if (IsDigit(c)) number += c;
  if (number.empty()) number.assign(1, '0');  // (assign: GCC 12 warns wrongly on = "0")
  if (point != std::string_view::npos) {
    number += '.';
    for (char c : text.substr(point + d.size()))
      if (IsDigit(c)) number += c;
  }
  // Read as one floating-point number: integer parts of any length, and the nearest value.
  std::optional<double> value = ReadDouble(number);
  if (!value) return std::nullopt;
  // Only the first character decides the sign, so "12-" stays positive.
  const bool negative = text.front() == '-' || text.front() == '(';
  return negative ? -*value : *value;
}

std::optional<double> DateFromText(std::string_view text, std::string_view format) {
  auto dots = [](std::string s) {
    for (char& c : s)
      if (c == '/' || c == '-' || c == '\\') c = '.';
    return s;
  };
  const std::string trimmed = dots(Trim(text));
  if (trimmed.empty()) return std::nullopt;
  double time = 0;
  // A text that is only a time gives just the fraction of a day: "06:00" gives 0.25.
  if (ReadTime(trimmed, time)) return time;
  std::string date_part = trimmed, time_part;
  // The text splits at its first blank, and the rest must then read as a time or the whole text is
  // rejected.
  if (const size_t blank = trimmed.find(' '); blank != std::string::npos) {
    date_part = trimmed.substr(0, blank);
    time_part = Trim(trimmed.substr(blank + 1));
    if (!ReadTime(time_part, time)) return std::nullopt;
  }
  engine::FormatSettings fs;
  // The format gets the same dot mapping as the text, so "dd/mm/yyyy" becomes "dd.mm.yyyy" and
  // matches a text like "31-12-2020" turned into "31.12.2020".
  fs.short_date_format = dots(std::string(format));
  fs.date_separator.assign(1, '.');
  fs.time_separator.assign(1, ':');
  engine::DateTime date;
  if (!engine::ParseShortDate(date_part, date, fs)) return std::nullopt;
  // The result is the date's day count plus the time fraction: noon on day 100 gives 100.5.
  return date.days + time;
}

TBiffNumberFormat NumberFormatFor(const engine::TfrxDisplayFormat& format, const engine::FormatSettings& locale) {
  using engine::TfrxFormatKind;
  TBiffNumberFormat out;
  const std::string& f = format.FormatStr;
  if (f.empty()) {
    // An empty format string falls back to built-in 2 for numeric, 22 for date-time and 0
    // otherwise.
    out.builtin = format.Kind == TfrxFormatKind::fkNumeric ? 2 : format.Kind == TfrxFormatKind::fkDateTime ? 22 : 0;
    return out;
  }
  if (f.front() != '%') {
    // A format not starting with '%' is a picture format; for date-times n/N become m/M first,
    // then '%' is escaped.
    out.custom = Escaped(format.Kind == TfrxFormatKind::fkDateTime ? DateFormat(f) : f);
    return out;
  }
  // printf-like: %d, %.2f, %g, %2.2n, %2.2m.
  int decimals = 0;
  if (const size_t dot = f.find('.'); dot != std::string::npos) {
    size_t i = dot + 1;
    // "%." with no digit after it is kept as escaped text; "%.2f" reads decimals 2, giving zeros
    // "0.00".
    if (i >= f.size() || !IsDigit(f[i])) {
      out.custom = Escaped(f);
      return out;
    }
    while (i < f.size() && IsDigit(f[i]) && decimals < 30) decimals = decimals * 10 + (f[i++] - '0');
  }
  const std::string zeros = decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
  // The last character picks the result: "%2.2n" gives "#,##0.00", and "%.2m" with currency "$"
  // gives "\"$\"#,##0.00", with any quote in the currency escaped.
  switch (f.back()) {
    case 'd':
    case 'D':
      // Digits with leading zeros up to the precision: %.3d shows 5 as 005.
      out.custom = decimals > 0 ? std::string(static_cast<size_t>(decimals), '0') : "0";
      break;
    case 'f':
    case 'F': out.custom = zeros; break;
    case 'g':
    // %g uses built-in format 0.
    case 'G': out.builtin = 0; break;
    case 'n':
    case 'N': out.custom = "#,##" + zeros; break;
    case 'm':
    case 'M': {
      std::string currency;
      for (char c : locale.currency_string) {
        if (c == '"') currency += '\\';
        currency += c;
      }
      out.custom = "\"" + currency + "\"#,##" + zeros;
      break;
    }
    // Any other conversion letter keeps the format as escaped literal text.
    default: out.custom = Escaped(f); break;
  }
  return out;
}

}  // namespace rs::xls
