/*
 * Checks that the font measurer used for layout returns exactly the width and line height the
 * raster canvas produces when drawing. It also checks that a report measures with installed fonts
 * unless another measurer is set on it.
 */
#include <gtest/gtest.h>

#include "engine/layout/font_measurer.h"
#include "engine/model/report.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {
namespace {

// The measurer and the canvas shape the same way, so measured and drawn widths agree exactly,
// whatever the font, style and script.
TEST(FontMeasurerTest, WidthIsTheDrawnAdvance) {
  FontTextMeasurer measurer(FontService::Shared());
  RasterCanvas canvas(FontService::Shared(), 600, 60);
  struct Case {
    const char* family;
    double size;
    int style;
    const char* text;
  } cases[] = {
      {"Arial", 10, 0, "Quarterly total: 1,234.50"},
      {"Times New Roman", 14, fsBold | fsItalic, "Wave AV To"},
      {"Courier New", 9, 0, "fixed pitch"},
      {"Arial", 12, 0, "台北美食貿易有限公司 Ltd."},
      {"PMingLiU", 10, fsBold, "新細明體"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TfrxFont font;
    font.Name = c.family;
    font.Size = c.size;
    font.Style = c.style;
    Font canvas_font;
    canvas_font.family = c.family;
    // The canvas font is built from the same TfrxFont: its pixel height and the bold and italic
    // bits of Style, so both sides shape with identical settings.
    canvas_font.height = font.HeightPx();
    canvas_font.bold = font.Bold();
    canvas_font.italic = font.Italic();
    canvas.SetFont(canvas_font);
    const double drawn = canvas.DrawText({0, 0}, c.text);
    // Exact double equality, not a tolerance: any difference in shaping between measuring and
    // drawing fails here.
    EXPECT_DOUBLE_EQ(measurer.TextWidth(font, c.text), drawn);
    EXPECT_DOUBLE_EQ(measurer.LineHeight(font), canvas.LineMetrics().Height());
  }
}

TEST(FontMeasurerTest, ReportsMeasureWithTheInstalledFontsByDefault) {
  TfrxReport report;
  TfrxFont font;
  const double narrow = report.Measurer().TextWidth(font, "iiiiiiii");
  const double wide = report.Measurer().TextWidth(font, "WWWWWWWW");
  EXPECT_GT(wide, 2.5 * narrow);  // proportional, unlike the fixed-width stand-in
  // With a fixed-width measurer every character has the same advance, so eight i's and eight W's
  // measure equal.
  report.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
  EXPECT_DOUBLE_EQ(report.Measurer().TextWidth(font, "iiiiiiii"), report.Measurer().TextWidth(font, "WWWWWWWW"));
  // Setting null restores the installed-font measurer, which gives back the earlier proportional
  // width.
  report.SetTextMeasurer(nullptr);
  EXPECT_DOUBLE_EQ(report.Measurer().TextWidth(font, "WWWWWWWW"), wide);
}

}  // namespace
}  // namespace rs::engine
