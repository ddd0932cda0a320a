#include "engine/expr/formatting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/report_error.h"

namespace rs::engine {
namespace {

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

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

std::string PlainFixed(double v, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Rounds half away from zero at the given number of decimals (what report users expect of money).
double RoundHalfAway(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = v * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) > 1e17) return v;
  // Nudge by a few ulps so that 2.675 (stored as 2.67499999...) rounds as written.
  return std::round(scaled * (1 + 4 * std::numeric_limits<double>::epsilon())) / scale;
}

std::string FormatSection(const std::string& section, double value, bool with_minus, const FormatSettings& fs) {
  // Literal text before the first and after the last digit placeholder; the rest shapes the number.
  std::string prefix, suffix;
  int int_zeros = 0, dec_zeros = 0, dec_hashes = 0;
  bool thousands = false, decimal = false, seen_digit = false, scientific = false, exp_sign = false;
  int exp_digits = 0;
  char quote = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    std::string& literal = seen_digit ? suffix : prefix;
    if (quote) {
      if (c == quote) quote = 0;
      else literal += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == '0' || c == '#') && !scientific) {
      seen_digit = true;
      suffix.clear();
      if (decimal) (c == '0' ? dec_zeros : dec_hashes)++;
      else if (c == '0') int_zeros++;
    } else if (c == '.' && !decimal && !scientific) {
      decimal = true;
      if (!seen_digit) seen_digit = true;
      suffix.clear();
    } else if (c == ',' && !decimal) {
      thousands = true;
    } else if ((c == 'E' || c == 'e') && seen_digit && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      scientific = true;
      exp_sign = section[i + 1] == '+';
      ++i;
      while (i + 1 < section.size() && section[i + 1] == '0') {
        ++exp_digits;
        ++i;
      }
      suffix.clear();
    } else {
      literal += c;
    }
  }
  if (!seen_digit) return prefix + suffix;  // a section without digits is plain text

  const int decimals = dec_zeros + dec_hashes;
  double v = std::fabs(value);
  int exponent = 0;
  if (scientific && v != 0) {
    exponent = static_cast<int>(std::floor(std::log10(v))) - (std::max(int_zeros, 1) - 1);
    v /= std::pow(10.0, exponent);
  }
  v = RoundHalfAway(v, decimals);
  std::string text = PlainFixed(v, decimals);
  std::string int_part = text.substr(0, text.find('.'));
  std::string frac_part = decimals > 0 ? text.substr(text.find('.') + 1) : "";
  while (static_cast<int>(frac_part.size()) > dec_zeros && !frac_part.empty() && frac_part.back() == '0')
    frac_part.pop_back();
  if (int_part == "0" && int_zeros == 0) int_part.clear();
  if (static_cast<int>(int_part.size()) < int_zeros) int_part.insert(0, int_zeros - int_part.size(), '0');
  if (thousands) int_part = GroupThousands(int_part, fs.thousand_separator);
  std::string number = int_part;
  if (!frac_part.empty()) number += fs.decimal_separator + frac_part;
  if (number.empty()) number.push_back('0');
  if (scientific) {
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < exp_digits) e.insert(0, exp_digits - e.size(), '0');
    number.push_back('E');
    if (exponent < 0 || exp_sign) number.push_back(exponent < 0 ? '-' : '+');
    number += e;
  }
  const bool is_zero = std::strtod(PlainFixed(v, decimals).c_str(), nullptr) == 0;
  return (with_minus && value < 0 && !is_zero ? "-" : "") + prefix + number + suffix;
}


bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where year, month and day stand in a short date format ("dd.mm.yyyy": day 0, month 1, year 2).
struct DatePartOrder {
  int year = 0, month = 0, day = 0;
};

std::optional<DatePartOrder> DatePartOrderOf(const std::string& format) {
  int year = -1, month = -1, day = -1, next = 0;
  for (char c : format) {
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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

std::string FormatFloat(std::string_view format, double value, const FormatSettings& fs) {
  if (!std::isfinite(value)) return FormatDouble(value);
  if (format.empty()) {
    std::string s = FormatDouble(value);
    const size_t dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, fs.decimal_separator);
    return s;
  }
  const std::vector<std::string> sections = SplitSections(format);
  if (value == 0 && sections.size() >= 3 && !sections[2].empty()) return FormatSection(sections[2], 0, false, fs);
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) return FormatSection(sections[1], -value, false, fs);
  return FormatSection(sections[0], value, true, fs);
}

std::string FormatDateTime(std::string_view format, DateTime value, const FormatSettings& fs) {
  if (format.empty()) format = "c";
  const CivilDateTime c = ToCivil(value);
  value = ClampToCalendar(value);
  const int weekday = static_cast<int>((static_cast<int64_t>(std::floor(value.days)) % 7 + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  std::string out;
  bool after_hour = false;
  auto two = [](int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return std::string(b);
  };
  auto starts = [&](size_t i, const char* token) {
    const std::string_view t(token);
    if (i + t.size() > format.size()) return false;
    for (size_t k = 0; k < t.size(); ++k) {
      char a = format[i + k];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
      if (a != t[k]) return false;
    }
    return true;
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
    if (starts(i, "yyyy")) { char b[8]; std::snprintf(b, sizeof b, "%04d", c.year); out += b; i += 4; }
    else if (starts(i, "yy")) { out += two(c.year % 100); i += 2; }
    else if (starts(i, "mmmm")) { out += kLongMonths[c.month - 1]; i += 4; }
    else if (starts(i, "mmm")) { out += kShortMonths[c.month - 1]; i += 3; }
    else if (starts(i, "mm")) { out += after_hour ? two(c.minute) : two(c.month); after_hour = false; i += 2; }
    else if (starts(i, "m")) { out += std::to_string(after_hour ? c.minute : c.month); after_hour = false; i += 1; }
    else if (starts(i, "dddddd") || starts(i, "ddddd")) {
      out += FormatDateTime(fs.short_date_format, value, fs);
      i += starts(i, "dddddd") ? 6 : 5;
    }
    else if (starts(i, "dddd")) { out += kLongDays[weekday]; i += 4; }
    else if (starts(i, "ddd")) { out += kShortDays[weekday]; i += 3; }
    else if (starts(i, "dd")) { out += two(c.day); i += 2; }
    else if (starts(i, "d")) { out += std::to_string(c.day); i += 1; }
    else if (starts(i, "hh")) { out += two(c.hour); after_hour = true; i += 2; }
    else if (starts(i, "h")) { out += std::to_string(c.hour); after_hour = true; i += 1; }
    else if (starts(i, "nn")) { out += two(c.minute); i += 2; }
    else if (starts(i, "n")) { out += std::to_string(c.minute); i += 1; }
    else if (starts(i, "ss")) { out += two(c.second); i += 2; }
    else if (starts(i, "s")) { out += std::to_string(c.second); i += 1; }
    else if (starts(i, "zzz")) { char b[8]; std::snprintf(b, sizeof b, "%03d", c.millisecond); out += b; i += 3; }
    else if (starts(i, "z")) { out += std::to_string(c.millisecond); i += 1; }
    else if (starts(i, "am/pm")) { out += c.hour < 12 ? "am" : "pm"; i += 5; }
    else if (starts(i, "a/p")) { out += c.hour < 12 ? "a" : "p"; i += 3; }
    else if (starts(i, "ampm")) { out += c.hour < 12 ? "AM" : "PM"; i += 4; }
    else if (starts(i, "tt")) { out += FormatDateTime(fs.long_time_format, value, fs); i += 2; }
    else if (starts(i, "t")) { out += FormatDateTime("hh:nn", value, fs); i += 1; }
    else if (starts(i, "c")) {
      out += FormatDateTime(fs.short_date_format, value, fs);
      if (c.hour || c.minute || c.second) out += " " + FormatDateTime(fs.long_time_format, value, fs);
      i += 1;
    }
    else if (ch == '/') { out += fs.date_separator; i += 1; }
    else if (ch == ':') { out += fs.time_separator; i += 1; }
    else { out += ch; i += 1; }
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
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[j])));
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
        const double v = RoundHalfAway(value.AsFloat(), decimals);
        std::string text = PlainFixed(std::fabs(v), decimals);
        std::string int_part = text.substr(0, text.find('.'));
        const std::string frac = decimals > 0 ? text.substr(text.find('.') + 1) : "";
        if (type != 'f') int_part = GroupThousands(int_part, fs.thousand_separator);
        piece.clear();
        if (v < 0) piece.push_back('-');
        if (type == 'm') piece += fs.currency_string;
        piece += int_part;
        if (!frac.empty()) piece.append(fs.decimal_separator).append(frac);
        break;
      }
      case 'g':
      case 'e': {
        std::snprintf(buf, sizeof buf, type == 'g' ? "%.*g" : "%.*e", precision < 0 ? 15 : precision, value.AsFloat());
        piece = buf;
        const size_t dot = piece.find('.');
        if (dot != std::string::npos) piece.replace(dot, 1, fs.decimal_separator);
        break;
      }
      case 's': piece = value.AsText(); if (precision >= 0 && piece.size() > static_cast<size_t>(precision)) piece.resize(precision); break;
      default: throw ReportError("bad format \"" + std::string(format) + "\"");
    }
    if (static_cast<int>(piece.size()) < width)
      piece = left ? piece + std::string(width - piece.size(), ' ') : std::string(width - piece.size(), ' ') + piece;
    out += piece;
    i = j + 1;
  }
  return out;
}

std::string ApplyDisplayFormat(const TfrxDisplayFormat& format, const Value& value, const FormatSettings& base) {
  if (value.IsNull()) return {};
  FormatSettings fs = base;
  if (!format.DecimalSeparator.empty()) fs.decimal_separator = format.DecimalSeparator;
  if (!format.ThousandSeparator.empty()) fs.thousand_separator = format.ThousandSeparator;
  switch (format.Kind) {
    case TfrxFormatKind::fkText: return value.AsText();
    case TfrxFormatKind::fkNumeric: {
      Value number = value;
      if (value.IsText() && !ParseNumber(value.Bytes(), number)) return value.AsText();
      if (!number.IsNumeric() && number.kind() != Value::Kind::Boolean) return value.AsText();
      if (format.FormatStr.find('%') != std::string::npos) return FormatPrintf(format.FormatStr, number, fs);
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
