/*
 * Draws text, bitmaps and a hatched rectangle on RasterCanvas with the shared font service, and
 * compares the images with the test_scene.h helpers. TextPicture draws text pieces at given x
 * positions on a 300 by 60 canvas with a 24-unit font, so separate draws can be compared pixel for
 * pixel.
 */
#include "platform/canvas/raster_canvas.h"

#include <gtest/gtest.h>

#include "platform/fonts/font_service.h"
#include "test_scene.h"

namespace rs {
namespace {

Image TextPicture(const std::string& family, const std::vector<std::pair<double, std::string>>& pieces) {
  RasterCanvas canvas(FontService::Shared(), 300, 60);
  Font font;
  font.family = family;
  font.height = 24;
  canvas.SetFont(font);
  for (const auto& [x, text] : pieces) canvas.DrawText({x, 10}, text);
  return canvas.ToImage();
}

TEST(RasterCanvasTest, MeasuredWidthIsWhereDrawingContinues) {
  // Text drawn in two parts, the second at the measured width of the first, gives the same
  // picture as the whole text drawn at once.
  for (const char* family : {"Arial", "Times New Roman", "PMingLiU"}) {
    SCOPED_TRACE(family);
    // A 1 by 1 canvas is enough because it only measures, with the same font settings TextPicture
    // uses.
    RasterCanvas probe(FontService::Shared(), 1, 1);
    Font font;
    font.family = family;
    font.height = 24;
    probe.SetFont(font);
    double first = probe.MeasureText("Width of 中文 ");
    Image whole = TextPicture(family, {{5, "Width of 中文 measured"}});
    Image parts = TextPicture(family, {{5, "Width of 中文 "}, {5 + first, "measured"}});
    test::Difference d = test::Compare(whole, parts);
    // Tolerance: mean channel difference under 0.05, and no pixel off by more than 96 in any
    // channel.
    EXPECT_LT(d.mean, 0.05);
    EXPECT_EQ(d.share_large, 0);
  }
}

TEST(RasterCanvasTest, ChineseInArialIsDrawnWithTheCjkFont) {
  Image fallback = TextPicture("Arial", {{5, "總計"}});
  Image cjk = TextPicture("WenQuanYi Micro Hei", {{5, "總計"}});
  // Identical pictures show that Arial fell back to the CJK face for these characters. The ink
  // count below then rules out both pictures being blank.
  EXPECT_EQ(test::Compare(fallback, cjk).mean, 0);
  std::size_t ink = 0;
  for (std::uint32_t p : fallback.pixels) ink += (p & 0xFF) < 128;
  EXPECT_GT(ink, 100u);
}

TEST(RasterCanvasTest, SizesBeyondTheRasteriserAreErrorsOrSampledDown) {
  // A surface this wide is refused, but a bitmap of the same width given to DrawBitmap is scaled
  // into the 40 by 10 target.
  EXPECT_THROW(RasterCanvas(FontService::Shared(), 40000, 10), std::runtime_error);
  // A picture wider than a surface may be is still drawn, scaled into its place.
  RasterCanvas canvas(FontService::Shared(), 40, 10);
  Image picture(40000, 2, 0xFFFF0000u);
  canvas.DrawBitmap({0, 0, 40, 10}, picture);
  EXPECT_EQ(canvas.ToImage().At(20, 5), Argb(255, 255, 0, 0));
}

TEST(RasterCanvasTest, HatchBrushLeavesTheBackgroundAndClipHolds) {
  RasterCanvas canvas(FontService::Shared(), 40, 40, {0, 255, 0});
  // With a null pen no outline is drawn, so only the brush marks the pixels counted below.
  canvas.SetPen({kBlack, 0, PenStyle::kNull});
  canvas.SetBrush({kBlack, BrushStyle::kHorizontal});
  canvas.Save();
  canvas.IntersectClipRect({0, 0, 20, 40});
  canvas.DrawRectangle({0, 0, 40, 40});
  canvas.Restore();
  Image image = canvas.ToImage();
  // At x=10, inside the 20-wide clip, the hatch covers 5 of the 40 rows. The other 35 keep the
  // green background, since the hatch does not fill between its lines.
  int black = 0, green = 0;
  for (int y = 0; y < 40; ++y) {
    black += image.At(10, y) == Argb(255, 0, 0, 0);
    green += image.At(10, y) == Argb(255, 0, 255, 0);
    EXPECT_EQ(image.At(30, y), Argb(255, 0, 255, 0)) << "outside the clip";
  }
  EXPECT_EQ(black, 5);  // one line every 8 pixels
  EXPECT_EQ(green, 35);
}

}  // namespace
}  // namespace rs
