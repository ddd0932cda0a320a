/*
 * Tests page-range parsing and the export protocol run by ExportPages. ParsePageRange turns
 * 1-based page text into sorted, unique 0-based indexes. ExportPages calls the filter's Start,
 * then StartPage, ExportObject for each view and FinishPage for every chosen page, then Finish.
 * RecordingFilter appends each call to one string, so the order is checked in a single comparison.
 * Further tests cover continuous output with suppressed page headers and footers, and how
 * HandleError records or throws depending on the report's SilentMode.
 */
#include <gtest/gtest.h>

#include "engine/export/export_filter.h"
#include "engine/export/page_range.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

TEST(PageRangeTest, ListsTheChosenPages) {
  struct Case {
    const char* text;
    size_t count;
    std::vector<size_t> pages;
  } cases[] = {
      {"", 3, {0, 1, 2}},
      {"  ", 2, {0, 1}},
      {"1,3,5-7", 10, {0, 2, 4, 5, 6}},
      {"7-5,2", 10, {1}},        // a backwards range lists nothing
      {"3,1,3,2-3", 5, {0, 1, 2}},  // ascending, without repeats
      {"8-", 10, {7, 8, 9}},
      {"-2", 10, {0, 1}},
      {"4-20", 5, {3, 4}},       // pages past the end are left out
      {"0,x,2-y,2", 5, {1}},     // what is no page number is ignored
      {" 1 , 2 ", 5, {0, 1}},
      {"1-3", 0, {}},
  };
  // Expected indexes are 0-based: "1,3,5-7" over 10 pages gives 0,2,4,5,6. An open start or end
  // runs to the first or last page, and empty or blank text selects every page.
  for (const Case& c : cases) EXPECT_EQ(ParsePageRange(c.text, c.count), c.pages) << c.text;
}

// Writes down the calls the protocol makes.
class RecordingFilter final : public TfrxCustomExportFilter {
 public:
  // Start returns this value; false makes ExportPages stop right after Start, as the refusing case
  // shows.
  bool go = true;
  std::string calls;
  bool Start() override {
    calls += "Start;";
    return go;
  }
  void StartPage(const TfrxReportPage&, int index) override { calls += "StartPage " + std::to_string(index) + ";"; }
  void ExportObject(const TfrxView& view) override { calls += view.Name + ";"; }
  void FinishPage(const TfrxReportPage&, int index) override { calls += "FinishPage " + std::to_string(index) + ";"; }
  void Finish() override { calls += "Finish"; }
  // Gives the tests a way to reach HandleError from outside the filter.
  void Fail(const std::string& message) { HandleError(message); }
};

// Builds three pages, each with one master-data band holding memos A<n>, Hidden<n> and B<n>.
// Hidden is visible only in preview and print, so the expected call strings never include it.
TfrxPreparedPages ThreePages() {
  TfrxPreparedPages pages;
  for (int i = 0; i < 3; ++i) {
    TfrxReportPage page;
    auto* band = page.Add<TfrxMasterData>();
    for (const char* name : {"A", "Hidden", "B"}) {
      auto* memo = band->Add<TfrxMemoView>();
      memo->Name = std::string(name) + std::to_string(i + 1);
      if (std::string(name) == "Hidden") memo->Visibility = vsPreview | vsPrint;  // not for exports
    }
    pages.AddPage(page);
  }
  return pages;
}

TEST(ExportFilterTest, CallsTheProtocolInOrderForThePageRange) {
  const TfrxPreparedPages pages = ThreePages();
  RecordingFilter filter;
  // "1,3" selects indexes 0 and 2, so page index 1 is never started.
  filter.PageNumbers = "1,3";
  ASSERT_TRUE(ExportPages(pages, filter));
  EXPECT_EQ(filter.calls, "Start;StartPage 0;A1;B1;FinishPage 0;StartPage 2;A3;B3;FinishPage 2;Finish");
  // Once ExportPages returns, the filter holds no pages pointer.
  EXPECT_EQ(filter.Pages(), nullptr);

  RecordingFilter refusing;
  refusing.go = false;
  EXPECT_FALSE(ExportPages(pages, refusing));
  // A refusing Start ends the export with no page calls and no Finish.
  EXPECT_EQ(refusing.calls, "Start;");
}

// Continuous output: the page header comes with the first page of the range only, the page footer
// with the last only, and everything inside those bands goes with them.
TEST(ExportFilterTest, SuppressedHeadersAndFootersComeOnceAtTheEnds) {
  TfrxPreparedPages pages;
  for (int i = 1; i <= 4; ++i) {
    TfrxReportPage page;
    auto* header = page.Add<TfrxPageHeader>();
    header->Add<TfrxMemoView>()->Name = "H" + std::to_string(i);
    page.Add<TfrxMasterData>()->Add<TfrxMemoView>()->Name = "D" + std::to_string(i);
    auto* footer = page.Add<TfrxPageFooter>();
    footer->Add<TfrxMemoView>()->Name = "F" + std::to_string(i);
    pages.AddPage(page);
  }
  RecordingFilter filter;
  filter.PageNumbers = "2-4";
  filter.SuppressPageHeadersFooters = true;
  ASSERT_TRUE(ExportPages(pages, filter));
  // With range 2-4, header H2 goes out only with the first exported page and footer F4 only with
  // the last. The middle page keeps just its data memo D3.
  EXPECT_EQ(filter.calls,
            "Start;StartPage 1;H2;D2;FinishPage 1;StartPage 2;D3;FinishPage 2;StartPage 3;D4;F4;FinishPage 3;Finish");

  RecordingFilter all;
  // A one-page range is both first and last, so that page keeps its header and footer.
  all.PageNumbers = "4";
  ASSERT_TRUE(ExportPages(pages, all));
  EXPECT_EQ(all.calls, "Start;StartPage 3;H4;D4;F4;FinishPage 3;Finish");
}

TEST(ExportFilterTest, ErrorsFollowTheReportsSilentMode) {
  RecordingFilter alone;
  // Without a Report the error is only recorded, not thrown.
  alone.Fail("disk full");
  EXPECT_EQ(alone.Errors, std::vector<std::string>{"disk full"});

  // The report is read, never written: its error list stays as it was.
  TfrxReport report;
  RecordingFilter with_report;
  with_report.Report = &report;
  // With SilentMode on, the error is recorded without throwing. With it off, the next error is
  // recorded and then thrown as ReportError, which is why Errors ends with both messages.
  report.EngineOptions.SilentMode = true;
  with_report.Fail("disk full");
  EXPECT_EQ(with_report.Errors, std::vector<std::string>{"disk full"});
  report.EngineOptions.SilentMode = false;
  EXPECT_THROW(with_report.Fail("again"), ReportError);
  EXPECT_EQ(with_report.Errors, (std::vector<std::string>{"disk full", "again"}));
  EXPECT_TRUE(report.Errors.empty());
}

}  // namespace
}  // namespace rs::engine
