// Numbers in the style sheets of the HTML and HTML5 pages are written with a point whatever the
// process locale says (browsers read nothing else), and with the digits printf gave them in the C
// locale, so the pages keep their bytes.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

#include "exports/html/html_styles.h"
#include "exports/html5/html5_values.h"

namespace rs::engine {
namespace {

class HtmlNumbersInLocales : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!std::setlocale(LC_ALL, GetParam()))
      FAIL() << "locale " << GetParam() << " is not installed (scripts/bootstrap.sh generates it)";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(HtmlNumbersInLocales, Html5FixedAndTrimmedNumbers) {
  const struct {
    double value;
    int decimals;
    const char* fixed;
    const char* trimmed;
  } cases[] = {
      {1, 2, "1.00", "1"},
      {12.5, 3, "12.500", "12.5"},
      {0.1234, 3, "0.123", "0.123"},
      {0.125, 2, "0.12", "0.12"},  // a tie rounds as the binary value lies, as printf does
      {-0.0001, 2, "0.00", "0"},   // no "-0.00"
      {-0.4, 0, "0", "0"},
      {-1.25, 1, "-1.2", "-1.2"},
      {1234567.5, 1, "1234567.5", "1234567.5"},  // no digit grouping
      {120, 0, "120", "120"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FixedNumber(c.value, c.decimals), c.fixed);
    EXPECT_EQ(TrimmedNumber(c.value, c.decimals), c.trimmed);
  }
}

TEST_P(HtmlNumbersInLocales, HtmlStyleRuleIndent) {
  const struct {
    double gap;
    const char* css;
  } cases[] = {
      {1.5, "text-indent: 1.50px;"},
      {2, "text-indent: 2px;"},
      {0.125, "text-indent: 0.12px;"},
      {1234.567, "text-indent: 1234.57px;"},
  };
  for (const auto& c : cases) {
    TfrxIEMStyle style;
    style.ParagraphGap = c.gap;
    const std::string rule = HtmlStyleRule(style, 0);
    EXPECT_NE(rule.find(c.css), std::string::npos) << rule;
  }
}

INSTANTIATE_TEST_SUITE_P(CAndDecimalComma, HtmlNumbersInLocales, ::testing::Values("C", "de_DE.UTF-8"));

}  // namespace
}  // namespace rs::engine
