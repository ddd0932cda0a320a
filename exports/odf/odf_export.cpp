/*
 * Drives the OpenDocument export over the export-filter calls. Start makes a fresh grid and layout
 * list, and each page then adds its objects between StartPage and FinishPage: the grid gets the
 * objects and the page record, the layout list gets the margins, and objects of the first page are
 * also drawn into a thumbnail. Finish prepares the grid and writes the package to Stream or to
 * FileName. WriteTo turns the filter's public settings into content options and package info.
 */
#include "exports/odf/odf_export.h"

#include <cmath>

#include "engine/draw/draw_view.h"
#include "engine/draw/page_drawer.h"
#include "engine/expr/format_settings.h"
#include "engine/model/report.h"
#include "engine/rounding.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/odf/odf_page_layouts.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {
namespace {

constexpr double kThumbnailScale = 0.2;  // one fifth of the page

}  // namespace

TfrxODFExport::TfrxODFExport(OdfKind kind) : kind_(kind) {}

TfrxODFExport::~TfrxODFExport() = default;

TfrxODSExport::TfrxODSExport() : TfrxODFExport(OdfKind::kSpreadsheet) {
  DefaultExt = ".ods";
  FilterDesc = "OpenDocument spreadsheet";
}

TfrxODTExport::TfrxODTExport() : TfrxODFExport(OdfKind::kText) {
  DefaultExt = ".odt";
  FilterDesc = "OpenDocument text";
}

FontService& TfrxODFExport::Fonts() const { return fonts_ ? *fonts_ : FontService::Shared(); }

bool TfrxODFExport::Start() {
  // Without a file name or a stream the export does not start, and every later call then returns
  // at once because matrix_ is null.
  if (FileName.empty() && !Stream) return false;
  const bool file_cache = UseFileCache || (Report && Report->EngineOptions.UseFileCache);
  matrix_ = std::make_unique<TfrxIEMatrix>(file_cache, Report ? Report->EngineOptions.TempDir : std::string());
  TfrxIEMatrix& m = *matrix_;
  m.SetFontService(Fonts());
  m.RotatedAsImage = false;
  // The page background goes into the grid only when empty lines are kept as well.
  m.Background = Background && EmptyLines;
  m.BackgroundImage = false;
  m.Printable = ExportNotPrintable;
  m.RichText = true;
  m.PlainRich = true;
  m.EmptyLines = EmptyLines;
  m.WrapText = false;
  m.EMFPictures = false;  // bitmaps, written as PNG or JPEG
  m.Inaccuracy = Wysiwyg ? 0.5 : 10;
  m.DeleteHTMLTags = false;
  layouts_ = std::make_unique<OdfPageLayouts>();
  thumbnail_.reset();
  first_page_ = true;
  stacked_ = 0;
  largest_page_ = 0;
  return true;
}

void TfrxODFExport::StartPage(const TfrxReportPage& page, int) {
  if (!matrix_) return;
  // The thumbnail canvas is one fifth of the first page, at least one pixel on each side; for
  // example, a 794×1123 page gives 159×225.
  if (first_page_) {
    first_width_ = page.Width;
    first_height_ = page.Height;
    largest_page_ = stacked_;
    const int width = std::max(1, RoundHalfEven(page.Width * kThumbnailScale));
    const int height = std::max(1, RoundHalfEven(page.Height * kThumbnailScale));
    thumbnail_ = std::make_unique<RasterCanvas>(Fonts(), width, height);
  } else if (SingleSheet && (page.Width > first_width_ || page.Height > first_height_)) {
    largest_page_ = stacked_;
  }
}

void TfrxODFExport::ExportObject(const TfrxView& view) {
  if (!matrix_) return;
  // A page background is left out unless ShowsBackground allows it with the Background setting.
  if (IsPageBackground(view) && !ShowsBackground(view, Background)) return;
  matrix_->AddObject(view);
  // first_page_ stays true until the first FinishPage, so only the first page's objects reach the
  // thumbnail.
  if (first_page_ && thumbnail_) {
    try {
      // The view is drawn at one fifth of its size, from the canvas origin.
      Draw(view, *thumbnail_, kThumbnailScale, kThumbnailScale, 0, 0);
    } catch (const std::exception&) {
      // An object that cannot be drawn is missing from the thumbnail only.
    }
  }
}

void TfrxODFExport::FinishPage(const TfrxReportPage& page, int index) {
  if (!matrix_) return;
  first_page_ = false;
  matrix_->AddPage(page.Orientation, page.Width, page.Height, page.LeftMargin, page.TopMargin, page.RightMargin,
                   page.BottomMargin, page.MirrorMargins, index);
  OdfPageLayout layout;
  layout.orientation = page.Orientation;
  layout.width = page.Width;
  layout.height = page.Height;
  // Mirrored margins swap on even pages, as the grid's page record has them.
  const bool mirrored = matrix_->GetPageMirrorMargin(stacked_);
  layout.left_mm = mirrored ? page.RightMargin : page.LeftMargin;
  layout.right_mm = mirrored ? page.LeftMargin : page.RightMargin;
  layout.top_mm = page.TopMargin;
  layout.bottom_mm = page.BottomMargin;
  layouts_->Add(layout);
  ++stacked_;
}

void TfrxODFExport::Finish() {
  // Moving the grid out means a second Finish does nothing, and the grid is freed when Finish
  // returns.
  const std::unique_ptr<TfrxIEMatrix> matrix = std::move(matrix_);
  if (!matrix) return;
  std::ostream* out = nullptr;
  try {
    matrix->MaxCells = MaxCells;
    matrix->Prepare();
    // A report without pages still gets one portrait layout, since tables and styles refer to
    // layout 0.
    if (layouts_->Layouts().empty()) layouts_->Add(OdfPageLayout{TfrxPrinterOrientation::poPortrait, 793.7, 1122.5, 10, 10, 10, 10});
    if (Stream) {
      WriteTo(*Stream, *matrix);
      return;
    }
    out = OpenStream(FileName);
    WriteTo(*out, *matrix);
    std::ostream* done = out;
    // out is cleared before FreeStream, so a throw from FreeStream is not followed by a second
    // free in the handler.
    out = nullptr;
    FreeStream(done);
  } catch (const std::exception& e) {
    if (out) {
      try {
        FreeStream(out);
      } catch (const std::exception&) {
        // the first error is the one worth reporting
      }
    }
    HandleError(e.what());
  }
}

void TfrxODFExport::WriteTo(std::ostream& out, TfrxIEMatrix& matrix) {
  OdfContentOptions o;
  o.kind = kind_;
  o.page_breaks = ExportPageBreaks;
  o.single_sheet = SingleSheet;
  o.single_page = largest_page_;
  o.page_word = PageWord;
  // Numbers are read back with the report's own separators when it has them, otherwise with the
  // current ones.
  o.locale = Report && Report->GetFormatSettings() ? *Report->GetFormatSettings() : CurrentFormatSettings();
  OdfContent content(matrix, *layouts_, o);
  OdfPackageInfo info;
  info.kind = kind_;
  info.creator = Creator;
  info.created = CreationTime;
  info.language = Language;
  info.picture_type = PictureType;
  // The thumbnail is copied into the package as an image only if a first page was started.
  if (thumbnail_) info.thumbnail = thumbnail_->ToImage();
  WriteOdfPackage(out, content, *layouts_, info);
}

}  // namespace rs::engine
