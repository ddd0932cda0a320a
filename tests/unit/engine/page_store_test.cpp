/*
 * Tests the page store, which keeps pages in memory up to a byte limit and writes the rest to an
 * unnamed file in a given folder. The tests cover replacing, copying, clearing and moving pages,
 * and the file cache a report turns on through its engine options.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/page_store.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

TEST(PageStoreTest, PagesBeyondTheLimitGoToANamelessFileAndComeBackWhole) {
  const auto folder = std::filesystem::temp_directory_path() / ("page_store_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  PageStore store;
  store.SetMemoryLimit(250, folder.string());
  std::vector<std::string> pages;
  // Each page is 100 letters, a NUL and two CJK characters of three UTF-8 bytes each, 107 bytes in
  // all, so pages are handled as binary data rather than C strings.
  for (int i = 0; i < 10; ++i) pages.push_back(std::string(100, static_cast<char>('a' + i)) + std::string(1, '\0') + "台北");
  for (const std::string& page : pages) store.Add(page);
  EXPECT_LE(store.MemoryBytes(), 250u);
  // 250 bytes hold two pages (214) but not three (321), so the other eight of the ten pages go to
  // the file.
  EXPECT_EQ(store.FilePages(), 8u);
  EXPECT_TRUE(std::filesystem::is_empty(folder));  // the file has no name
  store.Replace(1, "second, replaced");
  store.Replace(7, "eighth, replaced in the file");
  pages[1] = "second, replaced";
  pages[7] = "eighth, replaced in the file";

  const PageStore copy = store;  // independent: it has its own file
  // Clearing and refilling the original after the copy shows that the copy shares neither its
  // pages nor its file.
  store.Clear();
  store.Add("after clearing");
  ASSERT_EQ(copy.Count(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(copy.Get(i), pages[i]) << i;
  EXPECT_EQ(store.Get(0), "after clearing");

  PageStore moved = std::move(store);
  EXPECT_EQ(moved.Get(0), "after clearing");
  std::filesystem::remove_all(folder);
}

TEST(PageStoreTest, UnusableFolderIsAReportErrorAndKeepsWhatIsStored) {
  PageStore store;
  // The folder does not exist, but nothing needs it until a page no longer fits within the 10-byte
  // limit.
  store.SetMemoryLimit(10, "/nonexistent/folder");
  store.Add("0123456789");
  // This page would exceed the limit and must go to the folder, so Add fails and leaves the first
  // page as it was.
  EXPECT_THROW(store.Add("does not fit"), ReportError);
  EXPECT_EQ(store.Count(), 1u);
  EXPECT_EQ(store.Get(0), "0123456789");
}

TEST(PageStoreTest, FileCacheOptionsBoundThePreparedPagesInMemory) {
  // 3000 rows of over 300 characters each: well beyond a budget of 1 MB of page text.
  TfrxReport report;
  report.LoadFromString(R"(<TfrxReport EngineOptions.UseFileCache="True" EngineOptions.MaxMemSize="1">
    <TfrxReportPage Name="P">
      <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="3000">
        <TfrxMemoView Name="M" Width="700" Height="20" Text="[Line#] )" + std::string(300, 'x') + R"("/>
      </TfrxMasterData>
    </TfrxReportPage>
  </TfrxReport>)");
  ASSERT_TRUE(report.PrepareReport()) << report.ErrorsText();
  const TfrxPreparedPages& pages = report.PreparedPages();
  // MaxMemSize counts megabytes, so page text held in memory stays at or below 1 << 20 bytes.
  EXPECT_LE(pages.MemoryBytes(), size_t{1} << 20);
  EXPECT_GT(pages.FilePages(), 0u);
  auto last = pages.GetPage(pages.Count() - 1);
  std::string last_text;
  ForEachDescendant(*last, [&](const TfrxComponent& c) {
    if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) last_text = memo->Text;
  });
  // The last row's Line# is 3000, read back through the file cache when that page was written out.
  EXPECT_EQ(last_text.substr(0, 5), "3000 ");
  TfrxPreparedPages reloaded;
  reloaded.LoadFromStream(pages.SaveToStream());
  EXPECT_EQ(reloaded.Count(), pages.Count());
}

}  // namespace
}  // namespace rs::engine
