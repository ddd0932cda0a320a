#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/export/export_filter.h"
#include "engine/export/picture_cache.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/memo_view.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

// Writes one line per call, and each memo's text, so a test sees the protocol and the output.
class RecordingFilter final : public TfrxCustomExportFilter {
 public:
  std::vector<std::string> calls;
  bool accept_start = true;
  std::string change_texts_to;  // when set, ExportObject changes every memo's text
  int fail_at_call = -1;

 protected:
  bool Start() override {
    Record("Start");
    return accept_start;
  }
  void StartPage(TfrxReportPage& page, size_t index) override {
    Record("StartPage " + std::to_string(index) + " " + page.Name);
  }
  void ExportObject(TfrxComponent& object) override {
    auto* memo = dynamic_cast<TfrxMemoView*>(&object);
    Record(std::string(object.ClassName()) + (memo ? " " + memo->Text : ""));
    if (memo && !change_texts_to.empty()) memo->Text = change_texts_to;
  }
  void FinishPage(TfrxReportPage&, size_t index) override { Record("FinishPage " + std::to_string(index)); }
  void Finish() override { Record("Finish"); }

 private:
  void Record(const std::string& call) {
    if (static_cast<int>(calls.size()) == fail_at_call) throw ReportError("filter failed at " + call);
    calls.push_back(call);
    Output().Write(call + "\n");
  }
};

// Three pages, each with a page header, a data band of two memos and a page footer.
TfrxPreparedPages ThreePages() {
  PreparedPagesBuilder b;
  for (int p = 1; p <= 3; ++p) {
    b.Page();
    b.Band<TfrxPageHeader>(37.8, 20);
    b.View<TfrxMemoView>(0, 0, 200, 20).Text = "Header " + std::to_string(p);
    b.Band<TfrxMasterData>(57.8, 20);
    b.View<TfrxMemoView>(0, 0, 100, 20).Text = "Row " + std::to_string(p);
    b.View<TfrxMemoView>(100, 0, 100, 20).Text = "Amount " + std::to_string(p);
    b.Band<TfrxPageFooter>(1000, 20);
    b.View<TfrxMemoView>(0, 0, 200, 20).Text = "Footer " + std::to_string(p);
  }
  return b.Finish();
}

std::vector<std::string> PageCalls(size_t index, const std::string& name, int n) {
  const std::string i = std::to_string(index), t = std::to_string(n);
  return {"StartPage " + i + " " + name, "TfrxPageHeader", "TfrxMemoView Header " + t, "TfrxMasterData",
          "TfrxMemoView Row " + t, "TfrxMemoView Amount " + t, "TfrxPageFooter", "TfrxMemoView Footer " + t,
          "FinishPage " + i};
}

TEST(ExportFilterTest, WalksTheSelectedPagesBandBeforeItsViews) {
  const TfrxPreparedPages pages = ThreePages();
  RecordingFilter filter;
  filter.PageNumbers = "3,1";
  MemoryOutput output;
  ASSERT_TRUE(filter.Export(pages, output));
  std::vector<std::string> expected = {"Start"};
  for (auto& call : PageCalls(0, "Page1", 1)) expected.push_back(call);
  for (auto& call : PageCalls(2, "Page3", 3)) expected.push_back(call);
  expected.push_back("Finish");
  EXPECT_EQ(filter.calls, expected);
  EXPECT_EQ(filter.ExportedPages(), (std::vector<size_t>{0, 2}));
  EXPECT_TRUE(output.Committed());
  EXPECT_EQ(output.Bytes().substr(0, 17), "Start\nStartPage 0");
}

TEST(ExportFilterTest, ContinuousOutputKeepsOnlyTheFirstHeaderAndTheLastFooter) {
  const TfrxPreparedPages pages = ThreePages();
  RecordingFilter filter;
  filter.SuppressPageHeadersFooters = true;
  MemoryOutput output;
  ASSERT_TRUE(filter.Export(pages, output));
  std::vector<std::string> texts;
  for (const std::string& call : filter.calls)
    if (call.rfind("TfrxMemoView", 0) == 0) texts.push_back(call.substr(13));
  EXPECT_EQ(texts, (std::vector<std::string>{"Header 1", "Row 1", "Amount 1", "Row 2", "Amount 2", "Row 3",
                                             "Amount 3", "Footer 3"}));
}

TEST(ExportFilterTest, FiltersChangeTheirOwnCopies) {
  const TfrxPreparedPages pages = ThreePages();
  RecordingFilter changer;
  changer.change_texts_to = "changed";
  MemoryOutput first;
  changer.Export(pages, first);
  RecordingFilter reader;
  reader.PageNumbers = "2";
  MemoryOutput second;
  reader.Export(pages, second);
  EXPECT_EQ(reader.calls[3], "TfrxMemoView Header 2");
}

TEST(ExportFilterTest, DecliningOrFailingLeavesNothingBehind) {
  const TfrxPreparedPages pages = ThreePages();
  const auto dir = std::filesystem::temp_directory_path() / ("export_filter_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string target = (dir / "out.txt").string();
  std::ofstream(target) << "the previous export";
  auto contents = [&] {
    std::ostringstream s;
    s << std::ifstream(target).rdbuf();
    return s.str();
  };
  auto file_count = [&] { return std::distance(std::filesystem::directory_iterator(dir), {}); };

  RecordingFilter declining;
  declining.accept_start = false;
  {
    FileOutput output(target);
    EXPECT_FALSE(declining.Export(pages, output));
    EXPECT_FALSE(output.Committed());
  }
  EXPECT_EQ(declining.calls, std::vector<std::string>{"Start"});

  RecordingFilter failing;
  failing.fail_at_call = 12;  // in the middle of the second page
  {
    FileOutput output(target);
    EXPECT_THROW(failing.Export(pages, output), ReportError);
  }
  RecordingFilter bad_range;
  bad_range.PageNumbers = "2-x";
  {
    FileOutput output(target);
    EXPECT_THROW(bad_range.Export(pages, output), ReportError);
    EXPECT_TRUE(bad_range.calls.empty());
  }
  EXPECT_EQ(contents(), "the previous export");
  EXPECT_EQ(file_count(), 1);  // no temporary files left

  RecordingFilter good;
  good.PageNumbers = "2";
  {
    FileOutput output(target);
    EXPECT_TRUE(good.Export(pages, output));
  }
  EXPECT_EQ(contents().substr(0, 18), "Start\nStartPage 1 ");
  EXPECT_EQ(file_count(), 1);
  EXPECT_THROW(FileOutput((dir / "no" / "such" / "folder.txt").string()), ReportError);
  std::filesystem::remove_all(dir);
}

TEST(PictureCacheTest, NumbersEachDistinctPictureOnce) {
  PictureCache cache;
  const std::string logo = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0');
  const std::string photo = std::string("\xff\xd8\xff", 3) + "jpeg bytes";
  EXPECT_EQ(cache.Add(logo).id, 0u);
  EXPECT_TRUE(cache.Add(photo).added);
  const PictureCache::Entry again = cache.Add(std::string(logo));  // equal bytes, another string
  EXPECT_EQ(again.id, 0u);
  EXPECT_FALSE(again.added);
  EXPECT_EQ(cache.Add("").id, 2u);  // an empty picture is a picture too
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.Bytes(1), photo);
  cache.Clear();
  EXPECT_TRUE(cache.Add(photo).added);
}

TEST(PreparedPagesBuilderTest, PlacesBandsOnThePaperAndRefusesViewsWithoutABand) {
  PreparedPagesBuilder b;
  EXPECT_THROW(b.Band<TfrxMasterData>(0, 20), ReportError);
  b.Page(148, 105);
  EXPECT_THROW(b.View<TfrxMemoView>(0, 0, 10, 10), ReportError);
  b.Band<TfrxMasterData>(50, 20);
  b.View<TfrxMemoView>(5, 2, 10, 10).Text = "x";
  const TfrxPreparedPages pages = b.Finish();
  ASSERT_EQ(pages.Count(), 1u);
  auto page = pages.GetPage(0);
  EXPECT_NEAR(page->Width, 148 * kUnitsPerMm, 1e-9);
  const TfrxComponent& band = *page->Children().at(0);
  EXPECT_NEAR(band.Left, page->PrintableLeft(), 1e-9);
  EXPECT_EQ(band.Top, 50);
  EXPECT_EQ(static_cast<const TfrxMemoView&>(*band.Children().at(0)).Text, "x");
}

}  // namespace
}  // namespace rs::engine
