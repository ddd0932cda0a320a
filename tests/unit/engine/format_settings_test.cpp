/*
 * Tests how format settings are built from locale overrides, and which settings a report's
 * preparation formats with: its own, the process-wide default, or the fixed defaults. Settings set
 * on one report apply only inside its PrepareReport call, even while another report prepares on
 * another thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/expr/format_settings.h"
#include "engine/expr/formatting.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"

namespace rs::engine {
namespace {

TEST(FormatSettingsTest, OverridesReplaceOnlyWhatIsGiven) {
  const FormatSettings fixed;
  struct Case {
    const char* name;
    // Fields in order, as the cases show: decimal separator, thousand separator, short date
    // format, list separator, currency string.
    LocaleOverrides overrides;
    FormatSettings expected;
  } cases[] = {
      {"nothing given keeps the fixed defaults", {}, fixed},
      {"separators", {",", ".", "", "", ""}, [] { FormatSettings f; f.decimal_separator = ","; f.thousand_separator = "."; return f; }()},
      {"a short date format brings its separator", {"", "", "dd.mm.yyyy", "", ""},
       [] { FormatSettings f; f.short_date_format = "dd.mm.yyyy"; f.date_separator = "."; return f; }()},
      {"a date format without separator keeps the old one", {"", "", "yyyymmdd", "", ""},
       [] { FormatSettings f; f.short_date_format = "yyyymmdd"; return f; }()},
      {"list separator and currency", {"", "", "", ";", "€"},
       [] { FormatSettings f; f.list_separator = ";"; f.currency_string = "€"; return f; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For example, {",", ".", "", "", ""} on the fixed defaults sets only the two separators.
    // "dd.mm.yyyy" also takes "." as the date separator, while "yyyymmdd" has none to take and
    // keeps the old one.
    const FormatSettings got = ApplyOverrides(fixed, c.overrides);
    EXPECT_EQ(got.decimal_separator, c.expected.decimal_separator);
    EXPECT_EQ(got.thousand_separator, c.expected.thousand_separator);
    EXPECT_EQ(got.short_date_format, c.expected.short_date_format);
    EXPECT_EQ(got.date_separator, c.expected.date_separator);
    EXPECT_EQ(got.list_separator, c.expected.list_separator);
    EXPECT_EQ(got.currency_string, c.expected.currency_string);
    // No override field reaches the long time format, so it must stay at the fixed value in every
    // case.
    EXPECT_EQ(got.long_time_format, fixed.long_time_format);
  }
}

// Prepares a one-row report whose memos show formatted values; returns the memo texts.
std::vector<std::string> PrepareTexts(TfrxReport& report) {
  // Memo A exercises the separators, B a date parsed and written back with the short date format,
  // and C the money display format that adds the currency string.
  report.LoadFromString(R"(<?xml version="1.0"?><TfrxReport EngineOptions.SilentMode="True">
    <TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" RowCount="1">
      <TfrxMemoView Name="A" Width="200" Height="20" Text="[FormatFloat('#,##0.00', 1234.5)]"/>
      <TfrxMemoView Name="B" Width="200" Height="20" Text="[DateToStr(StrToDate('2024-03-01'))]"/>
      <TfrxMemoView Name="C" Width="200" Height="20" Text="[1234.5]" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2m"/>
    </TfrxMasterData></TfrxReportPage></TfrxReport>)");
  EXPECT_TRUE(report.PrepareReport()) << report.ErrorsText();
  std::vector<std::string> texts;
  // A failed preparation yields no pages; returning an empty list avoids calling GetPage and lets
  // the caller's comparison fail.
  if (report.PreparedPages().Count() == 0) return texts;
  ForEachDescendant(*report.PreparedPages().GetPage(0), [&](const TfrxComponent& c) {
    if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) texts.push_back(memo->Text);
  });
  return texts;
}

TEST(FormatSettingsTest, AReportsOwnSettingsApplyToItsPreparationOnly) {
  const std::vector<std::string> fixed = {"1,234.50", "2024-03-01", "$1,234.50"};
  const std::vector<std::string> german = {"1.234,50", "01.03.2024", "€1.234,50"};
  TfrxReport plain;
  EXPECT_EQ(PrepareTexts(plain), fixed);

  TfrxReport own;
  own.SetFormatSettings(ApplyOverrides({}, {",", ".", "dd.mm.yyyy", ";", "€"}));
  // Another thread preparing at the same time keeps the defaults.
  std::vector<std::string> other;
  // Started before the own report prepares, so the two preparations may overlap; the thread must
  // still see the defaults.
  std::thread t([&] {
    TfrxReport r;
    other = PrepareTexts(r);
  });
  EXPECT_EQ(PrepareTexts(own), german);
  t.join();
  EXPECT_EQ(other, fixed);
  EXPECT_EQ(CurrentFormatSettings().decimal_separator, ".");  // the scope ended with the preparation
  EXPECT_EQ(PrepareTexts(plain), fixed);
}

TEST(FormatSettingsTest, ProcessWideSettingsReachReportsWithoutTheirOwn) {
  const FormatSettings before = DefaultFormatSettings();
  SetDefaultFormatSettings(ApplyOverrides(before, {",", " ", "dd/mm/yyyy", "", "CHF"}));
  TfrxReport plain;
  const std::vector<std::string> texts = PrepareTexts(plain);
  TfrxReport own;
  // Even default-constructed settings count as the report's own, so the changed process default
  // does not reach this report.
  own.SetFormatSettings(FormatSettings{});
  const std::vector<std::string> own_texts = PrepareTexts(own);
  // Restored before the checks, so a failing expectation cannot leave the changed default in place
  // for later tests.
  SetDefaultFormatSettings(before);
  EXPECT_EQ(texts, (std::vector<std::string>{"1 234,50", "01/03/2024", "CHF1 234,50"}));
  EXPECT_EQ(own_texts, (std::vector<std::string>{"1,234.50", "2024-03-01", "$1,234.50"}));
}

}  // namespace
}  // namespace rs::engine
