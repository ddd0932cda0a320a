/*
 * Tests the expression engine through EvaluateText: Pascal-style and C-style expressions evaluated
 * against FixtureContext, checked by the text and kind of each result. It also covers
 * ExpressionError with its position and source text, very deep nesting, and the formatting helpers
 * for display formats, short dates, FormatFloat, FormatPrintf, FormatDateTime and FormatDouble.
 * Table tests loop over their cases under SCOPED_TRACE, so one failing case does not hide the
 * others. FixtureContext resolves names in a fixed order and has a fixed clock, so date and time
 * results repeat exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/expr/evaluator.h"
#include "engine/expr/expression_error.h"
#include "engine/expr/formatting.h"
#include "engine/expr/parser.h"
#include "engine/model/variables.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

// Names a report would offer: one dataset row, variables that are expressions, page numbers.
class FixtureContext final : public ExpressionContext {
 public:
  // Passed back into EvaluateText when a variable is evaluated, so variable text is read with the
  // same quoting rules as the outer expression.
  bool pascal = true;
  // Variable values are expression text, evaluated again on each lookup.
  TfrxVariables variables;
  // Fields are keyed by the joined name "Dataset.Field". 125000 stands for 12.5, so the decimal
  // holds four places, which the display-format test bears out with 12345670000 shown as
  // 1,234,567.00. Orders.Missing holds a default Value, which the tables treat as null.
  std::map<std::string, Value> fields = {
      {"Orders.Amount", Value::FromDecimal({125000})},  // 12.5
      {"Orders.Name", Value::Text("Ann")},
      {"Orders.Missing", Value()},
      {"Orders.Shipped", Value::Date(FromCivil({2024, 3, 9}))},
  };

  // Parts are joined with dots, so Orders."Amount", Orders.Amount and <Orders.Amount> all reach
  // the key "Orders.Amount". Lookup tries fields, then page numbers, then variables. Returning
  // nullopt is what produces the "unknown name" error case; the second parameter is ignored.
  std::optional<Value> ResolveName(const std::vector<std::string>& parts, bool) override {
    std::string key;
    for (const auto& p : parts) key += (key.empty() ? "" : ".") + p;
    if (auto it = fields.find(key); it != fields.end()) return it->second;
    // Page and Page# are both 3 and TotalPages# is 9, so "<Page#> + TotalPages#" gives 12.
    if (key == "Page#" || key == "Page") return Value::Integer(3);
    if (key == "TotalPages#") return Value::Integer(9);
    // Variables evaluate recursively through this same context: Limit's "10 * 10" yields 100, so
    // "Limit * 2" gives 200.
    if (const TfrxVariable* v = variables.Find(key)) return EvaluateText(v->Value, *this, pascal);
    return std::nullopt;
  }
  // Fixed at 2024-05-17 14:30:05, so Now, Date and Time produce fixed text such as "14:30:05" and
  // "2024-05-17".
  DateTime Now() const override { return FromCivil({2024, 5, 17, 14, 30, 5}); }
};

// The expected text is compared with Value::AsText, and the kind by KindName.
struct Case {
  const char* expression;
  const char* expected;  // the value's text
  Value::Kind kind;
};

// The table pins the arithmetic rules. "/" gives Float (7 / 2 is 3.5) while div and mod stay
// Integer. Decimal 12.5 plus 1 stays Decimal, but plus 0.25 becomes Float. Integer overflow
// becomes Float. IIF evaluates only the chosen branch, so its 1/0 raises nothing. Null adds and
// compares as 0 with numbers and as '' with text.
TEST(ExpressionTest, EvaluatesTheLanguageInPascalStyle) {
  const Case cases[] = {
      {"1 + 2 * 3", "7", Value::Kind::Integer},
      {"(1 + 2) * 3", "9", Value::Kind::Integer},
      {"7 / 2", "3.5", Value::Kind::Float},
      {"7 div 2", "3", Value::Kind::Integer},
      {"7 mod 3", "1", Value::Kind::Integer},
      {"-2 - -3", "1", Value::Kind::Integer},
      {"0.1 + 0.2 = 0.3", "False", Value::Kind::Boolean},
      {"'it''s'", "it's", Value::Kind::Text},
      {"'a'#13#10'b'", "a\r\nb", Value::Kind::Text},
      {"'Total: ' + 5", "Total: 5", Value::Kind::Text},
      {"'abc' < 'abd'", "True", Value::Kind::Boolean},
      {"(1 < 2) and (2 < 3)", "True", Value::Kind::Boolean},
      {"1 < 2 and 3 < 2", "False", Value::Kind::Boolean},
      {"not (1 = 1) or True", "True", Value::Kind::Boolean},
      {"1 <> 1", "False", Value::Kind::Boolean},
      {"Orders.\"Amount\" * 2", "25", Value::Kind::Decimal},
      {"<Orders.\"Amount\"> + 0.25", "12.75", Value::Kind::Float},
      {"<Orders.\"Amount\"> + 1", "13.5", Value::Kind::Decimal},
      {"<Orders.Name>", "Ann", Value::Kind::Text},
      {"Orders.Missing + 1", "1", Value::Kind::Integer},
      {"IIF(<Orders.\"Amount\"> > 10, 'big', 1/0)", "big", Value::Kind::Text},  // lazy branch
      {"<Page#> + TotalPages#", "12", Value::Kind::Integer},
      {"FormatFloat('#,##0.00', 1234567.891)", "1,234,567.89", Value::Kind::Text},
      {"FormatFloat('0.##', 2.5)", "2.5", Value::Kind::Text},
      {"FormatFloat('000', 7)", "007", Value::Kind::Text},
      {"FormatFloat('0.00;(0.00)', -3.14159)", "(3.14)", Value::Kind::Text},
      {"FormatFloat('0.00', 2.675)", "2.68", Value::Kind::Text},
      {"FormatDateTime('yyyy-mm-dd hh:nn', Now)", "2024-05-17 14:30", Value::Kind::Text},
      {"FormatDateTime('dd mmm yyyy, dddd', <Orders.Shipped>)", "09 Mar 2024, Saturday", Value::Kind::Text},
      {"DateToStr(Date)", "2024-05-17", Value::Kind::Text},
      {"FormatDateTime('hh:nn:ss', Time)", "14:30:05", Value::Kind::Text},
      {"<Orders.Shipped> + 1 > <Orders.Shipped>", "True", Value::Kind::Boolean},
      {"IntToStr(42) + 'x'", "42x", Value::Kind::Text},
      {"FloatToStr(1.5)", "1.5", Value::Kind::Text},
      {"Copy('Hello', 2, 3)", "ell", Value::Kind::Text},
      {"Copy('台北市大安區', 3, 2)", "市大", Value::Kind::Text},
      {"Length('台北')", "2", Value::Kind::Integer},
      {"UpperCase('abc') + LowerCase('DEF')", "ABCdef", Value::Kind::Text},
      {"Trim('  x  ')", "x", Value::Kind::Text},
      {"Customer", "Smith's", Value::Kind::Text},
      {"Limit * 2", "200", Value::Kind::Integer},
      {"9223372036854775807 + 1 > 0", "True", Value::Kind::Boolean},  // overflow turns into a float
      {"(-9223372036854775807 - 1) div -1", "9.22337203685478E18", Value::Kind::Float},  // so does div
      {"(-9223372036854775807 - 1) mod -1", "0", Value::Kind::Integer},
      // xor is bitwise on integers like and, or and not; logical on truth values.
      {"6 xor 3", "5", Value::Kind::Integer},
      {"(1 < 2) xor (2 < 3)", "False", Value::Kind::Boolean},
      // A missing value formats as empty text; a date in text formats as that date.
      {"FormatDateTime('dd.mm.yyyy', Orders.Missing)", "", Value::Kind::Text},
      {"DateToStr(Orders.Missing)", "", Value::Kind::Text},
      {"FormatFloat('0.00', Orders.Missing)", "", Value::Kind::Text},
      {"FloatToStr(Orders.Missing)", "", Value::Kind::Text},
      {"FormatDateTime('yyyy', '2024-03-09')", "2024", Value::Kind::Text},
      {"FormatFloat('0.00', ' 2.5 ')", "2.50", Value::Kind::Text},
      // Floats show 15 significant digits, not the binary noise behind them.
      {"0.1 + 0.2", "0.3", Value::Kind::Float},
      {"FloatToStr(0.1 + 0.2)", "0.3", Value::Kind::Text},
      {"FloatToStr(1e20)", "1E20", Value::Kind::Text},
      {"FloatToStr(-1.5e-7)", "-1.5E-7", Value::Kind::Text},
      {"FloatToStr(123456789012345)", "123456789012345", Value::Kind::Text},
      // Dates compare with ISO date text as dates.
      {"<Orders.Shipped> >= '2099-01-01'", "False", Value::Kind::Boolean},
      {"<Orders.Shipped> > '2024-03-08'", "True", Value::Kind::Boolean},
      {"'2024-03-09' = <Orders.Shipped>", "True", Value::Kind::Boolean},
      {"'2024-03-10 08:00' > <Orders.Shipped>", "True", Value::Kind::Boolean},
      // Null compares as 0 with numbers and as '' with text, as it adds.
      {"Orders.Missing < 0", "False", Value::Kind::Boolean},
      {"Orders.Missing = 0", "True", Value::Kind::Boolean},
      {"Orders.Missing > -1", "True", Value::Kind::Boolean},
      {"Orders.Missing = ''", "True", Value::Kind::Boolean},
      {"Orders.Missing < 'a'", "True", Value::Kind::Boolean},
      {"not (Orders.Missing = Orders.Missing)", "False", Value::Kind::Boolean},
      {"not 5", "-6", Value::Kind::Integer},  // integers stay bitwise
      // Rounding on the written digits, also where a nudge would show in large numbers.
      {"FormatFloat('#,##0.00', 10000000000000)", "10,000,000,000,000.00", Value::Kind::Text},
      {"FormatFloat('0', 1e16)", "10000000000000000", Value::Kind::Text},
      {"FormatFloat('0.00', 1.005)", "1.01", Value::Kind::Text},
      {"FormatFloat('0.00', -2.675)", "-2.68", Value::Kind::Text},
      {"FormatFloat('0.0', 0.05)", "0.1", Value::Kind::Text},
      {"FormatFloat('0.00', 9.995)", "10.00", Value::Kind::Text},
      {"FormatFloat('0.00', 103.07499999999999)", "103.08", Value::Kind::Text},  // 103.075 after float arithmetic
      {"FormatFloat('#,##0.00', 50822.044999999998)", "50,822.05", Value::Kind::Text},
      {"FormatFloat('0', 9007199254740993)", "9007199254740992", Value::Kind::Text},  // whole numbers keep their digits
      {"Format('%.2n', 10000000000000)", "10,000,000,000,000.00", Value::Kind::Text},
      {"Format('%.2f', 1.005)", "1.01", Value::Kind::Text},
      {"Format('%.2f', -0.001)", "0.00", Value::Kind::Text},
      // Literal text between placeholders stays where it is written.
      {"FormatFloat('000-0000', 1234567)", "123-4567", Value::Kind::Text},
      {"FormatFloat('(###) ###-####', 5551234567)", "(555) 123-4567", Value::Kind::Text},
      {"FormatFloat('00-00', 123456)", "1234-56", Value::Kind::Text},
      {"FormatFloat('0.0 %', 12.5)", "12.5 %", Value::Kind::Text},
      // The mantissa carries into the exponent.
      {"FormatFloat('0.00E+00', 99999)", "1.00E+05", Value::Kind::Text},
      {"FormatFloat('0.0E+0', 9.96)", "1.0E+1", Value::Kind::Text},
      {"FormatFloat('0.00E+00', 0)", "0.00E+00", Value::Kind::Text},
      // The section follows the value as rounded to it.
      {"FormatFloat('0.00;(0.00);zero', -0.001)", "zero", Value::Kind::Text},
      {"FormatFloat('0.00;(0.00);zero', 0.004)", "zero", Value::Kind::Text},
      {"FormatFloat('0.00;(0.00);zero', -0.005)", "(0.01)", Value::Kind::Text},
      {"FormatFloat('0.00;(0.00)', -0.001)", "0.00", Value::Kind::Text},
      // "m" after an hour is minutes, elsewhere the month.
      {"FormatDateTime('hh:mm', Now)", "14:30", Value::Kind::Text},
      {"FormatDateTime('hh:nn mm', Now)", "14:30 05", Value::Kind::Text},
      {"FormatDateTime('hh:nn:ss d/m', Now)", "14:30:05 17-5", Value::Kind::Text},
      {"FormatDateTime('h\"h\" m', Now)", "14h 30", Value::Kind::Text},
      // Am/pm markers switch to a 12-hour clock and keep their case.
      {"FormatDateTime('h:nn AM/PM', Now)", "2:30 PM", Value::Kind::Text},
      {"FormatDateTime('hh:nn am/pm', Now)", "02:30 pm", Value::Kind::Text},
      {"FormatDateTime('h A/P', Now)", "2 P", Value::Kind::Text},
      {"FormatDateTime('hh ampm', Now)", "02 PM", Value::Kind::Text},
      {"FormatDateTime('h am/pm', Date)", "12 am", Value::Kind::Text},
      {"FormatDateTime('y|yy|yyy|yyyy', Now)", "24|24|2024|2024", Value::Kind::Text},
      // Widths and precisions of text count characters.
      {"Format('%.2s', '繁體中文')", "繁體", Value::Kind::Text},
      {"Format('%6s|', 'Größe')", " Größe|", Value::Kind::Text},
      {"Format('%-3s|', '台北')", "台北 |", Value::Kind::Text},
      // An index before the first character counts from the first character.
      {"Copy('Hello', 0, 3)", "Hel", Value::Kind::Text},
      {"Copy('Hello', -5, 2)", "He", Value::Kind::Text},
      {"Copy('Hello', -9223372036854775807 - 1, 2)", "He", Value::Kind::Text},
      {"IntToStr(1e18)", "1000000000000000000", Value::Kind::Text},
      {"StrToFloat(' 1.5e3 ')", "1500", Value::Kind::Float},
      {"StrToInt('-12')", "-12", Value::Kind::Integer},
  };
  FixtureContext context;
  // Variable text is itself an expression: "'Smith''s'" evaluates to Smith's, with the doubled
  // quote collapsed.
  context.variables.SetVariable("Customer", "'Smith''s'");
  context.variables.SetVariable("Limit", "10 * 10");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    try {
      // true selects Pascal style: single-quoted strings with doubled quotes, #13#10 character
      // codes, and the words div, mod, and, or, xor and not.
      const Value v = EvaluateText(c.expression, context, true);
      EXPECT_EQ(v.AsText(), c.expected);
      // Kinds are compared as name strings, so a mismatch prints readable names.
      EXPECT_EQ(KindName(v.kind()), std::string(KindName(c.kind)));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// In non-Pascal mode, double quotes also delimit strings, with "" as the escaped quote. ==, !=,
// &&, ! and % take the place of =, <>, and, not and mod.
TEST(ExpressionTest, OtherScriptLanguagesQuoteWithDoubleQuotes) {
  FixtureContext context;
  // The context flag is set to match, so any variable would be read in the same style; this loop
  // checks only the text.
  context.pascal = false;
  const Case cases[] = {
      {"\"it\"\"s\"", "it\"s", Value::Kind::Text},
      {"'single' + \"double\"", "singledouble", Value::Kind::Text},
      {"Orders.\"Name\" == \"Ann\" && !(1 != 1)", "True", Value::Kind::Boolean},
      {"10 % 4", "2", Value::Kind::Integer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(EvaluateText(c.expression, context, false).AsText(), c.expected);
  }
}

// UpperCase and LowerCase map letters across Latin, Greek, Cyrillic and full-width scripts.
// Letters without a one-letter counterpart, such as ß and ĸ, stay as they are. Final sigma ς
// upper-cases to Σ but is left alone by LowerCase. Invalid UTF-8 bytes are copied through while
// the ASCII around them is still mapped.
TEST(ExpressionTest, UpperAndLowerCaseCoverEuropeanScripts) {
  struct CaseCase {
    const char* text;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"Müller Straße", "MÜLLER STRAßE", "müller straße"},  // ß has no one-letter upper case
      {"Łódź, Ŝtelo, Őrség", "ŁÓDŹ, ŜTELO, ŐRSÉG", "łódź, ŝtelo, őrség"},
      {"Ÿves ÿ ĸ", "ŸVES Ÿ ĸ", "ÿves ÿ ĸ"},
      {"İstanbul ılık", "İSTANBUL ILIK", "istanbul ılık"},
      {"Ελληνικά ς Ώρα", "ΕΛΛΗΝΙΚΆ Σ ΏΡΑ", "ελληνικά ς ώρα"},
      {"Привет Ёж Ѣ", "ПРИВЕТ ЁЖ Ѣ", "привет ёж ѣ"},
      {"台北 abc 123", "台北 ABC 123", "台北 abc 123"},
      {"Tiếng Việt: Ơn ưa đẹp", "TIẾNG VIỆT: ƠN ƯA ĐẸP", "tiếng việt: ơn ưa đẹp"},  // Latin Extended Additional and -B
      {"Ștefan Țară ǎǜ Ǆǅǆ ǉ", "ȘTEFAN ȚARĂ ǍǛ ǄǄǄ Ǉ", "ștefan țară ǎǜ ǆǆǆ ǉ"},
      {"Ϊ ϋ ẞ", "Ϊ Ϋ ẞ", "ϊ ϋ ß"},
      {"Ａｂｃ", "ＡＢＣ", "ａｂｃ"},  // full-width Latin
      {"a\xff\xc3" "b", "A\xff\xc3" "B", "a\xff\xc3" "b"},  // bytes that are not UTF-8 stay as they are
  };
  FixtureContext context;
  for (const CaseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The text is passed through the field rather than as a literal, so no quoting rules touch the
    // case text.
    context.fields["Orders.Name"] = Value::Text(c.text);
    EXPECT_EQ(EvaluateText("UpperCase(<Orders.Name>)", context, true).AsText(), c.upper);
    EXPECT_EQ(EvaluateText("LowerCase(<Orders.Name>)", context, true).AsText(), c.lower);
  }
}

// Positions are 0-based offsets into the expression. "1 +" fails at 3, its end, and "1 / 0" at 2,
// the operator. "'inf' * 2" fails at 6, the "*", and "2 * 1E999" at 4, the bad literal. Errors
// raised while a function call runs point at the call's start, 0.
TEST(ExpressionTest, ErrorsNameTheExpressionAndPosition) {
  struct ErrorCase {
    const char* expression;
    size_t position;  // 0-based
    const char* reason_part;
  } cases[] = {
      {"1 +", 3, "ends too early"},
      {"(1 + 2", 6, "')' expected"},
      {"'open", 0, "not closed"},
      {"1 / 0", 2, "division by zero"},
      {"7 mod 0", 2, "division by zero"},
      {"Unknown + 1", 0, "unknown name \"Unknown\""},
      {"Nope(1)", 0, "unknown function NOPE"},
      {"Copy('a', 1)", 0, "Copy needs 3 arguments"},
      {"'a' * 2", 4, "a number is needed"},
      {"<Orders.\"Name\"", 0, "without its closing"},
      {"\"double\"", 0, "single quotes"},
      {"SUM(<Orders.Amount>)", 0, "SUM can be used only"},
      {"1 2", 2, "unexpected '2'"},
      {"", 0, "empty"},
      {"@", 0, "unexpected character"},
      {"StrToInt('12x')", 0, "is not a number"},
      {"FormatFloat('0.00', 'abc')", 0, "FormatFloat: \"abc\" is not a number"},
      {"FormatDateTime('yyyy', 'garbage')", 0, "FormatDateTime: \"garbage\" is not a date"},
      {"DateToStr('12x')", 0, "is not a date"},
      {"IntToStr(1e19)", 0, "out of range"},
      {"IntToStr(-1e300 * 10)", 0, "out of range"},
      {"1e400", 0, "out of range"},
      {"2 * 1E999", 4, "out of range"},
      // Only a sign, digits, one point and an exponent make a number.
      {"StrToFloat('Infinity')", 0, "is not a number"},
      {"StrToFloat('nan')", 0, "is not a number"},
      {"StrToInt('+-5')", 0, "is not a number"},
      {"StrToFloat('1.2.3')", 0, "is not a number"},
      {"StrToFloat('1e')", 0, "is not a number"},
      {"'inf' * 2", 6, "a number is needed"},
  };
  FixtureContext context;
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.expression);
    try {
      EvaluateText(c.expression, context, true);
      ADD_FAILURE() << "no error";
    } catch (const ExpressionError& e) {
      // Every error keeps the whole expression and the position, and its message contains both the
      // reason and the expression text.
      EXPECT_EQ(e.position(), c.position);
      EXPECT_EQ(e.expression(), c.expression);
      EXPECT_NE(std::string(e.what()).find(c.reason_part), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expression), std::string::npos) << e.what();
    }
  }
}

// Builds 100000 nested parentheses, a sum of 100001 ones, and 100000 unary minus signs before a 1.
// The test requires an ExpressionError for each of the three, so a caller can catch the failure.
TEST(ExpressionTest, DeepNestingIsAnErrorNotACrash) {
  const std::string parens = std::string(100000, '(') + "1" + std::string(100000, ')');
  const std::string chain = "1" + [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "+1";
    return s;
  }();
  const std::string negations(100000, '-');
  FixtureContext context;
  for (const std::string& text : {parens, chain, negations + "1"}) {
    EXPECT_THROW(EvaluateText(text, context, true), ExpressionError);
  }
}

// ApplyDisplayFormat chooses the style from Kind. A numeric format starting with "%" is
// printf-like, and "%2.2n" on decimal 12345670000 gives 1,234,567.00; other numeric formats are
// FormatFloat patterns. Numeric text that does not parse, like "n/a", comes back unchanged. An
// empty date format prints the date part only. A boolean "No,Yes" picks the part after the comma
// for true.
TEST(FormattingTest, DisplayFormatsPickTheirStyleByKind) {
  struct FormatCase {
    TfrxFormatKind kind;
    const char* format;
    Value value;
    const char* expected;
  } cases[] = {
      {TfrxFormatKind::fkNumeric, "%2.2f", Value::Float(3.14159), "3.14"},
      {TfrxFormatKind::fkNumeric, "%2.2n", Value::FromDecimal({12345670000}), "1,234,567.00"},
      {TfrxFormatKind::fkNumeric, "#,##0.00", Value::Text("1234.5"), "1,234.50"},
      {TfrxFormatKind::fkNumeric, "#,##0.00", Value::Text("n/a"), "n/a"},
      {TfrxFormatKind::fkNumeric, "%d", Value::Integer(-5), "-5"},
      {TfrxFormatKind::fkNumeric, "0.0%", Value::Float(12.5), "12.5%"},  // a literal percent sign
      {TfrxFormatKind::fkNumeric, "#,##0.00 %", Value::Float(1234.5), "1,234.50 %"},
      {TfrxFormatKind::fkNumeric, "%5.1f%%", Value::Float(12.34), " 12.3%"},
      {TfrxFormatKind::fkDateTime, "dd.mm.yyyy", Value::Date(FromCivil({2023, 12, 1})), "01.12.2023"},
      {TfrxFormatKind::fkDateTime, "", Value::Text("2023-12-01 10:00:00"), "2023-12-01"},
      {TfrxFormatKind::fkBoolean, "No,Yes", Value::Boolean(true), "Yes"},
      {TfrxFormatKind::fkText, "", Value(), ""},
  };
  for (const FormatCase& c : cases) {
    TfrxDisplayFormat f;
    f.Kind = c.kind;
    f.FormatStr = c.format;
    EXPECT_EQ(ApplyDisplayFormat(f, c.value), c.expected) << c.format;
  }
  // The separators replace the characters written for the decimal point and the thousands groups,
  // so 1234.5 becomes 1.234,50.
  TfrxDisplayFormat german;
  german.Kind = TfrxFormatKind::fkNumeric;
  german.FormatStr = "#,##0.00";
  german.DecimalSeparator = ",";
  german.ThousandSeparator = ".";
  EXPECT_EQ(ApplyDisplayFormat(german, Value::Float(1234.5)), "1.234,50");
}

// ParseShortDate reads day, month and year in the order the format names them, and accepts one or
// two digits for the day and month. ISO text is accepted under any format. Impossible days, extra
// characters, and formats without a year are rejected.
TEST(FormattingTest, ParsesShortDatesInTheFormatsOrder) {
  struct DateCase {
    const char* format;
    const char* text;
    const char* expected;  // ISO date; nullptr when the text is not a date
  } cases[] = {
      {"dd.mm.yyyy", "31.12.2023", "2023-12-31"},
      {"dd.mm.yyyy", "1.2.2024", "2024-02-01"},
      {"mm/dd/yyyy", "02/29/2024", "2024-02-29"},
      {"m/d/yy", "12/25/99", "1999-12-25"},  // two-digit years stay within 50 years of today
      {"m/d/yy", "12/25/24", "2024-12-25"},
      {"yyyy-mm-dd", "2024-03-09", "2024-03-09"},
      {"yyyy-mm-dd", "2024-3-9", "2024-03-09"},
      {"dd.mm.yyyy", "2024-03-09", "2024-03-09"},  // ISO is always understood
      {"dd.mm.yyyy", "0099-01-01", "0099-01-01"},  // four digits are the year as written
      {"dd.mm.yyyy", "29.02.2023", nullptr},        // no such day
      {"dd.mm.yyyy", "01.13.2023", nullptr},
      {"dd.mm.yyyy", "00.01.2023", nullptr},
      {"dd.mm.yyyy", "01.01.2023.", nullptr},  // trailing separator
      {"dd.mm.yyyy", "01.01.2023 x", nullptr},
      {"dd.mm.yyyy", "01..2023", nullptr},
      {"dd.mm.yyyy", "01.01", nullptr},
      {"dd.mm.yyyy", "01.01.20231", nullptr},
      {"dd.mm.yyyy", "99999.99999.99999", nullptr},
      {"dd.mm.yyyy", "", nullptr},
      {"dd.mm", "01.01.2023", nullptr},  // a format without a year cannot place one
      {"hh:nn", "01.01.2023", nullptr},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " / " + c.text);
    // A fresh FormatSettings for each case, so only short_date_format differs between cases.
    FormatSettings fs;
    fs.short_date_format = c.format;
    DateTime d;
    const bool parsed = ParseShortDate(c.text, d, fs);
    EXPECT_EQ(parsed, c.expected != nullptr);
    // The date is compared only when parsing succeeded, through its ISO text.
    if (parsed && c.expected) {
      EXPECT_EQ(FormatIsoDateTime(d), c.expected);
    }
  }
}

// FormatFloat pads with zeros and rounds the mantissa: "0.0E-000" turns 0.00125 into 1.3E-003. In
// FormatPrintf, %m writes money with the minus sign before "$", and %n groups thousands, so "%.0n"
// rounds 999.5 up to 1,000.
TEST(FormattingTest, PaddingAndSignsOfNumberFormats) {
  EXPECT_EQ(FormatFloat("00000.0", 12.34), "00012.3");
  EXPECT_EQ(FormatFloat("0.00E+00", 12345), "1.23E+04");
  EXPECT_EQ(FormatFloat("0.0E-000", 0.00125), "1.3E-003");
  EXPECT_EQ(FormatFloat("#", 0), "0");
  EXPECT_EQ(FormatPrintf("%2.2m", Value::Float(-1234.5)), "-$1,234.50");
  EXPECT_EQ(FormatPrintf("%.0n", Value::Float(999.5)), "1,000");
  // Widths and precisions of any length are refused, not overflowed.
  EXPECT_THROW(FormatPrintf("%99999999999d", Value::Integer(1)), ReportError);
  EXPECT_THROW(FormatPrintf("%.77777777777f", Value::Float(1)), ReportError);
}

TEST(FormattingTest, DatesBeyondTheCalendarStopAtItsEnds) {
  // Date arithmetic may go anywhere ("Date + 1e30"); formatting must not leave the calendar.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd dddd", DateTime{5.56e22}), "9999-12-31 Friday");
  // Dates past either end are held at 9999-12-31 or 0001-01-01. NaN formats as day 0, which is
  // 1899-12-30.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd dddd", DateTime{-1e300}), "0001-01-01 Monday");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd dddd", DateTime{std::nan("")}), "1899-12-30 Saturday");
  // The integer day is held too: -693593 is 0001-01-01 counted from day 0 at 1899-12-30.
  EXPECT_EQ(Value::Date(DateTime{-1.56776e20}).AsInteger(), -693593);
}

TEST(FormattingTest, NumbersAreWrittenInPlainDigitsThatReadBackExactly) {
  // Templates and prepared pages store numbers this way: writing must not change a value
  // (a 63-digit width once came back different on each save).
  const double values[] = {0.1 + 0.2, 1.0 / 3, -123.456, 3e62, 2.9999999999999998e62, 1e-7, 5e-324,
                           1.7976931348623157e308, 96.0 / 25.4 * 210};
  // Each value must print without an exponent and strtod back to the identical double, including
  // the smallest subnormal 5e-324 and the largest finite double.
  for (double v : values) {
    const std::string text = FormatDouble(v);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v);
  }
  EXPECT_EQ(FormatDouble(2.5), "2.5");
  // Negative zero prints as plain "0", and 1e21 is written out in all 22 digits.
  EXPECT_EQ(FormatDouble(-0.0), "0");
  EXPECT_EQ(FormatDouble(1e21), "1000000000000000000000");
}

}  // namespace
}  // namespace rs::engine
