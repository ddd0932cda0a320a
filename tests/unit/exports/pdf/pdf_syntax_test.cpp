/*
 * Tests the low-level PDF writers: AppendNumber's rounding, clamping and locale independence,
 * AppendOperand's trailing space, the escaping done by AppendLiteralString, AppendTextString and
 * AppendName, and DateText in its UTC and local forms.
 */
#include "exports/pdf/pdf_syntax.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace rs::pdf {
namespace {

TEST(PdfSyntaxTest, NumbersAreWrittenSoEveryReaderTakesThem) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // Numbers are rounded to `decimals`, with trailing zeros and a bare point dropped. A negative
  // zero, or a value that rounds to zero, is written as "0". NaN and the infinities become "0",
  // and magnitudes are clamped to ±10000000. For example, 0.1 + 0.2 is slightly above 0.3, and
  // with 3 decimals it writes "0.3".
  const Case cases[] = {
      {0, 3, "0"},           {-0.0, 3, "0"},          {2.5, 3, "2.5"},       {3.0, 3, "3"},
      {-0.0001, 3, "0"},     {-0.75, 3, "-0.75"},     {1234.5678, 3, "1234.568"}, {0.1 + 0.2, 3, "0.3"},
      {841.89, 2, "841.89"}, {-12.3456789, 4, "-12.3457"}, {7.2, 0, "7"},     {0.05, 1, "0.1"},
      {nan, 3, "0"},         {inf, 3, "0"},           {-inf, 3, "0"},        {1e300, 3, "10000000"},
      {-1e300, 2, "-10000000"}, {123456.123456, 6, "123456.123456"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendNumber(out, c.value, c.decimals);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

TEST(PdfSyntaxTest, NumbersIgnoreTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  // Some machines lack this locale; the test is then skipped.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  std::string out;
  AppendNumber(out, 1234.5, 3);
  AppendOperand(out, 0.25);
  // The old locale is restored before the check, so a failure does not leave later tests in a
  // locale that uses the decimal comma.
  std::setlocale(LC_ALL, saved.c_str());
  // "1234.5" from AppendNumber is followed by "0.25 " from AppendOperand, which adds a space. A
  // comma anywhere would mean the locale leaked in.
  EXPECT_EQ(out, "1234.50.25 ");
}

TEST(PdfSyntaxTest, StringsEscapeWhatWouldEndOrBreakThem) {
  struct Case {
    std::string input;
    const char* literal;
  };
  const Case cases[] = {
      {"plain", "(plain)"},
      {"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
      {"line\r\nnext", "(line\\r\\nnext)"},
      {std::string("tab\there\x01", 9), "(tab\\011here\\001)"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendLiteralString(out, c.input);
    EXPECT_EQ(out, c.literal);
  }
  // Text beyond ASCII goes as UTF-16 with its byte order mark; bytes 28, 29 and 5C of the
  // code units are escaped like the characters they look like (U+5C28 is "尨", U+0129 "ĩ").
  std::string text;
  AppendTextString(text, "\xe5\xb0\xa8\xc4\xa9");
  EXPECT_EQ(text, "(\xFE\xFF\\\\\\(\\001\\))");
  std::string ascii;
  AppendTextString(ascii, "Sales (2024)");
  EXPECT_EQ(ascii, "(Sales \\(2024\\))");
}

TEST(PdfSyntaxTest, NamesEscapeDelimitersAndBytesBeyondAscii) {
  std::string out;
  // Delimiters and the space are written as #XX: the space as #20, "#" as #23, "/" as #2F and the
  // parentheses as #28 and #29. Each UTF-8 byte of ä is written as its own escape.
  AppendName(out, "Liberation Sans#1/(x)\xc3\xa4");
  EXPECT_EQ(out, "/Liberation#20Sans#231#2F#28x#29#C3#A4");
}

TEST(PdfSyntaxTest, DatesCarryTheirZone) {
  const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  EXPECT_EQ(DateText(when, true), "D:20231114221320Z");
  const std::string local = DateText(when, false);
  // The local form is "D:" plus 14 digits, then the zone sign at index 16, the hours, an
  // apostrophe at index 19, the minutes and a closing apostrophe, which makes 23 characters.
  ASSERT_EQ(local.size(), 23u);
  EXPECT_TRUE(local[16] == '+' || local[16] == '-') << local;
  EXPECT_EQ(local.substr(19, 1), "'");
  EXPECT_EQ(local.back(), '\'');
}

}  // namespace
}  // namespace rs::pdf
