/*
 * Drives the BIFF8 export: objects of each page go into a TfrxIEMatrix grid between StartPage and
 * FinishPage, TfrxBiffConverter turns a prepared grid into TBiffSheet objects, and these are added
 * to the one TBiffWorkbook that Finish flushes into a compound document beside the two property
 * streams. Start must run first: it creates the workbook, measures the default font and, with
 * parallel pages, a TDpDraftPool whose workers run ExportPage on grids moved out of matrix_. With
 * one sheet per page each grid is converted and dropped in FinishPage. With SingleSheet or a chunk
 * size one grid keeps growing until Finish passes it to FinishStacked, after the pool's sheets are
 * added.
 */
#include "exports/xls/xls_export.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "engine/draw/page_drawer.h"
#include "engine/layout/font_measurer.h"
#include "engine/model/report.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/xls/biff_record_writer.h"
#include "exports/xls/biff_sheet.h"
#include "exports/xls/biff_workbook.h"
#include "exports/xls/draft_pool.h"
#include "platform/bytes/compound_file_writer.h"
#include "platform/bytes/property_set_writer.h"
#include "platform/fonts/utf8.h"

namespace rs::xls {
namespace {

// Row limit handed to GetSheets for page grids, and the cap on a chunk's row count.
constexpr int kBiffMaxRow = 65534;
// Upper bound accepted by SetParallelPages.
constexpr int kMaxParallelPages = 64;
// Compared with UTF-16 code units, not UTF-8 bytes.
constexpr int kMaxPasswordChars = 255;
constexpr double kMaxCellWidth = 2000;
// CreateMatrix divides this by the row height scale, so scaled rows stay within it: with a scale
// of 2 grid cells are cut at 273.
constexpr double kMaxCellHeight = 546;  // 8192 twips / 15, the tallest row a sheet holds

// A page waiting for a worker: its grid and, once converted, its sheets.
struct TfrxDraftSheet : TDpDraft {
  // Copied from BaseOptions in FinishPage; Matrix is the grid moved out of matrix_, and Sheets is
  // filled by ExportPage on a worker.
  TfrxBiffPageOptions Options;
  std::unique_ptr<engine::TfrxIEMatrix> Matrix;
  std::vector<std::unique_ptr<TBiffSheet>> Sheets;
};

TfrxPageInfo PageInfoOf(const engine::TfrxReportPage& page) {
  TfrxPageInfo info;
  info.PaperWidth = page.PaperWidth;
  info.PaperHeight = page.PaperHeight;
  info.LeftMargin = page.LeftMargin;
  info.RightMargin = page.RightMargin;
  info.TopMargin = page.TopMargin;
  info.BottomMargin = page.BottomMargin;
  info.Orientation = page.Orientation;
  info.PaperSize = PaperCodeFor(page.PaperWidth, page.PaperHeight);
  return info;
}

}  // namespace

TfrxBIFFExport::TfrxBIFFExport() {
  DefaultExt = ".xls";
  FilterDesc = "Excel file (*.xls)|*.xls";
}

TfrxBIFFExport::~TfrxBIFFExport() = default;

// 0 switches chunking off, since every chunk check is chunk_size_ > 0.
void TfrxBIFFExport::SetChunkSize(int rows) {
  if (rows < 0) throw std::invalid_argument("Chunk size must be a non negative integer value.");
  chunk_size_ = rows;
}

// 0 keeps conversion on the calling thread; only 0 to kMaxParallelPages is stored.
void TfrxBIFFExport::SetParallelPages(int threads) {
  if (threads < 0 || threads > kMaxParallelPages)
    throw std::invalid_argument("Invalid value of ParallelPages property: " + std::to_string(threads));
  parallel_pages_ = threads;
}

void TfrxBIFFExport::SetRowHeightScale(double scale) {
  // Written as !(scale > 0) so that NaN is rejected as well as 0 and negatives.
  if (!(scale > 0)) throw std::invalid_argument("RowHeightScale must be positive");
  row_height_scale_ = scale;
}

void TfrxBIFFExport::SetPassword(const std::string& password) {
  // A character outside the Basic Multilingual Plane is two UTF-16 units and counts twice toward
  // the limit.
  const size_t chars = Utf8ToUtf16(password).size();
  if (chars > kMaxPasswordChars)
    throw std::invalid_argument("Attempting to set a password of " + std::to_string(chars) +
                                " characters. The maximum allowed length of a password is " +
                                std::to_string(kMaxPasswordChars) + " characters.");
  password_ = password;
}

bool TfrxBIFFExport::Start() {
  // Chunking always stacks pages, so it cannot be combined with SingleSheet; without a file name
  // or stream nothing is set up and false is returned.
  if (chunk_size_ > 0 && SingleSheet) throw std::invalid_argument("SingleSheet must be False when exporting to chunks");
  if (FileName.empty() && !Stream) return false;
  SuppressPageHeadersFooters = SingleSheet || chunk_size_ > 0;
  locale_ = engine::CurrentFormatSettings();
  wb_ = std::make_unique<TBiffWorkbook>();
  // The workbook's first font (12-point Arial) sets the unit of column widths and indents.
  static const std::shared_ptr<const engine::TextMeasurer> shared = engine::DefaultTextMeasurer();
  // The static default measurer is created once per process; a measurer given by SetTextMeasurer
  // takes precedence.
  const engine::TextMeasurer& measurer = measurer_ ? *measurer_ : *shared;
  engine::TfrxFont first;
  first.Name = "Arial";
  first.Size = 12;
  // zcw_ is the width of the digit "0" and tsw_ that of three spaces; both reach the converter as
  // ZCW and TSW.
  zcw_ = measurer.TextWidth(first, "0");
  tsw_ = measurer.TextWidth(first, "   ");
  // The pool exists only when UseParallelPages holds, that is at least one thread and no
  // SingleSheet.
  if (UseParallelPages()) pool_ = std::make_unique<TDpDraftPool>(parallel_pages_, &TfrxBIFFExport::ExportPage);
  return true;
}

void TfrxBIFFExport::CreateMatrix() {
  // The file cache is used when the filter or the report's engine options ask for it.
  const bool file_cache = UseFileCache || (Report && Report->EngineOptions.UseFileCache);
  matrix_ = std::make_unique<engine::TfrxIEMatrix>(file_cache, Report ? Report->EngineOptions.TempDir : std::string());
  if (fonts_) matrix_->SetFontService(*fonts_);
  if (measurer_) matrix_->SetTextMeasurer(*measurer_);
  matrix_->Report = Pages();
  matrix_->Background = matrix_->BackgroundImage = false;
  matrix_->RichText = matrix_->PlainRich = matrix_->DeleteHTMLTags = false;
  matrix_->WrapText = matrix_->BrushAsBitmap = false;
  matrix_->Images = matrix_->EMFPictures = true;
  matrix_->Printable = ExportNotPrintable;
  matrix_->Inaccuracy = Inaccuracy;
  matrix_->EmptyLines = !DeleteEmptyRows;
  matrix_->MaxCellWidth = kMaxCellWidth;
  matrix_->MaxCellHeight = kMaxCellHeight / row_height_scale_;
}

void TfrxBIFFExport::StartPage(const engine::TfrxReportPage&, int) {
  // The grid is created only when none exists, so in stacked modes every page lands in the same
  // grid.
  if (!matrix_) CreateMatrix();
}

void TfrxBIFFExport::ExportObject(const engine::TfrxView& view) {
  // Objects arriving without a grid are dropped, and page backgrounds never enter the grid.
  if (!matrix_ || engine::IsPageBackground(view)) return;
  matrix_->AddObject(view);
}

TfrxBiffPageOptions TfrxBIFFExport::BaseOptions() const {
  TfrxBiffPageOptions o;
  o.Matrix = matrix_.get();
  o.WorkBook = wb_.get();
  // last_page_ is the last finished page's paper info, so FinishPage sets it before calling this.
  o.Page = last_page_;
  o.Pictures = Pictures;
  o.PageBreaks = SingleSheet;
  o.TSW = tsw_;
  o.ZCW = zcw_;
  o.FitPages = FitPages;
  o.GridLines = GridLines;
  o.RHScale = row_height_scale_;
  o.Formulas = ExportFormulas;
  o.Locale = locale_;
  o.Fonts = fonts_;
  return o;
}

void TfrxBIFFExport::AddSheets(std::vector<std::unique_ptr<TBiffSheet>> sheets) {
  for (auto& sheet : sheets) wb_->AddSheet(std::move(sheet));
}

// Runs on a pool worker: prepares the draft's own grid, converts it with the options captured in
// FinishPage, then frees the grid while keeping only the sheets.
void TfrxBIFFExport::ExportPage(TDpDraft& draft) {
  auto& d = static_cast<TfrxDraftSheet&>(draft);
  d.Matrix->Prepare();
  d.Options.Matrix = d.Matrix.get();
  d.Sheets = TfrxBiffConverter(d.Options).GetSheets(kBiffMaxRow);
  d.Matrix.reset();
}

void TfrxBIFFExport::FinishPage(const engine::TfrxReportPage& page, int index) {
  if (!matrix_) return;
  last_page_ = PageInfoOf(page);
  if (!UseParallelPages())
    matrix_->AddPage(page.Orientation, page.Width, page.Height, page.LeftMargin * engine::kUnitsPerMm,
                     page.TopMargin * engine::kUnitsPerMm, page.RightMargin * engine::kUnitsPerMm,
                     page.BottomMargin * engine::kUnitsPerMm, page.MirrorMargins, index);
  // Stacked modes stop here, leaving matrix_ in place for the next page and for FinishStacked.
  if (SingleSheet || chunk_size_ > 0) return;  // the one grid keeps collecting the pages
  TfrxBiffPageOptions options = BaseOptions();
  options.PageId = index;
  if (UseParallelPages()) {
    auto draft = std::make_unique<TfrxDraftSheet>();
    draft->Options = options;
    // The grid moves into the draft, so the next StartPage creates a fresh matrix_ while this one
    // is converted.
    draft->Matrix = std::move(matrix_);
    pool_->AddDraft(std::move(draft));
  } else {
    matrix_->Prepare();
    AddSheets(TfrxBiffConverter(options).GetSheets(kBiffMaxRow));
  }
  matrix_.reset();
}

void TfrxBIFFExport::FinishStacked() {
  matrix_->Prepare();
  TfrxBiffPageOptions options = BaseOptions();
  if (SingleSheet) {
    AddSheets(TfrxBiffConverter(options).GetSheets(kBiffMaxRow));
    return;
  }
  // Worked case: a grid height of 2501 with a chunk of 1000 gives y = 0, 1000 and 2000, so three
  // sheets numbered 0, 1 and 2.
  const int chunk = std::min(chunk_size_, kBiffMaxRow);
  // Ids of metafile objects holding a picture are collected once over the whole grid and given to
  // every chunk's converter.
  if (Pictures) {
    std::vector<int> images;
    for (int id = 0; id < matrix_->GetObjectsCount(); ++id) {
      engine::TfrxIEMObject* obj = matrix_->GetObjectById(id);
      if (obj && obj->IsMetaFile && obj->HasPicture()) images.push_back(id);
    }
    options.Images = std::move(images);
  }
  for (int y = 0, id = 0; y < matrix_->Height() - 1; y += chunk, ++id) {
    TfrxBiffPageOptions chunk_options = options;
    chunk_options.Source.Y = y;
    chunk_options.Size.Y = chunk;
    chunk_options.PageId = id;
    // The row limit here is the whole grid height, because each chunk is already bounded by
    // Size.Y.
    AddSheets(TfrxBiffConverter(chunk_options).GetSheets(matrix_->Height()));
  }
}

void TfrxBIFFExport::Finish() {
  // Without a workbook, because Start did not run or returned false, nothing is written.
  if (!wb_) return;
  if (pool_) {
    // Wait returns the drafts once the workers are done; a single failed draft raises before any
    // of its sheets reach the workbook.
    std::vector<std::unique_ptr<TDpDraft>> drafts = pool_->Wait();
    pool_.reset();
    for (const auto& d : drafts)
      if (!d->error.empty()) throw std::runtime_error("a page could not be converted: " + d->error);
    for (auto& d : drafts) AddSheets(std::move(static_cast<TfrxDraftSheet&>(*d).Sheets));
  }
  // Stacked modes convert their one grid only now, after every page has been collected.
  if (matrix_ && (SingleSheet || chunk_size_ > 0)) FinishStacked();
  matrix_.reset();
  // A workbook always has a sheet, also for a report without pages.
  if (wb_->SheetsCount() == 0) wb_->AddSheet(std::make_unique<TBiffSheet>(*wb_)).Name = "Page 0";
  WriteDocument();
  wb_.reset();
}

std::uint64_t TfrxBIFFExport::FileTime() const {
  // Precedence: CreationTime, then a non-empty SOURCE_DATE_EPOCH read by strtoll (text that is not
  // a number reads as 0, the 1970 epoch), then the system clock.
  if (CreationTime) return UnixTimeToFileTime(*CreationTime);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
    return UnixTimeToFileTime(std::strtoll(epoch, nullptr, 10));
  return UnixTimeToFileTime(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void TfrxBIFFExport::WriteDocument() {
  // The password is set before Flush so that the flushed Workbook stream is encrypted.
  if (!password_.empty()) wb_->SetPassword(password_);
  const bool file_cache = UseFileCache || (Report && Report->EngineOptions.UseFileCache);
  std::unique_ptr<TBiffStream> workbook = wb_->Flush(file_cache, Report ? Report->EngineOptions.TempDir : std::string());

  PropertySetStream summary;
  PropertySet& s = summary.Add(kSummaryInformationId);
  // Standard SummaryInformation property ids: 2 title, 3 subject, 4 author, 5 keywords, 6
  // comments, 8 last author (Author again), 9 revision, 12 and 13 creation and last-saved time, 18
  // application, 19 security.
  s.AddAnsi(2, Title);
  s.AddAnsi(3, Subject);
  s.AddAnsi(4, Author);
  s.AddAnsi(5, Keywords);
  s.AddAnsi(8, Author);
  s.AddAnsi(9, Revision);
  s.AddAnsi(18, AppName);
  s.AddAnsi(6, Comment);
  s.AddTime(12, FileTime());
  s.AddTime(13, FileTime());
  s.AddInt32(19, Access);
  PropertySetStream document;
  PropertySet& d = document.Add(kDocumentSummaryInformationId);
  // DocumentSummaryInformation ids: 2 category, 14 manager, 15 company.
  d.AddAnsi(2, Category);
  d.AddAnsi(15, Company);
  d.AddAnsi(14, Manager);

  CompoundFileWriter doc;
  TBiffStream* stream = workbook.get();
  // The workbook stream is given by size and copied chunk by chunk when written, so `workbook`
  // must outlive doc.Write, which it does until this function returns.
  doc.AddStream("Workbook", stream->Size(), [stream](const CompoundFileWriter::ChunkSink& sink) { stream->CopyTo(sink); });
  doc.AddStream("\x05SummaryInformation", summary.Bytes());
  // The literal is split because "\x05D" would read D as a further hex digit of the escape.
  doc.AddStream("\x05" "DocumentSummaryInformation", document.Bytes());

  if (Stream) {
    // A caller's stream is written to but never freed here.
    doc.Write(*Stream);
    return;
  }
  std::ostream* out = OpenStream(FileName);
  try {
    doc.Write(*out);
  } catch (...) {
    // On failure the stream is still freed; an error from freeing is swallowed so the rethrow
    // carries the write error.
    try {
      FreeStream(out);
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  FreeStream(out);
}

}  // namespace rs::xls
