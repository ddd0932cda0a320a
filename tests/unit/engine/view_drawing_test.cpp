#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/draw/draw_view.h"
#include "engine/draw/vector_picture.h"
#include "engine/layout/font_measurer.h"
#include "engine/layout/word_wrap.h"
#include "engine/view_samples.h"
#include "platform/canvas/emf_canvas.h"
#include "platform/canvas/emf_player.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/file_system.h"
#include "platform/fonts/font_service.h"
#include "platform/image/picture_decoder.h"
#include "platform/test_scene.h"

namespace rs::engine {
namespace {

Image DrawAlone(const TfrxView& view, double scale = 1, double offset_x = 0, double offset_y = 0, int width = test::kSampleWidth,
                int height = test::kSampleHeight) {
  RasterCanvas canvas(FontService::Shared(), width, height);
  Draw(view, canvas, scale, scale, offset_x, offset_y);
  return canvas.ToImage();
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive pixel edges
  bool Empty() const { return right < 0; }
};

// The pixels that are not (nearly) white.
Box Ink(const Image& image) {
  Box box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      if (RedOf(p) > 200 && GreenOf(p) > 200 && BlueOf(p) > 200) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

// Rows of text: runs of image rows with ink between blank rows.
int InkBands(const Image& image, int left, int right) {
  int bands = 0;
  bool inside = false;
  for (int y = 0; y < image.height; ++y) {
    bool ink = false;
    for (int x = left; x <= right && !ink; ++x) ink = (image.At(x, y) & 0xFFFFFF) != 0xFFFFFF;
    if (ink && !inside) ++bands;
    inside = ink;
  }
  return bands;
}

// One picture per view kind, compared with the kept golden picture by mean difference, so that
// font versions and antialiasing may differ a little. RS_UPDATE_GOLDEN=1 writes them afresh.
TEST(ViewDrawingTest, EveryViewKindDrawsLikeItsGoldenPicture) {
  const char* root = std::getenv("RS_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "run through ctest";
  const std::string golden = std::string(root) + "/tests/unit/engine/golden/";
  const bool update = std::getenv("RS_UPDATE_GOLDEN") != nullptr;
  for (const test::ViewSample& sample : test::ViewSamples()) {
    SCOPED_TRACE(sample.name);
    const Image drawn = DrawAlone(*sample.make());
    rs::test::KeepForViewing(drawn, "view_" + sample.name);
    const std::string path = golden + sample.name + ".png";
    if (update) {
      ASSERT_TRUE(WriteWholeFile(path, EncodePng(drawn)));
      continue;
    }
    const std::optional<std::string> bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes) << path;
    const std::optional<Image> expected = DecodePicture(*bytes);
    ASSERT_TRUE(expected);
    const rs::test::Difference d = rs::test::Compare(*expected, drawn);
    EXPECT_LT(d.mean, 1.5);
    EXPECT_LT(d.share_large, 0.01);
  }
}

// The metafile of a view, played back at its real bounds, looks like the raster drawing.
TEST(ViewDrawingTest, VectorPicturePlaysBackLikeTheRasterDrawing) {
  for (const test::ViewSample& sample : test::ViewSamples()) {
    SCOPED_TRACE(sample.name);
    const std::unique_ptr<TfrxView> view = sample.make();
    const VectorPicture picture = DrawVectorPicture(*view, FontService::Shared());
    EXPECT_LE(picture.bounds.left, view->Left);
    EXPECT_GE(picture.bounds.right, view->Left + view->Width);
    RasterCanvas played(FontService::Shared(), test::kSampleWidth, test::kSampleHeight);
    EmfPlayer(picture.metafile).Play(played, picture.bounds);
    const Image direct = DrawAlone(*view);
    rs::test::KeepForViewing(played.ToImage(), "view_" + sample.name + "_emf");
    const rs::test::Difference d = rs::test::Compare(direct, played.ToImage());
    EXPECT_LT(d.mean, 2.0);
    EXPECT_LT(d.share_large, 0.02);
  }
}

TEST(ViewDrawingTest, ScaleAndOffsetMoveAndGrowTheDrawing) {
  auto shape = test::Placed<TfrxShapeView>(50, 30);
  shape->Color = 0x000000;
  shape->Frame.Color = kColorNone;
  const Box at1 = Ink(DrawAlone(*shape));
  const Box at2 = Ink(DrawAlone(*shape, 2, 5, 100, 300, 300));
  EXPECT_EQ(at1.left, 10);
  EXPECT_EQ(at1.right, 59);
  EXPECT_EQ(at2.left, 25);  // 10 × 2 + 5
  EXPECT_EQ(at2.top, 120);  // 10 × 2 + 100
  EXPECT_EQ(at2.right, 124);
  EXPECT_EQ(at2.bottom, 179);
}

// A memo draws the lines the band engine measured it for, and its text stays in its box.
TEST(ViewDrawingTest, MemoDrawsTheLinesItWasMeasuredFor) {
  FontTextMeasurer measurer(FontService::Shared());
  struct Case {
    const char* text;
    double width;
    TfrxHAlign align;
    double char_spacing = 0;
    bool html = false;
  } cases[] = {
      {"one two three four five six seven eight nine ten eleven", 120, TfrxHAlign::haLeft},
      {"one two three four five six seven eight nine ten eleven", 120, TfrxHAlign::haRight},
      {"short", 120, TfrxHAlign::haCenter},
      // The blanks after the last word take no room at the right edge.
      {"right aligned   ", 120, TfrxHAlign::haRight},
      // Allowed tags that the text does not use; an entity that it does.
      {"no tags in this text", 120, TfrxHAlign::haRight, 0, true},
      {"fish &amp; chips &amp; peas and more", 90, TfrxHAlign::haRight, 0, true},
      {"first paragraph\nsecond paragraph that wraps around", 110, TfrxHAlign::haBlock},
      {"繁體中文的句子會在任何字元之間換行", 90, TfrxHAlign::haLeft},
      // Spacing widens every character, so the same text needs more lines.
      {"one two three four five six", 120, TfrxHAlign::haLeft, 4},
      // Tags take no room; the text they mark does.
      {"<b>one</b> <i>two</i> <font color=\"red\">three four</font> five six seven", 120, TfrxHAlign::haRight, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto memo = test::Placed<TfrxMemoView>(c.width, 110);
    memo->Text = c.text;
    memo->HAlign = c.align;
    memo->CharSpacing = c.char_spacing;
    memo->AllowHTMLTags = c.html;
    const size_t lines = WrapMemo(*memo, measurer).size();
    const Image image = DrawAlone(*memo);
    EXPECT_EQ(InkBands(image, 10, 10 + static_cast<int>(c.width)), static_cast<int>(lines));
    const Box ink = Ink(image);
    EXPECT_GE(ink.left, 10 + 2 - 1);  // GapX
    EXPECT_LE(ink.right, 10 + static_cast<int>(c.width) - 2 + 1);
    if (c.align == TfrxHAlign::haRight) {
      EXPECT_GE(ink.right, 10 + static_cast<int>(c.width) - 2 - 3);
    }
  }
}

TEST(ViewDrawingTest, ClippedMemoKeepsItsTextInside) {
  auto memo = test::Placed<TfrxMemoView>(60, 16);
  memo->Text = "a text far wider than its memo, and on several lines\nsecond\nthird";
  memo->WordWrap = false;
  EXPECT_LE(Ink(DrawAlone(*memo)).right, 70);
  EXPECT_LE(Ink(DrawAlone(*memo)).bottom, 26);
  memo->Clipped = false;
  EXPECT_GT(Ink(DrawAlone(*memo)).right, 100);
}

TEST(ViewDrawingTest, RotatedMemoRunsItsTextUpwards) {
  auto memo = test::Placed<TfrxMemoView>(30, 100);
  memo->Text = "Upwards text";
  memo->Rotation = 90;
  const Box ink = Ink(DrawAlone(*memo));
  ASSERT_FALSE(ink.Empty());
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
  memo->Rotation = 0;
  memo->Width = 100;
  memo->Height = 30;
  const Box flat = Ink(DrawAlone(*memo));
  EXPECT_LT(flat.bottom - flat.top, 20);
}

// A picture view holding an enhanced metafile plays it, placed like a bitmap of the frame's size.
TEST(ViewDrawingTest, MetafilePictureIsPlayed) {
  EmfCanvas recorder(FontService::Shared(), 40, 20);
  recorder.SetPen({kBlack, 0, PenStyle::kNull});
  recorder.SetBrush({{255, 0, 0}, BrushStyle::kSolid});
  recorder.DrawRectangle({0, 0, 40, 20});
  auto picture = test::Placed<TfrxPictureView>(80, 80);
  picture->Picture = recorder.Finish();
  EXPECT_EQ(picture->PictureFormat(), "emf");
  // Stretched with its aspect ratio kept: 80 × 40 at the top of the view.
  Box ink = Ink(DrawAlone(*picture));
  EXPECT_NEAR(ink.left, 10, 1);
  EXPECT_NEAR(ink.right, 89, 1);
  EXPECT_NEAR(ink.bottom, 49, 1);
  EXPECT_EQ(DrawAlone(*picture).At(50, 30) & 0xFFFFFF, 0xFF0000u);
  // At its own size, clipped to the view.
  picture->Stretched = false;
  ink = Ink(DrawAlone(*picture));
  EXPECT_NEAR(ink.right, 49, 1);
  EXPECT_NEAR(ink.bottom, 29, 1);
  // A metafile cut short draws what it holds before the cut, and nothing breaks.
  picture->Picture.resize(picture->Picture.size() - 24);
  EXPECT_NO_THROW(DrawAlone(*picture));
}

TEST(ViewDrawingTest, RealBoundsCoverFramesShadowsAndArrows) {
  auto memo = test::Placed<TfrxMemoView>(100, 20);
  test::AllSides(memo->Frame, 4);
  memo->Frame.DropShadow = true;
  memo->Frame.ShadowWidth = 5;
  const RectF m = GetRealBounds(*memo);
  EXPECT_DOUBLE_EQ(m.left, 8);
  EXPECT_DOUBLE_EQ(m.top, 8);
  EXPECT_DOUBLE_EQ(m.right, 115);
  EXPECT_DOUBLE_EQ(m.bottom, 35);

  auto line = test::Placed<TfrxLineView>(100, 0);
  line->ArrowEnd = true;
  line->ArrowWidth = 5;
  line->Frame.Width = 1;
  const RectF l = GetRealBounds(*line);
  EXPECT_DOUBLE_EQ(l.top, 4);
  EXPECT_DOUBLE_EQ(l.bottom, 16);
}

}  // namespace
}  // namespace rs::engine
