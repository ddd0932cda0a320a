/*
 * Converts the report language's Value between its kinds, and supplies the number formatting and
 * parsing those conversions rest on. Each As... method switches on kind(), which is the variant's
 * index, so the Kind order must match the Storage order. Text reaches numbers only through
 * ParseNumber, which accepts plain decimal literals. It gives an Integer when the whole text fits
 * int64, else a Float. A Decimal counts ten-thousandths and is rounded half away from zero when
 * made from or turned into other numbers.
 */
#include "engine/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rs::engine {

// llround rounds half away from zero: 1.23456 gives 12345.6 units and so 12346, and -0.00005 gives
// -1.
Decimal Decimal::FromDouble(double v) { return {static_cast<int64_t>(std::llround(v * kScale))}; }

bool Value::IsNumeric() const {
  const Kind k = kind();
  return k == Kind::Integer || k == Kind::Float || k == Kind::Decimal;
}

bool Value::AsBoolean() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(storage_);
    case Kind::Integer: return std::get<int64_t>(storage_) != 0;
    case Kind::Float: return std::get<double>(storage_) != 0;
    case Kind::Decimal: return std::get<Decimal>(storage_).units != 0;
    case Kind::Text: {
      const std::string& s = std::get<std::string>(storage_);
      // Only these four spellings are true; "yes" or "tRUE" give false.
      return s == "1" || s == "true" || s == "True" || s == "TRUE";
    }
    default: return false;
  }
}

int64_t Value::AsInteger() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(storage_) ? 1 : 0;
    case Kind::Integer: return std::get<int64_t>(storage_);
    case Kind::Float: {
      const double d = std::get<double>(storage_);
      // Beyond about 9.2e18 the rounded value would not fit int64, so such floats give 0, as do
      // NaN and infinities.
      if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
      return static_cast<int64_t>(std::llround(d));
    }
    case Kind::Decimal: {
      const int64_t u = std::get<Decimal>(storage_).units;
      // Rounds half away from zero in integer arithmetic: 25000 units (2.5) gives 30000 / 10000 =
      // 3, and -25000 gives -3.
      return (u >= 0 ? u + Decimal::kScale / 2 : u - Decimal::kScale / 2) / Decimal::kScale;
    }
    // The day count is floored, so a DateTime of 3.5 days gives 3.
    case Kind::DateTime: return static_cast<int64_t>(std::floor(ClampToCalendar(std::get<DateTime>(storage_)).days));
    case Kind::Text: {
      Value n;
      // Text goes through ParseNumber: "12" gives 12, "1.5" gives 2 through the Float case, and
      // "12abc" gives 0.
      return ParseNumber(std::get<std::string>(storage_), n) ? n.AsInteger() : 0;
    }
    default: return 0;
  }
}

double Value::AsFloat() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(storage_) ? 1 : 0;
    case Kind::Integer: return static_cast<double>(std::get<int64_t>(storage_));
    case Kind::Float: return std::get<double>(storage_);
    case Kind::Decimal: return std::get<Decimal>(storage_).ToDouble();
    case Kind::DateTime: return std::get<DateTime>(storage_).days;
    case Kind::Text: {
      Value n;
      return ParseNumber(std::get<std::string>(storage_), n) ? n.AsFloat() : 0;
    }
    default: return 0;
  }
}

Decimal Value::AsDecimal() const {
  switch (kind()) {
    case Kind::Decimal: return std::get<Decimal>(storage_);
    case Kind::Integer: {
      const int64_t i = std::get<int64_t>(storage_);
      // An integer whose scaled units would overflow int64 gives a zero Decimal.
      if (i > INT64_MAX / Decimal::kScale || i < INT64_MIN / Decimal::kScale) return Decimal::FromDouble(0);
      return {i * Decimal::kScale};
    }
    default: {
      const double d = AsFloat();
      // The 9.2e14 bound keeps d × 10000 within int64 for FromDouble; larger, NaN or infinite
      // values give a zero Decimal.
      return std::isfinite(d) && std::fabs(d) < 9.2e14 ? Decimal::FromDouble(d) : Decimal{};
    }
  }
}

DateTime Value::AsDateTime() const {
  switch (kind()) {
    case Kind::DateTime: return std::get<DateTime>(storage_);
    case Kind::Text: {
      auto parsed = ParseIsoDateTime(std::get<std::string>(storage_));
      return parsed ? *parsed : DateTime{};
    }
    default: return {AsFloat()};
  }
}

std::string Value::AsText() const {
  switch (kind()) {
    case Kind::Null: return {};
    case Kind::Boolean: return std::get<bool>(storage_) ? "True" : "False";
    case Kind::Integer: return std::to_string(std::get<int64_t>(storage_));
    case Kind::Float: return FormatDisplayDouble(std::get<double>(storage_));
    case Kind::Decimal: {
      const int64_t u = std::get<Decimal>(storage_).units;
      // The magnitude is taken in unsigned arithmetic so that INT64_MIN units negate without
      // overflow.
      const uint64_t a = u < 0 ? 0 - static_cast<uint64_t>(u) : static_cast<uint64_t>(u);
      std::string s = std::to_string(a / Decimal::kScale);
      uint64_t frac = a % Decimal::kScale;
      if (frac != 0) {
        char buf[8];
        // frac is below 10000, so it takes four digits. Example: -12500 units give "1" and frac
        // 2500, which becomes "2500", then "25" once trailing zeros are cut, and finally "-1.25".
        std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(frac));
        std::string f = buf;
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += "." + f;
      }
      return u < 0 ? "-" + s : s;
    }
    case Kind::Text: return std::get<std::string>(storage_);
    case Kind::DateTime: return FormatIsoDateTime(std::get<DateTime>(storage_));
    case Kind::Blob: return std::get<engine::Blob>(storage_).bytes;
  }
  return {};
}

const std::string& Value::Bytes() const {
  // A static empty string lets the returned reference outlive the call for kinds that hold no
  // bytes.
  static const std::string kEmpty;
  if (kind() == Kind::Text) return std::get<std::string>(storage_);
  if (kind() == Kind::Blob) return std::get<engine::Blob>(storage_).bytes;
  return kEmpty;
}

const char* KindName(Value::Kind kind) {
  // The entries follow the Kind enumerators, so the enum's value indexes the table directly.
  static const char* const kNames[] = {"null", "boolean", "integer", "float", "decimal", "text", "date/time", "blob"};
  return kNames[static_cast<int>(kind)];
}

std::string FormatDouble(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  // Fixed notation, never an exponent: the shortest digits that read back as v. The longest
  // results are DBL_MAX (309 digits) and the smallest denormal (326 characters).
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buf, end) : std::string("NAN");
}

std::string FormatDisplayDouble(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  // 15 significant digits hide the binary noise of sums (0.1 + 0.2 shows 0.3).
  char buf[64];
  // %G switches to exponent form when the exponent is below -4 or at least 15, giving for example
  // "1E+20".
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  const size_t e = s.find('E');
  if (e == std::string::npos) return s;
  // "1E+20" → "1E20", "1E-07" → "1E-7".
  std::string exponent = s.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  const size_t first = exponent.find_first_not_of('0');
  exponent = first == std::string::npos ? "0" : exponent.substr(first);
  return s.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

namespace {

// An optional sign, digits with at most one '.', and an optional exponent: nothing else
// ("inf", "nan", "+-5", "0x10") is a number.
bool IsPlainNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  // digits counts both sides of the point, so ".5" and "5." pass, while "." or "-" alone fail.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == t.size();
}

}  // namespace

bool ParseNumber(std::string_view text, Value& out) {
  if (!IsPlainNumber(text)) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars rejects '+', so it is skipped; IsPlainNumber has already ensured that the text is
  // not empty.
  if (*begin == '+') ++begin;
  int64_t i = 0;
  auto [p, ec] = std::from_chars(begin, end, i);
  // The integer parse comes first so that "12" stays an Integer. "1.5" and "1e3" stop early, and
  // "99999999999999999999" is out of range; all of these fall through to the double parse.
  if (ec == std::errc() && p == end) {
    out = Value::Integer(i);
    return true;
  }
  double d = 0;
  auto [q, ec2] = std::from_chars(begin, end, d, std::chars_format::general);
  if (ec2 == std::errc() && q == end) {
    out = Value::Float(d);
    return true;
  }
  return false;
}

}  // namespace rs::engine
