/*
 * Checks ReportLocale against the locale section of a server configuration. With no keys, or only
 * empty ones, it returns nothing and the process-wide defaults stay in force. Otherwise it returns
 * a locale where each set key overrides the engine default and every other field keeps that
 * default.
 */
#include <gtest/gtest.h>

#include "server/core/config.h"
#include "server/reports/report_locale.h"

namespace rs {
namespace {

TEST(ReportLocaleTest, KeysOverrideTheEngineDefaultsAndEmptyKeysKeepThem) {
  const std::string head = "<servers><server><locale desc='Locale'>";
  const std::string tail = "</locale></server></servers>";
  // One TfrxConfig is reloaded for each step; each LoadFromStream replaces what the previous one
  // held.
  TfrxConfig config;
  ASSERT_EQ(config.LoadFromStream("<servers><server><http desc='h'/></server></servers>"), S_OK_CODE);
  EXPECT_FALSE(ReportLocale(config).has_value()) << "no keys: the process-wide defaults apply";

  ASSERT_EQ(config.LoadFromStream(head + "<set name='DecimalSeparator' value=''/><set name='Currency' value=''/>" + tail), S_OK_CODE);
  EXPECT_FALSE(ReportLocale(config).has_value()) << "empty keys are no keys";

  ASSERT_EQ(config.LoadFromStream(head +
                                  "<set name='DecimalSeparator' value=','/><set name='ThousandSeparator' value='.'/>"
                                  "<set name='ShortDateFormat' value='dd.mm.yyyy'/><set name='ListSeparator' value=';'/>"
                                  "<set name='Currency' value='€'/>" + tail),
            S_OK_CODE);
  const auto all = ReportLocale(config);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->decimal_separator, ",");
  EXPECT_EQ(all->thousand_separator, ".");
  EXPECT_EQ(all->short_date_format, "dd.mm.yyyy");
  // There is no date separator key: "." is taken from the short date format "dd.mm.yyyy".
  EXPECT_EQ(all->date_separator, ".");
  EXPECT_EQ(all->list_separator, ";");
  EXPECT_EQ(all->currency_string, "€");

  // Only Currency is set, so the remaining fields show the engine defaults: "." and "yyyy-mm-dd".
  ASSERT_EQ(config.LoadFromStream(head + "<set name='Currency' value='CHF'/>" + tail), S_OK_CODE);
  const auto one = ReportLocale(config);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->currency_string, "CHF");
  EXPECT_EQ(one->decimal_separator, ".");
  EXPECT_EQ(one->short_date_format, "yyyy-mm-dd");
}

}  // namespace
}  // namespace rs
