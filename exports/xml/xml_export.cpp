/*
 * Every page goes into one grid created by Start; FinishPage adds the page to it and records its
 * name, paper and margins in pages_, one entry per page. Finish moves the grid out, prepares it
 * and passes it with pages_ to WriteXmlWorkbook, so a second Finish without a new Start does
 * nothing. Start also clears pages_, so each export starts with an empty page list.
 */
#include "exports/xml/xml_export.h"

#include "engine/draw/page_drawer.h"
#include "engine/expr/format_settings.h"
#include "engine/model/report.h"
#include "exports/matrix/ie_matrix.h"
#include "platform/file_names.h"

namespace rs::engine {
namespace {

// Rows taller than this are cut into several: a spreadsheet row has a height limit.
constexpr double kMaxCellHeight = 562.784;

}  // namespace

TfrxXMLExport::TfrxXMLExport() {
  DefaultExt = ".xls";
  FilterDesc = "Excel XML spreadsheet";
}

TfrxXMLExport::~TfrxXMLExport() = default;

void TfrxXMLExport::SetRowsCount(int rows) {
  // A negative count is stored as 0, and Split is overwritten either way, replacing any value set
  // before.
  rows_count_ = rows > 0 ? rows : 0;
  Split = rows > 0 ? TfrxSplitToSheet::ssRowsCount : TfrxSplitToSheet::ssNotSplit;
}

bool TfrxXMLExport::Start() {
  if (FileName.empty() && !Stream) return false;
  const bool file_cache = UseFileCache || (Report && Report->EngineOptions.UseFileCache);
  matrix_ = std::make_unique<TfrxIEMatrix>(file_cache, Report ? Report->EngineOptions.TempDir : std::string());
  TfrxIEMatrix& m = *matrix_;
  m.MaxCellHeight = kMaxCellHeight;
  // The background is kept only when empty rows are, matching the header's rule for Background.
  m.Background = Background && EmptyLines;
  m.BackgroundImage = false;
  m.Printable = ExportNotPrintable;
  m.RichText = true;
  m.PlainRich = true;
  m.EmptyLines = EmptyLines;
  // Edges closer than 0.5 merge with Wysiwyg, closer than 10 without it.
  m.Inaccuracy = Wysiwyg ? 0.5 : 10;
  m.DeleteHTMLTags = true;
  // The workbook has no pictures: drawing them would be wasted time. Their cells keep their
  // look (fill, borders) as empty text cells.
  m.Images = false;
  pages_.clear();
  return true;
}

void TfrxXMLExport::StartPage(const TfrxReportPage&, int) {}

void TfrxXMLExport::ExportObject(const TfrxView& view) {
  // A page background object enters the grid only when ShowsBackground allows it for the
  // Background setting.
  if (!matrix_ || (IsPageBackground(view) && !ShowsBackground(view, Background))) return;
  matrix_->AddObject(view);
}

void TfrxXMLExport::FinishPage(const TfrxReportPage& page, int index) {
  if (!matrix_) return;
  matrix_->AddPage(page.Orientation, page.Width, page.Height, page.LeftMargin, page.TopMargin, page.RightMargin,
                   page.BottomMargin, page.MirrorMargins, index);
  XmlSheetPage p;
  p.name = page.Name;
  p.print_on_previous = page.PrintOnPreviousPage;
  p.orientation = page.Orientation;
  p.paper_width_mm = page.PaperWidth;
  p.paper_height_mm = page.PaperHeight;
  p.left_mm = page.LeftMargin;
  p.top_mm = page.TopMargin;
  p.right_mm = page.RightMargin;
  p.bottom_mm = page.BottomMargin;
  pages_.push_back(p);
}

void TfrxXMLExport::Finish() {
  // Moving the grid out frees it on every exit from Finish, returned or thrown.
  const std::unique_ptr<TfrxIEMatrix> matrix = std::move(matrix_);
  if (!matrix) return;
  std::ostream* out = nullptr;
  try {
    // MaxCells is set before Prepare so the grid budget applies when the grid is built.
    matrix->MaxCells = MaxCells;
    matrix->Prepare();
    if (Stream) {
      WriteTo(*Stream, *matrix);
      return;
    }
    out = OpenStream(FileName);
    WriteTo(*out, *matrix);
    std::ostream* done = out;
    // out is cleared before FreeStream so that, if freeing throws, the catch does not free the
    // same stream again.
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

void TfrxXMLExport::WriteTo(std::ostream& out, TfrxIEMatrix& matrix) {
  XmlWorkbookOptions o;
  if (Report) {
    o.title = Report->ReportOptions.Name;
    // Without a report name the title is the report file's name without its extension.
    if (o.title.empty()) o.title = FileStem(Report->FileName);
    o.author = Report->ReportOptions.Author;
  }
  o.creator = Creator;
  o.styles = ExportStyles;
  // Without its empty rows the sheet is a compact list, which gets no row breaks.
  o.page_breaks = ExportPageBreaks && EmptyLines;
  o.split = Split;
  o.rows_count = rows_count_;
  // The report's own format settings win; without them the current ones are used.
  o.locale = Report && Report->GetFormatSettings() ? *Report->GetFormatSettings() : CurrentFormatSettings();
  WriteXmlWorkbook(matrix, pages_, o, out);
}

}  // namespace rs::engine
