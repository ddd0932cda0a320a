// A typed value of the report language: what expressions evaluate to and what dataset fields hold.
// Values are small, copyable and immutable once made; they carry no references to report objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/date_time.h"

namespace rs::engine {

// Fixed-point number with four decimal places (money amounts from NUMERIC/DECIMAL columns):
// sums of amounts stay exact where binary floats would drift.
struct Decimal {
  static constexpr int64_t kScale = 10000;
  int64_t units = 0;  // value × 10000
  static Decimal FromDouble(double v);
  double ToDouble() const { return static_cast<double>(units) / kScale; }
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

struct Blob {
  std::string bytes;
  friend bool operator==(const Blob&, const Blob&) = default;
};

class Value {
 public:
  enum class Kind { Null, Boolean, Integer, Float, Decimal, Text, DateTime, Blob };

  Value() = default;  // null
  static Value Boolean(bool v) { return Value(Storage(v)); }
  static Value Integer(int64_t v) { return Value(Storage(v)); }
  static Value Float(double v) { return Value(Storage(v)); }
  static Value FromDecimal(Decimal v) { return Value(Storage(v)); }
  static Value Text(std::string v) { return Value(Storage(std::move(v))); }
  static Value Date(DateTime v) { return Value(Storage(v)); }
  static Value FromBlob(std::string bytes) { return Value(Storage(engine::Blob{std::move(bytes)})); }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }
  bool IsNumeric() const;  // integer, float or decimal
  bool IsText() const { return kind() == Kind::Text; }

  // Conversions never throw: a value that does not convert gives false, 0, "" or day 0.
  // Text converts to numbers only when it is a whole number literal ("12", "-3.5").
  bool AsBoolean() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  Decimal AsDecimal() const;
  DateTime AsDateTime() const;
  std::string AsText() const;  // numbers with "." and no thousands separator (floats to 15 digits); dates as ISO text
  const std::string& Bytes() const;  // text or blob bytes; empty for other kinds

  friend bool operator==(const Value& a, const Value& b) { return a.storage_ == b.storage_; }

 private:
  using Storage = std::variant<std::monostate, bool, int64_t, double, Decimal, std::string, DateTime, engine::Blob>;
  explicit Value(Storage s) : storage_(std::move(s)) {}
  Storage storage_;
};

const char* KindName(Value::Kind kind);

// Shortest text that reads back as the same double ("0.1", "1E20" style avoided: plain digits).
std::string FormatDouble(double v);

// A float as reports show it: 15 significant digits, exponent form beyond them ("1E20", "1E-7").
std::string FormatDisplayDouble(double v);

// Parses a whole text as an integer or a float ("." as decimal point); false when it is not one.
bool ParseNumber(std::string_view text, Value& out);

}  // namespace rs::engine
