#include "engine/expr/formatting.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/layout/utf8.h"
#include "engine/report_error.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// printf's "%0*d" without printf, which dates call for every part of every value.
std::string ZeroPadded(int v, int width) {
  if (v < 0) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*d", width, v);
    return b;
  }
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

std::vector<std::string> SplitSections(std::string_view format) {
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

std::string GroupThousands(const std::string& digits, const std::string& separator) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    if (i + 1 < n && (n - i - 1) % 3 == 0) out += separator;
  }
  return out;
}

// The decimal digits a value is rounded from (v >= 0, finite): v = d.ddd × 10^exponent. These
// are the shortest digits that read back as v, cut to the 15 significant digits floats are shown
// with when the cut falls in the fraction: binary arithmetic leaves 103.07499999999999 for
// 103.075 (SQLite computes in floats where PostgreSQL computes exactly), and both must round
// alike. Whole numbers of 15 digits and more keep all their digits.
void ShownDigits(double v, std::string& digits, int& exponent) {
  auto split = [&](std::string_view text) {
    const size_t e = text.find('e');
    digits.clear();
    for (char c : text.substr(0, e)) if (c != '.') digits += c;
    exponent = e == std::string_view::npos ? 0 : std::atoi(std::string(text.substr(e + 1)).c_str());
    if (digits.empty()) digits.push_back('0');
  };
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  split(std::string_view(buf, r.ec == std::errc() ? r.ptr - buf : 0));
  constexpr int kShownDigits = 15;
  if (static_cast<int>(digits.size()) <= kShownDigits || exponent + 1 >= kShownDigits) return;
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, kShownDigits - 1);
  split(std::string_view(buf, r.ec == std::errc() ? r.ptr - buf : 0));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Rounds the digits to `decimals` places past a point that stands after `int_count` digits, half
// away from zero: on the decimal digits the value is shown with, so 2.675 (binary 2.67499...)
// gives 2.68 and 1e16 stays 10000000000000000. False for a round up that made one more digit
// in front of the point (9.99 → 10.0).
bool RoundDigits(const std::string& digits, int int_count, int decimals, std::string& int_part, std::string& frac) {
  // Leading zeros make the point reachable when the value is below 1.
  std::string d = digits;
  if (int_count < 1) {
    d.insert(0, static_cast<size_t>(1 - int_count), '0');
    int_count = 1;
  }
  const size_t keep = static_cast<size_t>(int_count) + static_cast<size_t>(decimals);
  bool grew = false;
  if (d.size() > keep) {
    const bool up = d[keep] >= '5';
    d.resize(keep);
    if (up) {
      size_t i = keep;
      while (i > 0 && d[i - 1] == '9') d[--i] = '0';
      if (i == 0) {
        d.insert(0, 1, '1');
        ++int_count;
        grew = true;
      } else {
        ++d[i - 1];
      }
    }
  }
  if (d.size() < static_cast<size_t>(int_count) + decimals) d.append(int_count + decimals - d.size(), '0');
  int_part = d.substr(0, int_count);
  frac = d.substr(int_count, decimals);
  const size_t first = int_part.find_first_not_of('0');
  int_part = first == std::string::npos ? "0" : int_part.substr(first);
  return !grew;
}

// Fixed text of |v| rounded half away from zero: integer digits and `decimals` fraction digits.
void RoundedFixed(double v, int decimals, std::string& int_part, std::string& frac) {
  std::string digits;
  int exponent = 0;
  ShownDigits(std::fabs(v), digits, exponent);
  RoundDigits(digits, exponent + 1, decimals, int_part, frac);
}

// A number section ("#,##0.00", "000-0000", "0.00E+00"): its placeholders and the literal text
// that stands before, between and after them.
struct NumberPattern {
  bool has_digits = false;
  std::string prefix, suffix;
  std::vector<std::string> int_slots, frac_slots;  // "0", "#" or literal text, in order
  int int_zeros = 0, dec_zeros = 0, decimals = 0;
  bool thousands = false, decimal = false, scientific = false, exp_sign = false, inner_literals = false;
  int exp_digits = 0;
};

NumberPattern ParsePattern(const std::string& section) {
  NumberPattern p;
  std::string pending;  // literal text not yet known to stand between placeholders
  char quote = 0;
  auto placeholder = [&](std::vector<std::string>& slots, char c) {
    if (p.has_digits && !pending.empty()) {
      slots.push_back(pending);
      p.inner_literals = true;
    } else if (!p.has_digits) {
      p.prefix += pending;
    }
    pending.clear();
    slots.emplace_back(1, c);
    p.has_digits = true;
  };
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (quote) {
      if (c == quote) quote = 0;
      else pending += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == '0' || c == '#') && !p.scientific) {
      if (p.decimal) {
        (c == '0' ? p.dec_zeros : p.decimals)++;
        placeholder(p.frac_slots, c);
      } else {
        if (c == '0') p.int_zeros++;
        placeholder(p.int_slots, c);
      }
    } else if (c == '.' && !p.decimal && !p.scientific) {
      p.decimal = true;
      if (!p.has_digits) p.prefix += pending;
      else if (!pending.empty()) p.suffix += pending;  // text before the point goes after the number
      pending.clear();
      p.has_digits = true;
    } else if (c == ',' && !p.decimal) {
      p.thousands = true;
    } else if ((c == 'E' || c == 'e') && p.has_digits && !p.scientific && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      p.scientific = true;
      p.exp_sign = section[i + 1] == '+';
      ++i;
      while (i + 1 < section.size() && section[i + 1] == '0') {
        ++p.exp_digits;
        ++i;
      }
      p.suffix += pending;
      pending.clear();
    } else {
      pending += c;
    }
  }
  if (!p.has_digits) p.prefix += pending;
  else p.suffix += pending;
  p.decimals += p.dec_zeros;
  return p;
}

// The digits of the integer part laid into the placeholders from the right, with the literal
// text between them; digits beyond the placeholders go in front of the leftmost one.
std::string PlaceIntegerDigits(const NumberPattern& p, const std::string& digits) {
  std::string out;
  size_t remaining = digits.size();
  for (size_t k = p.int_slots.size(); k-- > 0;) {
    const std::string& slot = p.int_slots[k];
    const bool is_placeholder = slot == "0" || slot == "#";
    if (!is_placeholder) {
      out.insert(0, slot);
      continue;
    }
    const bool leftmost = std::none_of(p.int_slots.begin(), p.int_slots.begin() + k,
                                       [](const std::string& s) { return s == "0" || s == "#"; });
    if (leftmost) {
      out.insert(0, digits.substr(0, remaining));
      remaining = 0;
    } else if (remaining > 0) {
      out.insert(0, 1, digits[--remaining]);
    }
  }
  return out;
}

std::string PlaceFractionDigits(const NumberPattern& p, const std::string& digits) {
  std::string out;
  size_t next = 0;
  for (const std::string& slot : p.frac_slots) {
    if (slot == "0" || slot == "#") {
      if (next < digits.size()) out += digits[next++];
    } else if (next < digits.size()) {
      out += slot;
    }
  }
  return out;
}

// Mantissa digits and exponent of |value| written with `int_digits` digits before the point.
void ScientificParts(const NumberPattern& p, double value, std::string& int_part, std::string& frac, int& exponent) {
  const int int_digits = std::max(p.int_zeros, 1);
  std::string digits;
  int exp10 = 0;
  ShownDigits(std::fabs(value), digits, exp10);
  exponent = value == 0 ? 0 : exp10 - (int_digits - 1);
  if (!RoundDigits(digits, int_digits, p.decimals, int_part, frac)) {
    // 9.999 rounded to 10.00: the mantissa carries into the exponent (1.00E+01).
    ++exponent;
    RoundDigits("1", int_digits, p.decimals, int_part, frac);
  }
}

// Whether rounded digits show zero ("0" and a fraction of zeros, or none).
bool ShowsZero(const std::string& int_part, const std::string& frac) {
  return int_part == "0" && frac.find_first_not_of('0') == std::string::npos;
}

bool RoundsToZero(const NumberPattern& p, double value) {
  if (!p.has_digits || p.scientific) return value == 0;
  std::string int_part, frac;
  RoundedFixed(value, p.decimals, int_part, frac);
  return ShowsZero(int_part, frac);
}

std::string FormatSection(const NumberPattern& p, double value, bool with_minus, const FormatSettings& fs) {
  if (!p.has_digits) return p.prefix + p.suffix;  // a section without digits is plain text

  std::string int_part, frac_part;
  int exponent = 0;
  if (p.scientific) ScientificParts(p, value, int_part, frac_part, exponent);
  else RoundedFixed(value, p.decimals, int_part, frac_part);
  const bool is_zero = ShowsZero(int_part, frac_part);
  while (static_cast<int>(frac_part.size()) > p.dec_zeros && !frac_part.empty() && frac_part.back() == '0')
    frac_part.pop_back();
  if (int_part == "0" && p.int_zeros == 0) int_part.clear();
  if (static_cast<int>(int_part.size()) < p.int_zeros) int_part.insert(0, p.int_zeros - int_part.size(), '0');
  if (p.inner_literals) {
    int_part = PlaceIntegerDigits(p, int_part);
    frac_part = PlaceFractionDigits(p, frac_part);
  } else if (p.thousands) {
    int_part = GroupThousands(int_part, fs.thousand_separator);
  }
  std::string number = int_part;
  if (!frac_part.empty()) number += fs.decimal_separator + frac_part;
  if (number.empty()) number.push_back('0');
  if (p.scientific) {
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < p.exp_digits) e.insert(0, p.exp_digits - e.size(), '0');
    number.push_back('E');
    if (exponent < 0 || p.exp_sign) number.push_back(exponent < 0 ? '-' : '+');
    number += e;
  }
  return (with_minus && value < 0 && !is_zero ? "-" : "") + p.prefix + number + p.suffix;
}

// Whether a display format is printf-like: a "%" followed by flags, width, precision and one of
// the conversion letters. Other "%" signs ("0.0%") are literal text of a number pattern.
bool IsPrintfFormat(std::string_view format) {
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    size_t j = i + 1;
    if (j < format.size() && format[j] == '%') return true;
    if (j < format.size() && format[j] == '-') ++j;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
    if (j < format.size() && format[j] == '.') {
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
    }
    if (j < format.size() && std::strchr("duxfnmgesDUXFNMGES", format[j]) != nullptr) return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where year, month and day stand in a short date format ("dd.mm.yyyy": day 0, month 1, year 2).
struct DatePartOrder {
  int year = 0, month = 0, day = 0;
};

std::optional<DatePartOrder> DatePartOrderOf(const std::string& format) {
  int year = -1, month = -1, day = -1, next = 0;
  for (char c : format) {
    const char l = LowerAsciiChar(c);
    int* slot = l == 'y' ? &year : l == 'm' ? &month : l == 'd' ? &day : nullptr;
    if (slot && *slot < 0) *slot = next++;  // the first letter of each kind fixes its place
  }
  if (year < 0 || month < 0 || day < 0) return std::nullopt;
  return DatePartOrder{year, month, day};
}

// Exactly three runs of at most four digits, separated by one non-digit character each.
struct DateNumbers {
  int value[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
};

bool SplitDateNumbers(std::string_view text, DateNumbers& out) {
  size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (i >= text.size() || IsDigit(text[i])) return false;
      ++i;  // the separator
    }
    while (i < text.size() && IsDigit(text[i])) {
      if (++out.digits[part] > 4) return false;
      out.value[part] = out.value[part] * 10 + (text[i++] - '0');
    }
    if (out.digits[part] == 0) return false;
  }
  return i == text.size();
}

// A year written with two digits lies within 50 years of the current one ("99" is 1999 until 2049).
int ExpandTwoDigitYear(int year) {
  const int this_year = ToCivil(NowLocal()).year;
  const int century = this_year / 100 * 100;
  int full = century + year;
  if (full > this_year + 49) full -= 100;
  if (full < this_year - 50) full += 100;
  return full;
}

// False for a day or month that does not exist (31 February, month 13).
bool MakeDate(const CivilDateTime& c, DateTime& out) {
  if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31) return false;
  const DateTime date = FromCivil(c);
  const CivilDateTime back = ToCivil(date);
  if (back.year != c.year || back.month != c.month || back.day != c.day) return false;
  out = date;
  return true;
}
}  // namespace

std::string WithDecimalSeparator(std::string number, const FormatSettings& fs) {
  if (const size_t dot = number.find('.'); dot != std::string::npos) number.replace(dot, 1, fs.decimal_separator);
  return number;
}

namespace {

// A number format cut into its sections (positive;negative;zero), each parsed.
struct NumberFormat {
  std::string text;
  std::vector<std::string> sections;
  std::vector<NumberPattern> patterns;
  bool Has(size_t i) const { return sections.size() > i && !sections[i].empty(); }
};

// A report formats thousands of values with the same few formats: the last ones used on this
// thread are kept parsed.
const NumberFormat& ParsedNumberFormat(std::string_view format) {
  constexpr size_t kKept = 4;
  thread_local NumberFormat kept[kKept];
  thread_local size_t next = 0;
  for (const NumberFormat& f : kept)
    if (!f.sections.empty() && f.text == format) return f;
  NumberFormat& f = kept[next];
  next = (next + 1) % kKept;
  f.text = std::string(format);
  f.sections = SplitSections(format);
  f.patterns.clear();
  for (const std::string& section : f.sections) f.patterns.push_back(ParsePattern(section));
  return f;
}

}  // namespace

std::string FormatFloat(std::string_view format, double value, const FormatSettings& fs) {
  if (!std::isfinite(value)) return FormatDouble(value);
  if (format.empty()) return WithDecimalSeparator(FormatDouble(value), fs);
  const NumberFormat& f = ParsedNumberFormat(format);
  // The section is chosen on the value as it would be shown: -0.001 with "0.00" is zero.
  if (value < 0 && f.Has(1)) {
    const NumberPattern& negative = f.patterns[1];
    if (!RoundsToZero(negative, value)) return FormatSection(negative, -value, false, fs);
    return FormatSection(f.patterns[f.Has(2) ? 2 : 0], 0, false, fs);
  }
  const NumberPattern& positive = f.patterns[0];
  if (f.Has(2) && RoundsToZero(positive, value)) return FormatSection(f.patterns[2], 0, false, fs);
  return FormatSection(positive, value, true, fs);
}

std::string FormatDateTime(std::string_view format, DateTime value, const FormatSettings& fs) {
  if (format.empty()) format = "c";
  const CivilDateTime c = ToCivil(value);
  value = ClampToCalendar(value);
  const int weekday = static_cast<int>((static_cast<int64_t>(std::floor(value.days)) % 7 + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  std::string out;
  // "m"/"mm" are minutes right after an hour (separators between allowed), months elsewhere.
  bool after_hour = false;
  auto two = [](int v) { return ZeroPadded(v, 2); };
  auto starts = [&](size_t i, const char* token) {
    const std::string_view t(token);
    if (i + t.size() > format.size()) return false;
    for (size_t k = 0; k < t.size(); ++k) {
      if (LowerAsciiChar(format[i + k]) != t[k]) return false;
    }
    return true;
  };
  // An am/pm marker anywhere in the format puts the hours on a 12-hour clock.
  bool twelve_hour = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '"' || format[i] == '\'') {
      const size_t end = format.find(format[i], i + 1);
      if (end == std::string_view::npos) break;
      i = end;
    } else if (starts(i, "am/pm") || starts(i, "a/p") || starts(i, "ampm")) {
      twelve_hour = true;
      break;
    }
  }
  const int hour = twelve_hour ? (c.hour % 12 == 0 ? 12 : c.hour % 12) : c.hour;
  // The marker keeps the case its letters are written in: "AM/PM" gives "PM", "am/pm" "pm".
  auto marker = [&](size_t i, size_t am_at, size_t pm_at, size_t letters) {
    const size_t at = c.hour < 12 ? am_at : pm_at;
    const char* word = c.hour < 12 ? "am" : "pm";
    std::string m;
    for (size_t k = 0; k < letters; ++k) {
      const bool upper = std::isupper(static_cast<unsigned char>(format[i + at + k])) != 0;
      m += upper ? UpperAsciiChar(word[k]) : word[k];
    }
    return m;
  };
  size_t i = 0;
  while (i < format.size()) {
    const char ch = format[i];
    if (ch == '"' || ch == '\'') {
      const size_t end = format.find(ch, i + 1);
      out += format.substr(i + 1, (end == std::string_view::npos ? format.size() : end) - i - 1);
      i = end == std::string_view::npos ? format.size() : end + 1;
      continue;
    }
    const bool minutes = after_hour;
    bool hour_token = false, other_token = true;
    if (starts(i, "y")) {
      // "y" and "yy" give two digits of the year, "yyy" and "yyyy" four.
      size_t run = 0;
      while (run < 4 && starts(i + run, "y")) ++run;
      if (run >= 3) out += ZeroPadded(c.year, 4);
      else out += two(c.year % 100);
      i += run;
    }
    else if (starts(i, "mmmm")) { out += kLongMonths[c.month - 1]; i += 4; }
    else if (starts(i, "mmm")) { out += kShortMonths[c.month - 1]; i += 3; }
    else if (starts(i, "mm")) { out += minutes ? two(c.minute) : two(c.month); i += 2; }
    else if (starts(i, "m")) { out += std::to_string(minutes ? c.minute : c.month); i += 1; }
    else if (starts(i, "dddddd") || starts(i, "ddddd")) {
      out += FormatDateTime(fs.short_date_format, value, fs);
      i += starts(i, "dddddd") ? 6 : 5;
    }
    else if (starts(i, "dddd")) { out += kLongDays[weekday]; i += 4; }
    else if (starts(i, "ddd")) { out += kShortDays[weekday]; i += 3; }
    else if (starts(i, "dd")) { out += two(c.day); i += 2; }
    else if (starts(i, "d")) { out += std::to_string(c.day); i += 1; }
    else if (starts(i, "hh")) { out += two(hour); hour_token = true; i += 2; }
    else if (starts(i, "h")) { out += std::to_string(hour); hour_token = true; i += 1; }
    else if (starts(i, "nn")) { out += two(c.minute); i += 2; }
    else if (starts(i, "n")) { out += std::to_string(c.minute); i += 1; }
    else if (starts(i, "ss")) { out += two(c.second); i += 2; }
    else if (starts(i, "s")) { out += std::to_string(c.second); i += 1; }
    else if (starts(i, "zzz")) { out += ZeroPadded(c.millisecond, 3); i += 3; }
    else if (starts(i, "z")) { out += std::to_string(c.millisecond); i += 1; }
    else if (starts(i, "am/pm")) { out += marker(i, 0, 3, 2); i += 5; }
    else if (starts(i, "a/p")) { out += marker(i, 0, 2, 1); i += 3; }
    else if (starts(i, "ampm")) { out += c.hour < 12 ? "AM" : "PM"; i += 4; }
    else if (starts(i, "tt")) { out += FormatDateTime(fs.long_time_format, value, fs); i += 2; }
    else if (starts(i, "t")) { out += FormatDateTime("hh:nn", value, fs); i += 1; }
    else if (starts(i, "c")) {
      out += FormatDateTime(fs.short_date_format, value, fs);
      if (c.hour || c.minute || c.second) out += " " + FormatDateTime(fs.long_time_format, value, fs);
      i += 1;
    }
    else {
      other_token = false;
      if (ch == '/') out += fs.date_separator;
      else if (ch == ':') out += fs.time_separator;
      else out += ch;
      i += 1;
    }
    if (hour_token) after_hour = true;
    else if (other_token) after_hour = false;
  }
  return out;
}

std::string FormatPrintf(std::string_view format, const Value& value, const FormatSettings& fs) {
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    size_t j = i + 1;
    bool left = false;
    if (j < format.size() && format[j] == '-') {
      left = true;
      ++j;
    }
    int width = 0, precision = -1;
    // Digits past the limits below only keep the number too large: it cannot overflow.
    auto read_number = [&](int& n) {
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
        n = std::min(n * 10 + (format[j++] - '0'), 100000);
    };
    read_number(width);
    if (j < format.size() && format[j] == '.') {
      precision = 0;
      ++j;
      read_number(precision);
    }
    if (j >= format.size() || width > 200 || precision > 50) throw ReportError("bad format \"" + std::string(format) + "\"");
    const char type = LowerAsciiChar(format[j]);
    std::string piece;
    char buf[512];
    switch (type) {
      case 'd':
      case 'u': {
        std::snprintf(buf, sizeof buf, "%.*lld", precision < 0 ? 1 : precision, static_cast<long long>(value.AsInteger()));
        piece = buf;
        break;
      }
      case 'x': std::snprintf(buf, sizeof buf, "%llX", static_cast<long long>(value.AsInteger())); piece = buf; break;
      case 'f':
      case 'n':
      case 'm': {
        const int decimals = precision < 0 ? 2 : precision;
        const double v = value.AsFloat();
        std::string int_part, frac;
        if (std::isfinite(v)) RoundedFixed(v, decimals, int_part, frac);
        else int_part = FormatDouble(std::fabs(v));
        const bool zero = ShowsZero(int_part, frac);
        if (type != 'f') int_part = GroupThousands(int_part, fs.thousand_separator);
        piece.clear();
        if (v < 0 && !zero) piece.push_back('-');
        if (type == 'm') piece += fs.currency_string;
        piece += int_part;
        if (!frac.empty()) piece.append(fs.decimal_separator).append(frac);
        break;
      }
      case 'g':
      case 'e': {
        std::snprintf(buf, sizeof buf, type == 'g' ? "%.*g" : "%.*e", precision < 0 ? 15 : precision, value.AsFloat());
        piece = WithDecimalSeparator(buf, fs);
        break;
      }
      case 's':
        // Precision and width count characters, never cutting one in two.
        piece = value.AsText();
        if (precision >= 0) piece.resize(CodePointOffset(piece, static_cast<size_t>(precision)));
        break;
      default: throw ReportError("bad format \"" + std::string(format) + "\"");
    }
    const size_t length = CodePointCount(piece);
    if (length < static_cast<size_t>(width))
      piece = left ? piece + std::string(width - length, ' ') : std::string(width - length, ' ') + piece;
    out += piece;
    i = j + 1;
  }
  return out;
}

std::string ApplyDisplayFormat(const TfrxDisplayFormat& format, const Value& value, const FormatSettings& base) {
  if (value.IsNull()) return {};
  if (format.Kind == TfrxFormatKind::fkText) return value.AsText();  // most memos: no settings needed
  FormatSettings fs = base;
  if (!format.DecimalSeparator.empty()) fs.decimal_separator = format.DecimalSeparator;
  if (!format.ThousandSeparator.empty()) fs.thousand_separator = format.ThousandSeparator;
  switch (format.Kind) {
    case TfrxFormatKind::fkText: return value.AsText();
    case TfrxFormatKind::fkNumeric: {
      Value number = value;
      if (value.IsText() && !ParseNumber(value.Bytes(), number)) return value.AsText();
      if (!number.IsNumeric() && number.kind() != Value::Kind::Boolean) return value.AsText();
      if (IsPrintfFormat(format.FormatStr)) return FormatPrintf(format.FormatStr, number, fs);
      return FormatFloat(format.FormatStr, number.AsFloat(), fs);
    }
    case TfrxFormatKind::fkDateTime: {
      if (value.IsText() && !ParseIsoDateTime(value.Bytes())) return value.AsText();
      return FormatDateTime(format.FormatStr.empty() ? fs.short_date_format : format.FormatStr, value.AsDateTime(), fs);
    }
    case TfrxFormatKind::fkBoolean: {
      const std::string& f = format.FormatStr;
      const size_t comma = f.find(',');
      if (comma == std::string::npos) return value.AsBoolean() ? "True" : "False";
      return value.AsBoolean() ? f.substr(comma + 1) : f.substr(0, comma);
    }
  }
  return value.AsText();
}

bool ParseShortDate(std::string_view text, DateTime& out, const FormatSettings& fs) {
  if (auto iso = ParseIsoDateTime(text)) {
    out = *iso;
    return true;
  }
  const std::optional<DatePartOrder> order = DatePartOrderOf(fs.short_date_format);
  if (!order) return false;
  DateNumbers numbers;
  if (!SplitDateNumbers(text, numbers)) return false;
  CivilDateTime c;
  c.year = numbers.value[order->year];
  c.month = numbers.value[order->month];
  c.day = numbers.value[order->day];
  if (numbers.digits[order->year] <= 2) c.year = ExpandTwoDigitYear(c.year);
  return MakeDate(c, out);
}

}  // namespace rs::engine
