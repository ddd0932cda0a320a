// Every kind of view on a PDF page looks as it does in the image export: each sample view (text
// with hatching and a shadow, tagged and turned text, lines with arrows, shapes, pictures,
// gradients, barcodes, check boxes, rich text) is exported on a page of its own, drawn by
// pdftoppm at 96 dpi and compared with the raster canvas's drawing of the same page.
//
// Tolerance: the mean grey of every 16 × 16 pixel square may differ by at most 30 levels of 255.
// The two rasterisers differ at edges (antialiasing, pdftoppm's glyph hinting and whole-pixel
// glyph placement), which moves a square's mean by up to about 17 levels on the sample reports;
// a stroke, glyph run, bar or picture that is missing or a few pixels off changes a square it
// covers by 40 levels or more. RS_TEST_PICTURES=/folder keeps both pictures of each view.
#include <gtest/gtest.h>

#include "engine/draw/page_drawer.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/band.h"
#include "engine/view_samples.h"
#include "exports/pdf/pdf_test_support.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

using namespace pdf_test;

constexpr double kMaxBlockDifference = 30;

TEST(PdfDrawingTest, EveryViewLooksAsInTheImageExport) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  TempFolder folder;
  const char* keep = std::getenv("RS_TEST_PICTURES");
  for (const test::ViewSample& sample : test::ViewSamples()) {
    SCOPED_TRACE(sample.name);
    TfrxPreparedPages pages;
    {
      TfrxReportPage page;
      page.PaperWidth = test::kSampleWidth / kUnitsPerMm;
      page.PaperHeight = test::kSampleHeight / kUnitsPerMm;
      page.UpdateSize();
      auto* band = page.Add<TfrxMasterData>();
      band->Width = test::kSampleWidth;
      band->Height = test::kSampleHeight;
      std::unique_ptr<TfrxView> view = sample.make();
      view->Name = sample.name;
      band->AddChild(std::move(view));
      pages.AddPage(page);
    }
    const std::string path = folder.File(sample.name + ".pdf");
    WriteWholeFile(path, ExportToBytes(pages));
    EXPECT_EQ(QpdfProblems(path), "");
    const Image from_pdf = RenderPage(path, 1);
    ASSERT_EQ(from_pdf.width, test::kSampleWidth);
    ASSERT_EQ(from_pdf.height, test::kSampleHeight);
    RasterCanvas raster(FontService::Shared(), test::kSampleWidth, test::kSampleHeight);
    DrawPage(*pages.GetPage(0), raster, 1, 1, 0, 0);
    const Image direct = raster.ToImage();
    if (keep) {
      WriteWholeFile(std::string(keep) + "/pdf_" + sample.name + ".png", EncodePng(from_pdf));
      WriteWholeFile(std::string(keep) + "/raster_" + sample.name + ".png", EncodePng(direct));
    }
    EXPECT_LT(WorstBlockDifference(from_pdf, direct), kMaxBlockDifference);
  }
}

}  // namespace
}  // namespace rs::engine
