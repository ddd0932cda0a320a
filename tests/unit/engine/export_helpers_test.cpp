/*
 * Tests PictureCache, which numbers pictures by their content from 0 in order of first appearance.
 * It also tests PreparedPagesBuilder, which needs a page before a band and a band before a view,
 * and returns the built pages from Finish.
 */
#include <gtest/gtest.h>

#include "engine/export/picture_cache.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/memo_view.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

TEST(PictureCacheTest, NumbersEachDistinctPictureOnce) {
  PictureCache cache;
  const std::string logo = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0');
  const std::string photo = std::string("\xff\xd8\xff", 3) + "jpeg bytes";
  EXPECT_EQ(cache.Add(logo).id, 0u);
  EXPECT_TRUE(cache.Add(photo).added);
  // Equal content in a different string reuses id 0 and reports added false, so entries are
  // matched by their bytes.
  const PictureCache::Entry again = cache.Add(std::string(logo));  // equal bytes, another string
  EXPECT_EQ(again.id, 0u);
  EXPECT_FALSE(again.added);
  EXPECT_EQ(cache.Add("").id, 2u);  // an empty picture is a picture too
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.Bytes(1), photo);
  // After Clear, a picture seen before counts as new again.
  cache.Clear();
  EXPECT_TRUE(cache.Add(photo).added);
}

TEST(PreparedPagesBuilderTest, PlacesBandsOnThePaperAndRefusesViewsWithoutABand) {
  PreparedPagesBuilder b;
  // A band before any Page, and a view before any Band, both throw ReportError.
  EXPECT_THROW(b.Band<TfrxMasterData>(0, 20), ReportError);
  b.Page(148, 105);
  EXPECT_THROW(b.View<TfrxMemoView>(0, 0, 10, 10), ReportError);
  b.Band<TfrxMasterData>(50, 20);
  b.View<TfrxMemoView>(5, 2, 10, 10).Text = "x";
  const TfrxPreparedPages pages = b.Finish();
  ASSERT_EQ(pages.Count(), 1u);
  auto page = pages.GetPage(0);
  // Page sizes are given in millimetres and stored in kUnitsPerMm units. The band starts at the
  // page's printable left edge and keeps the Top it was given.
  EXPECT_NEAR(page->Width, 148 * kUnitsPerMm, 1e-9);
  const TfrxComponent& band = *page->Children().at(0);
  EXPECT_NEAR(band.Left, page->PrintableLeft(), 1e-9);
  EXPECT_EQ(band.Top, 50);
  EXPECT_EQ(static_cast<const TfrxMemoView&>(*band.Children().at(0)).Text, "x");
}

}  // namespace
}  // namespace rs::engine
