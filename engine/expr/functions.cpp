/*
 * Implements the report language's built-in functions as a table of lambdas keyed by upper-case
 * name, each checking its argument count with NeedArgs before converting arguments. CallBuiltin
 * looks up a name and calls the entry with the evaluated arguments and the expression context,
 * which supplies the current time for Now, Date and Time. Text-to-number and text-to-date
 * conversions go through NumberFromText and DateFromValue, which raise ReportError naming the
 * function and quoting at most 40 characters of the input. Most formatting entries return empty
 * text for a NULL argument instead of formatting it. The table is built once, on first use, as a
 * function-local static.
 */
#include "engine/expr/functions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/expr/evaluator.h"
#include "engine/expr/formatting.h"
#include "engine/expr/letter_case.h"
#include "engine/layout/utf8.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

using Args = std::vector<Value>;
using Builtin = std::function<Value(const Args&, const ExpressionContext&)>;

// Throws when the count falls outside [min, max]; e.g. min 1, max 3 with 4 arguments gives "X
// needs 1 to 3 arguments, not 4". The plural depends on max alone, so min 0, max 0 reads "0
// arguments".
void NeedArgs(const char* name, const Args& args, size_t min, size_t max) {
  if (args.size() < min || args.size() > max) {
    std::string expected = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
    throw ReportError(std::string(name) + " needs " + expected + " argument" + (max == 1 ? "" : "s") + ", not " +
                      std::to_string(args.size()));
  }
}

// Strips bytes at or below space, which covers control characters and blanks, from the chosen
// ends. Bytes from 0x80 up, such as UTF-8 sequences, are kept. Empty or all-blank input yields
// empty text because b and e meet.
std::string TrimText(const std::string& s, bool left, bool right) {
  size_t b = 0, e = s.size();
  if (left) while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  if (right) while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Numeric values pass through unchanged. Anything else is read as text, trimmed and parsed, so "
// 12 " becomes a number while "12a" raises an error.
Value NumberFromText(const char* name, const Value& v) {
  if (v.IsNumeric()) return v;
  Value n;
  const std::string t = TrimText(v.AsText(), true, true);
  if (!ParseNumber(t, n)) throw ReportError(std::string(name) + ": \"" + t.substr(0, 40) + "\" is not a number");
  return n;
}

// The date a formatting function is given: a date, a number of days, or text that reads as a
// date (ISO, or the short date format); any other text is an error, as in StrToDate.
DateTime DateFromValue(const char* name, const Value& v) {
  // Non-text values, including plain numbers of days, go straight through AsDateTime. Text is
  // tried as ISO, then as a short date, then as a number of days, in that order. Text that fits
  // none of these raises an error.
  if (!v.IsText()) return v.AsDateTime();
  const std::string t = TrimText(v.AsText(), true, true);
  if (auto iso = ParseIsoDateTime(t)) return *iso;
  DateTime d;
  if (ParseShortDate(t, d)) return d;
  Value n;
  if (ParseNumber(t, n)) return DateTime{n.AsFloat()};
  throw ReportError(std::string(name) + ": \"" + t.substr(0, 40) + "\" is not a date");
}

// A missing value (NULL) formats as empty text, as a display format shows it.
template <typename Format>
Value FormatOrEmpty(const Value& v, Format format) {
  // format runs only for a non-NULL value, so conversion errors inside the lambda never fire for
  // NULL.
  return v.IsNull() ? Value::Text("") : Value::Text(format());
}

const std::unordered_map<std::string, Builtin>& Table() {
  static const std::unordered_map<std::string, Builtin> table = {
      {"FORMATFLOAT", [](const Args& a, const ExpressionContext&) {
         NeedArgs("FormatFloat", a, 2, 2);
         // a[0] is the picture format and a[1] the value. Numeric text in a[1] is accepted through
         // NumberFromText.
         return FormatOrEmpty(a[1], [&] { return FormatFloat(a[0].AsText(), NumberFromText("FormatFloat", a[1]).AsFloat()); });
       }},
      {"FORMATDATETIME", [](const Args& a, const ExpressionContext&) {
         NeedArgs("FormatDateTime", a, 2, 2);
         return FormatOrEmpty(a[1], [&] { return FormatDateTime(a[0].AsText(), DateFromValue("FormatDateTime", a[1])); });
       }},
      {"FORMAT", [](const Args& a, const ExpressionContext&) {
         NeedArgs("Format", a, 2, 2);
         // Unlike the other formatting entries, NULL is passed straight on to FormatPrintf instead
         // of becoming empty text.
         return Value::Text(FormatPrintf(a[0].AsText(), a[1]));
       }},
      {"INTTOSTR", [](const Args& a, const ExpressionContext&) {
         NeedArgs("IntToStr", a, 1, 1);
         // Non-integer kinds are rounded only to check the range before AsInteger. The 9.2e18
         // limit stays below the int64 maximum of about 9.22e18.
         if (a[0].kind() != Value::Kind::Integer && a[0].kind() != Value::Kind::Boolean) {
           const double r = std::round(a[0].AsFloat());
           if (!std::isfinite(r) || std::fabs(r) > 9.2e18) throw ReportError("IntToStr: value out of range");
         }
         return Value::Text(std::to_string(a[0].AsInteger()));
       }},
      {"FLOATTOSTR", [](const Args& a, const ExpressionContext&) {
         NeedArgs("FloatToStr", a, 1, 1);
         return FormatOrEmpty(a[0], [&] { return WithDecimalSeparator(FormatDisplayDouble(NumberFromText("FloatToStr", a[0]).AsFloat())); });
       }},
      {"DATETOSTR", [](const Args& a, const ExpressionContext&) {
         NeedArgs("DateToStr", a, 1, 1);
         // The short date format is read from the current settings on each call.
         return FormatOrEmpty(a[0], [&] { return FormatDateTime(CurrentFormatSettings().short_date_format, DateFromValue("DateToStr", a[0])); });
       }},
      {"TIMETOSTR", [](const Args& a, const ExpressionContext&) {
         NeedArgs("TimeToStr", a, 1, 1);
         return FormatOrEmpty(a[0], [&] { return FormatDateTime(CurrentFormatSettings().long_time_format, DateFromValue("TimeToStr", a[0])); });
       }},
      {"DATETIMETOSTR", [](const Args& a, const ExpressionContext&) {
         NeedArgs("DateTimeToStr", a, 1, 1);
         // "c" is the short date format followed by the time, as listed in FormatDateTime's format
         // description.
         return FormatOrEmpty(a[0], [&] { return FormatDateTime("c", DateFromValue("DateTimeToStr", a[0])); });
       }},
      {"STRTOINT", [](const Args& a, const ExpressionContext&) {
         NeedArgs("StrToInt", a, 1, 1);
         const Value n = NumberFromText("StrToInt", a[0]);
         // A Float result is rejected, so text that parses as a fractional number is an error here
         // rather than being truncated.
         if (n.kind() == Value::Kind::Float) throw ReportError("StrToInt: \"" + a[0].AsText() + "\" is not a whole number");
         return Value::Integer(n.AsInteger());
       }},
      {"STRTOFLOAT", [](const Args& a, const ExpressionContext&) {
         NeedArgs("StrToFloat", a, 1, 1);
         return Value::Float(NumberFromText("StrToFloat", a[0]).AsFloat());
       }},
      {"STRTODATE", [](const Args& a, const ExpressionContext&) {
         NeedArgs("StrToDate", a, 1, 1);
         // DateTime values pass through unchanged. Unlike DateFromValue, other kinds are read as
         // text and must match the short date format.
         if (a[0].kind() == Value::Kind::DateTime) return a[0];
         DateTime d;
         if (!ParseShortDate(TrimText(a[0].AsText(), true, true), d))
           throw ReportError("StrToDate: \"" + a[0].AsText().substr(0, 40) + "\" is not a date");
         return Value::Date(d);
       }},
      {"COPY", [](const Args& a, const ExpressionContext&) {
         NeedArgs("Copy", a, 3, 3);
         const std::string s = a[0].AsText();
         int64_t index = a[1].AsInteger(), count = a[2].AsInteger();
         // Positions are 1-based code points; e.g. Copy("abcdef", 0, 2) clamps the index to 1 and
         // gives "ab".
         if (index < 1) index = 1;  // the count still runs from the first character
         if (count <= 0) return Value::Text("");
         const size_t begin = CodePointOffset(s, static_cast<size_t>(index - 1));
         // The end is measured from begin, so count is taken in characters after the start and not
         // in bytes.
         const size_t end = begin + CodePointOffset(std::string_view(s).substr(begin), static_cast<size_t>(count));
         return Value::Text(s.substr(begin, end - begin));
       }},
      {"LENGTH", [](const Args& a, const ExpressionContext&) {
         NeedArgs("Length", a, 1, 1);
         return Value::Integer(static_cast<int64_t>(CodePointCount(a[0].AsText())));
       }},
      {"POS", [](const Args& a, const ExpressionContext&) {
         NeedArgs("Pos", a, 2, 2);
         const std::string s = a[1].AsText();
         // Searches bytes, then counts the code points before the match to get a 1-based character
         // position. 0 means not found; e.g. Pos("b", "aéb") gives 3.
         const size_t at = s.find(a[0].AsText());
         return Value::Integer(at == std::string::npos ? 0 : static_cast<int64_t>(CodePointCount(s.substr(0, at)) + 1));
       }},
      {"UPPERCASE", [](const Args& a, const ExpressionContext&) {
         NeedArgs("UpperCase", a, 1, 1);
         return Value::Text(UpperCaseText(a[0].AsText()));
       }},
      {"LOWERCASE", [](const Args& a, const ExpressionContext&) {
         NeedArgs("LowerCase", a, 1, 1);
         return Value::Text(LowerCaseText(a[0].AsText()));
       }},
      {"TRIM", [](const Args& a, const ExpressionContext&) {
         NeedArgs("Trim", a, 1, 1);
         return Value::Text(TrimText(a[0].AsText(), true, true));
       }},
      {"TRIMLEFT", [](const Args& a, const ExpressionContext&) {
         NeedArgs("TrimLeft", a, 1, 1);
         return Value::Text(TrimText(a[0].AsText(), true, false));
       }},
      {"TRIMRIGHT", [](const Args& a, const ExpressionContext&) {
         NeedArgs("TrimRight", a, 1, 1);
         return Value::Text(TrimText(a[0].AsText(), false, true));
       }},
      {"NOW", [](const Args& a, const ExpressionContext& c) {
         NeedArgs("Now", a, 0, 0);
         return Value::Date(c.Now());
       }},
      {"DATE", [](const Args& a, const ExpressionContext& c) {
         NeedArgs("Date", a, 0, 0);
         // Flooring the day number drops the time of day. Time keeps only the fraction, which
         // floor keeps non-negative even for dates before day zero.
         return Value::Date({std::floor(c.Now().days)});
       }},
      {"TIME", [](const Args& a, const ExpressionContext& c) {
         NeedArgs("Time", a, 0, 0);
         const double d = c.Now().days;
         return Value::Date({d - std::floor(d)});
       }},
      {"ROUND", [](const Args& a, const ExpressionContext&) {
         NeedArgs("Round", a, 1, 1);
         const double v = a[0].AsFloat();
         // In the default rounding mode this gives Round(2.5) = 2, while FormatFloat rounds half
         // away from zero.
         const double r = std::nearbyint(v);  // halves to even, as the Pascal Round does
         if (!std::isfinite(r) || std::fabs(r) > 9.2e18) throw ReportError("Round: value out of range");
         return Value::Integer(static_cast<int64_t>(r));
       }},
      {"TRUNC", [](const Args& a, const ExpressionContext&) {
         NeedArgs("Trunc", a, 1, 1);
         const double r = std::trunc(a[0].AsFloat());
         if (!std::isfinite(r) || std::fabs(r) > 9.2e18) throw ReportError("Trunc: value out of range");
         return Value::Integer(static_cast<int64_t>(r));
       }},
      {"ABS", [](const Args& a, const ExpressionContext&) {
         NeedArgs("Abs", a, 1, 1);
         // INT64_MIN has no positive int64 counterpart, so it falls through to the float path.
         if (a[0].kind() == Value::Kind::Integer && a[0].AsInteger() != INT64_MIN) return Value::Integer(std::llabs(a[0].AsInteger()));
         if (a[0].kind() == Value::Kind::Decimal) return Value::FromDecimal({std::llabs(a[0].AsDecimal().units)});
         return Value::Float(std::fabs(a[0].AsFloat()));
       }},
  };
  return table;
}

}  // namespace

// The name must already be upper case, because the table keys are upper case. Errors thrown by the
// entry propagate to the caller.
std::optional<Value> CallBuiltin(const std::string& upper_name, const std::vector<Value>& args,
                                 const ExpressionContext& context) {
  const auto& table = Table();
  auto it = table.find(upper_name);
  if (it == table.end()) return std::nullopt;
  return it->second(args, context);
}

// Performs the same lookup as CallBuiltin without calling the entry.
bool IsBuiltinFunction(const std::string& upper_name) { return Table().count(upper_name) > 0; }

}  // namespace rs::engine
