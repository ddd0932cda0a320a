/*
 * The calls run in order: Start, then StartPage, ExportObject for each view and FinishPage for
 * each page, then Finish. With separate files, each page gets a fresh raster canvas that
 * FinishPage saves. Otherwise one canvas sized for all exported pages is made on the first page,
 * each page draws lower by FYOffset, and Finish saves it. ExportObject tracks the pixel box the
 * views cover. SavePicture crops, names and writes the picture through the subclass's SaveImage.
 */
#include "exports/image/custom_image_export.h"

#include <algorithm>
#include <cmath>

#include "engine/draw/draw_view.h"
#include "engine/draw/page_drawer.h"
#include "engine/export/page_range.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/rounding.h"
#include "platform/file_names.h"
#include "platform/fonts/font_service.h"
#include "platform/image/dib.h"

namespace rs::engine {
namespace {

// Halves round to even, as everywhere pixels are counted from report units.
int RoundPixels(double v) { return RoundHalfEven(v); }

}  // namespace

TfrxCustomImageExport::TfrxCustomImageExport() = default;
TfrxCustomImageExport::~TfrxCustomImageExport() = default;

FontService& TfrxCustomImageExport::Fonts() const { return fonts_ ? *fonts_ : FontService::Shared(); }

bool TfrxCustomImageExport::Start() {
  FCurrentPage = 0;
  FYOffset = 0;
  // FCurrentRes stays 96, so at Resolution 192 FDiv is 2 and a view 100 units wide draws 200
  // pixels wide.
  FDiv = static_cast<double>(Resolution) / FCurrentRes;
  if (!SeparateFiles) {
    FBitmap.reset();  // sized on the first page, when all page sizes are known
    FMaxX = FMaxY = 0;
    FFirstPage = true;
  }
  // False tells the caller there is nowhere to write.
  return !FileName.empty() || Stream != nullptr;
}

void TfrxCustomImageExport::NewBitmap(int width, int height) {
  FBitmap = std::make_unique<RasterCanvas>(Fonts(), std::max(1, width), std::max(1, height), kWhite);
  FMaxX = FMaxY = 0;
  // Min starts at the far edge and max at 0, so the box is empty (min above max) until a view
  // widens it.
  FMinX = FBitmap->Width();
  FMinY = FBitmap->Height();
}

void TfrxCustomImageExport::StartPage(const TfrxReportPage& page, int) {
  ++FCurrentPage;
  if (SeparateFiles) {
    NewBitmap(RoundPixels(page.Width * FDiv), RoundPixels(page.Height * FDiv));
    return;
  }
  // In one-picture mode only the first page sizes the canvas; later pages draw into it.
  if (!FFirstPage) return;
  double width = page.Width, height = 0;
  if (Pages()) {
    // The pages exported, not all of the report's: two pages of a long report make a picture
    // two pages tall.
    for (size_t i : ParsePageRange(PageNumbers, Pages()->Count())) {
      const auto each = Pages()->GetPage(i);
      width = std::max(width, each->Width);
      height += each->Height;
    }
  } else {
    height = page.Height;
  }
  // Each side is capped at kMaxTallPicture before rounding. For example, 40 pages of 1000 pixels
  // would need 40000 and are held at 30000, so the lower pages fall outside.
  NewBitmap(RoundPixels(std::min(width * FDiv, double{kMaxTallPicture})),
            RoundPixels(std::min(height * FDiv, double{kMaxTallPicture})));
  FFirstPage = false;
}

void TfrxCustomImageExport::ExportObject(const TfrxView& view) {
  if (!FBitmap || !IsExported(view, ExportNotPrintable)) return;
  // Page backgrounds are drawn but do not widen the crop box, so cropping keeps to the views
  // themselves.
  if (!IsPageBackground(view)) {
    const double left = view.AbsLeft(), top = view.AbsTop();
    FMinX = std::min(FMinX, RoundPixels(left * FDiv));
    FMinY = std::min(FMinY, RoundPixels(top * FDiv) + FYOffset);
    // The +1 makes right and bottom exclusive ends. A view at pixels 10 to 20 gives FMaxX 21, so
    // the crop keeps 11 columns, 10 through 20.
    FMaxX = std::max(FMaxX, RoundPixels((left + view.Width) * FDiv) + 1);
    FMaxY = std::max(FMaxY, RoundPixels((top + view.Height) * FDiv) + FYOffset + 1);
  }
  // Views are scaled by FDiv both ways and shifted down by the height of the earlier pages.
  Draw(view, *FBitmap, FDiv, FDiv, 0, FYOffset);
}

void TfrxCustomImageExport::FinishPage(const TfrxReportPage& page, int) {
  FPaperWidth = page.PaperWidth;
  FPaperHeight = page.PaperHeight;
  if (SeparateFiles) SavePicture();
  else {
    // Held within a billion pixels, so absurd page heights cannot overflow the sums below; the
    // tall picture is far smaller, so nothing that is drawn moves.
    constexpr long long kLimit = 1000000000;
    FYOffset = static_cast<int>(std::clamp(FYOffset + static_cast<long long>(RoundPixels(page.Height * FDiv)),
                                           -kLimit, kLimit));
  }
}

void TfrxCustomImageExport::Finish() {
  if (!SeparateFiles) SavePicture();
}

Image TfrxCustomImageExport::TakePicture() {
  Image picture = FBitmap->ToImage();
  FBitmap.reset();
  // An area no view widened (min above max) keeps the whole picture.
  const int left = std::clamp(FMinX, 0, picture.width), top = std::clamp(FMinY, 0, picture.height);
  const int right = std::clamp(FMaxX, 0, picture.width), bottom = std::clamp(FMaxY, 0, picture.height);
  // With CropImages off, or a box still empty, the full picture is returned.
  if (!CropImages || right <= left || bottom <= top) return picture;
  Image cropped(right - left, bottom - top);
  // Rows are copied one by one from the box's top-left corner. The size_t index avoids int
  // overflow on large pictures.
  for (int y = 0; y < cropped.height; ++y)
    std::copy_n(&picture.pixels[static_cast<size_t>(y + top) * picture.width + left], cropped.width,
                &cropped.pixels[static_cast<size_t>(y) * cropped.width]);
  return cropped;
}

void TfrxCustomImageExport::SavePicture() {
  if (!FBitmap) return;
  FFileSuffix.clear();
  // Only separate files get the page suffix: report.jpg gives report.2.jpg for page 2.
  if (SeparateFiles) FFileSuffix.append(".").append(std::to_string(FCurrentPage));
  try {
    const Image picture = TakePicture();
    // A caller's stream receives every picture in turn; otherwise each picture opens its own file.
    if (Stream) {
      SaveImage(picture, *Stream);
      return;
    }
    std::ostream* out = OpenStream(ChangeFileExt(FileName, FFileSuffix + DefaultExt));
    try {
      SaveImage(picture, *out);
    } catch (...) {
      FreeStream(out);
      throw;
    }
    FreeStream(out);
  } catch (const std::exception& e) {
    FBitmap.reset();
    HandleError(e.what());
  }
}

Image TfrxCustomImageExport::BlackAndWhite(const Image& picture) {
  const Dib dib = MonochromeDib(picture);
  Image out(picture.width, picture.height);
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(dib.bits.data() + dib.RowOffset(y));
    for (int x = 0; x < out.width; ++x) {
      // Bits are read most significant first, and a set bit is white. For example, x = 10 reads
      // bit 5 of byte 1.
      const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
      out.At(x, y) = white ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  return out;
}

}  // namespace rs::engine
